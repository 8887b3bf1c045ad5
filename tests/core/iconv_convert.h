// Text converted by glibc's iconv: a converter written apart from ours, to check our
// texts and decoders against.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace zub::test {

// The bytes of `text` converted from one encoding to another, or nothing when iconv
// refuses them (an ill-formed or cut-short sequence, a character the target lacks) or has
// no such converter.
inline std::optional<std::string> IconvConverted(std::string_view text, const char* from, const char* to) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(text);
    std::string out(text.size() * 4 + 4, '\0');
    char* in_bytes = in.data();
    char* out_bytes = out.data();
    std::size_t in_left = in.size(), out_left = out.size();
    const bool ok = iconv(converter, &in_bytes, &in_left, &out_bytes, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!ok) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

// UTF-16 code units from their little-endian bytes.
inline std::u16string FromUtf16Le(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return units;
}

}  // namespace zub::test
