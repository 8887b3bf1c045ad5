#include "tests/support/clipboard.h"

#include <algorithm>
#include <cstring>

namespace zub::support {

std::optional<std::string> ClipboardText() {
    const OpenedClipboard clipboard(nullptr);
    if (!clipboard) return std::nullopt;
    const HANDLE data = ::GetClipboardData(CF_TEXT);
    if (!data) return std::nullopt;
    const LockedGlobal locked(data);
    if (!locked.data()) return std::nullopt;
    const auto* bytes = static_cast<const char*>(locked.data());
    return std::string(bytes, strnlen(bytes, ::GlobalSize(data)));
}

bool SetClipboardText(std::string_view text) {
    UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    if (!block) return false;
    {
        const LockedGlobal locked(block.get());
        if (!locked.data()) return false;
        auto* bytes = static_cast<char*>(locked.data());
        std::copy(text.begin(), text.end(), bytes);
        bytes[text.size()] = '\0';
    }
    const OpenedClipboard clipboard(nullptr);
    if (!clipboard || !::EmptyClipboard() || !::SetClipboardData(CF_TEXT, block.get())) return false;
    block.release();  // the clipboard's now
    return true;
}

HeldClipboard::HeldClipboard() : window_(HiddenWindow("ZUB Watch test clipboard holder")), clipboard_(window_.get()) {}

}  // namespace zub::support
