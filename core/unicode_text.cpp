#include "core/unicode_text.h"

#include <cstdint>
#include <cstring>

namespace zub {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character of UTF-8: its code point and length, or, where the bytes are ill-formed,
// valid false and the length of the maximal subpart they start with.
struct Utf8Step {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

// The well-formed sequences, after the Unicode standard's table of them: the lead byte
// fixes how many continuation bytes follow and the range the first of them may take
// (which rules out overlong forms, surrogates and code points above U+10FFFF); the others
// are 80-BF.
Utf8Step NextUtf8(const unsigned char* at, const unsigned char* end) {
    const unsigned char lead = at[0];
    if (lead < 0x80) return {lead, 1, true};
    std::size_t continuations = 0;
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code_point = lead & 0x0Fu;
        if (lead == 0xE0) second_low = 0xA0;   // below: overlong
        if (lead == 0xED) second_high = 0x9F;  // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code_point = lead & 0x07u;
        if (lead == 0xF0) second_low = 0x90;   // below: overlong
        if (lead == 0xF4) second_high = 0x8F;  // above: past U+10FFFF
    } else {
        return {0, 1, false};  // a continuation byte, C0, C1 or F5-FF: no sequence starts here
    }
    for (std::size_t i = 1; i <= continuations; ++i) {
        if (at + i == end) return {0, i, false};
        const unsigned char byte = at[i];
        const unsigned char low = i == 1 ? second_low : 0x80;
        const unsigned char high = i == 1 ? second_high : 0xBF;
        if (byte < low || byte > high) return {0, i, false};
        code_point = code_point << 6 | (byte & 0x3Fu);
    }
    return {code_point, continuations + 1, true};
}

// A well-formed three-byte character at `at` (kana, kanji and most other scripts), checked
// and decoded in one step; 0 when it is not one. Inlined: it is most of a Japanese list's time.
[[gnu::always_inline]] inline char16_t CommonThreeByteCharacter(const unsigned char* at, const unsigned char* end) {
    if (end - at < 3) return 0;
    const std::uint32_t bytes = std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
    if ((bytes & 0xF0C0C0u) != 0xE08080u) return 0;  // lead E0-EF, then two of 80-BF
    const std::uint32_t code_point = (bytes >> 4 & 0xF000u) | (bytes >> 2 & 0x0FC0u) | (bytes & 0x3Fu);
    if (code_point < 0x800 || (code_point & 0xF800u) == 0xD800u) return 0;  // overlong, or a surrogate
    return static_cast<char16_t>(code_point);
}

// Eight ASCII bytes at `at`, which are eight code units as they are.
bool EightAscii(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

}  // namespace

ByteOrderMark FindByteOrderMark(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {TextEncoding::Utf8, 3};
    if (bytes.substr(0, 2) == "\xFF\xFE") return {TextEncoding::Utf16Le, 2};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {TextEncoding::Utf16Be, 2};
    return {TextEncoding::Ansi, 0};
}

namespace {

// The UTF-16 length of `utf8`; with `stop_at_invalid`, nothing once a sequence is ill-formed.
template <bool stop_at_invalid>
std::optional<std::size_t> CountUtf16(std::string_view utf8) {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    std::size_t units = 0;
    while (at != end) {
        if (*at < 0x80) {
            const std::size_t ascii = end - at >= 8 && EightAscii(at) ? 8 : 1;
            at += ascii;
            units += ascii;
            continue;
        }
        if (CommonThreeByteCharacter(at, end)) {  // never 0: at least U+0800
            at += 3;
            ++units;
            continue;
        }
        const Utf8Step step = NextUtf8(at, end);
        if (stop_at_invalid && !step.valid) return std::nullopt;
        units += step.valid && step.code_point > 0xFFFF ? 2 : 1;
        at += step.length;
    }
    return units;
}

}  // namespace

std::size_t Utf16Length(std::string_view utf8) { return *CountUtf16<false>(utf8); }

std::optional<std::size_t> Utf16LengthIfValid(std::string_view utf8) { return CountUtf16<true>(utf8); }

std::size_t DecodeUtf8(std::string_view utf8, char16_t* out) {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    char16_t* const first = out;
    while (at != end) {
        if (*at < 0x80) {
            const std::size_t ascii = end - at >= 8 && EightAscii(at) ? 8 : 1;
            for (std::size_t i = 0; i < ascii; ++i) *out++ = at[i];
            at += ascii;
            continue;
        }
        if (const char16_t unit = CommonThreeByteCharacter(at, end)) {
            *out++ = unit;
            at += 3;
            continue;
        }
        const Utf8Step step = NextUtf8(at, end);
        at += step.length;
        const char32_t code_point = step.valid ? step.code_point : kReplacementCharacter;
        if (code_point > 0xFFFF) {
            *out++ = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(code_point);
        }
    }
    return static_cast<std::size_t>(out - first);
}

std::optional<std::size_t> DecodeUtf8Lines(std::string_view utf8, char16_t* out, std::vector<std::uint32_t>& starts) {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    char16_t* const first = out;
    while (at != end) {
        if (*at < 0x80) {
            // Eight bytes of 0E-7F at once: ASCII, and neither CR nor LF (a borrow out of a
            // byte below 0E sets its top bit).
            if (end - at >= 8) {
                std::uint64_t word;
                std::memcpy(&word, at, sizeof word);
                if (((word | (word - 0x0E0E0E0E0E0E0E0Eu)) & 0x8080808080808080u) == 0) {
                    for (int i = 0; i < 8; ++i) out[i] = at[i];
                    out += 8;
                    at += 8;
                    continue;
                }
            }
            const unsigned char byte = *at++;
            *out = byte;
            if (byte == '\r' || byte == '\n') {
                *out = u'\0';
                if (byte == '\r' && at != end && *at == '\n') *++out = *at++;  // the LF of a CR LF stays
                starts.push_back(static_cast<std::uint32_t>(out + 1 - first));
            }
            ++out;
            continue;
        }
        if (char16_t unit = CommonThreeByteCharacter(at, end)) {
            do {  // kana and kanji come in runs
                *out++ = unit;
                at += 3;
            } while ((unit = CommonThreeByteCharacter(at, end)) != 0);
            continue;
        }
        const Utf8Step step = NextUtf8(at, end);
        if (!step.valid) return std::nullopt;
        at += step.length;
        if (step.code_point > 0xFFFF) {
            *out++ = static_cast<char16_t>(0xD800 + ((step.code_point - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (step.code_point & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(step.code_point);
        }
    }
    return static_cast<std::size_t>(out - first);
}

std::size_t DecodeUtf16(std::string_view bytes, TextEncoding byte_order, char16_t* out) {
    const std::size_t units = bytes.size() / 2;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const int high = byte_order == TextEncoding::Utf16Be ? 0 : 1;  // the byte holding the high 8 bits
    for (std::size_t i = 0; i < units; ++i)
        out[i] = static_cast<char16_t>(at[2 * i + high] << 8 | at[2 * i + 1 - high]);
    return units;
}

}  // namespace zub
