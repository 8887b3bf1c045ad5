#include "core/ansi_text.h"

namespace zub {
namespace {

// Calls `visit(offset, length)` for each character, a lead byte taking its trail byte along.
template <typename Visit>
void ForEachCharacter(std::string_view text, const LeadBytePredicate& is_lead_byte, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const bool pair = is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        const std::size_t length = pair ? 2 : 1;
        visit(i, length);
        i += length;
    }
}

}  // namespace

bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string SiblingFileName(std::string_view executable_path, std::string_view extension,
                            const LeadBytePredicate& is_lead_byte) {
    std::size_t delimiter = std::string_view::npos;
    ForEachCharacter(executable_path, is_lead_byte, [&](std::size_t at, std::size_t length) {
        const char c = executable_path[at];
        if (length == 1 && (c == '.' || c == '\\' || c == ':')) delimiter = at;
    });
    std::string_view stem = executable_path;
    if (delimiter != std::string_view::npos && executable_path[delimiter] == '.')
        stem = executable_path.substr(0, delimiter);
    std::string name(stem);
    name += extension;
    return name;
}

std::u16string ErrorBoxText(std::u16string_view message) {
    std::u16string text(message);
    if (message.empty() || message.back() > u'.') text += u'.';
    return text;
}

}  // namespace zub
