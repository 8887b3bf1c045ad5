// The text rules of a watch list saved as Unicode: which encoding its bytes are in, strict
// UTF-8 validation, and decoding UTF-8 and UTF-16 to the UTF-16 code units the Unicode
// window search takes. Decoded here, not by the system, so that every Windows reads a
// list alike (MultiByteToWideChar drops invalid UTF-8 on 2000 and XP, replaces it later).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zub {

enum class TextEncoding {
    Ansi,     // the system's ANSI code page: bytes kept and searched as they are
    Utf8,
    Utf16Le,
    Utf16Be,
};

struct ByteOrderMark {
    TextEncoding encoding;  // Ansi when there is no mark
    std::size_t size;       // bytes the mark takes, 0 when there is none
};

// The mark at the start of `bytes`: EF BB BF (UTF-8), FF FE (UTF-16 LE), FE FF (UTF-16 BE).
ByteOrderMark FindByteOrderMark(std::string_view bytes);

// How many UTF-16 code units `utf8` decodes to, each maximal subpart of an ill-formed
// sequence (below) counted as one U+FFFD.
std::size_t Utf16Length(std::string_view utf8);

// The same for well-formed UTF-8 (RFC 3629: no overlong form, no surrogate, nothing above
// U+10FFFF, no sequence cut short), or nothing: it stops at the first ill-formed sequence.
std::optional<std::size_t> Utf16LengthIfValid(std::string_view utf8);

// Writes the UTF-16 of `utf8` to `out`, which has room for Utf16Length(utf8) of them,
// and returns how many units it wrote. Each maximal subpart of an ill-formed sequence (the
// longest start of it that some well-formed sequence begins with, or else one byte) becomes
// one U+FFFD, as the Unicode standard recommends.
std::size_t DecodeUtf8(std::string_view utf8, char16_t* out);

// For well-formed UTF-8 without a NUL, in one pass: writes its UTF-16 to `out`, which has
// room for utf8.size() units (never fewer bytes than units), with each CR, LF or CR LF ended
// as a title: the CR or LF becomes a NUL (the LF of a CR LF stays), and where the next title
// starts is added to `starts`. Returns the units written, or nothing at the first ill-formed
// sequence: a list is read as UTF-8 only if all of it is, so one pass both checks and decodes.
std::optional<std::size_t> DecodeUtf8Lines(std::string_view utf8, char16_t* out, std::vector<std::uint32_t>& starts);

// Writes the code units of UTF-16 `bytes`, two bytes each, to `out`, which has room for
// bytes.size() / 2 of them, and returns that number. An odd last byte is no unit. Lone
// surrogates pass through: the window search compares code units.
std::size_t DecodeUtf16(std::string_view bytes, TextEncoding byte_order, char16_t* out);

}  // namespace zub
