#include "core/unicode_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zub {
namespace {

// Bytes written as hex pairs: "61 F1 80".
std::string Hex(std::string_view pairs) {
    std::istringstream in{std::string(pairs)};
    std::string bytes;
    for (unsigned byte; in >> std::hex >> byte;) bytes += static_cast<char>(byte);
    return bytes;
}

std::u16string Decoded(std::string_view utf8) {
    std::u16string units(Utf16Length(utf8), u'\0');
    units.resize(DecodeUtf8(utf8, units.data()));
    return units;
}

// Code units as hex, for messages.
std::string Units(std::u16string_view units) {
    std::ostringstream out;
    for (const char16_t unit : units) out << std::hex << std::uppercase << static_cast<unsigned>(unit) << ' ';
    return out.str();
}

// One U+FFFD per maximal subpart: the examples of the Unicode standard's chapter 3, and
// sequences cut short by the end of the text.
TEST(DecodeUtf8, ReplacesEachMaximalSubpartOfAnIllFormedSequenceWithOneReplacementCharacter) {
    const struct {
        const char* bytes;
        std::u16string_view units;
    } cases[] = {
        {"61 F1 80 80 E1 80 C2 62 80 63 80 BF 64", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},  // F1 80 80, E1 80, C2
        {"C0 AF E0 80 BF F0 81 82 41", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},  // overlong
        {"ED A0 80 ED BF BF ED AF 41", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},  // surrogates
        {"F4 91 92 93 FF 41 80 BF 42", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA\uFFFD\uFFFDB"},       // past U+10FFFF
        {"E1 80 E2 F0 91 92 F1 BF 41", u"\uFFFD\uFFFD\uFFFD\uFFFDA"},                           // cut short
        {"41 E3 81", u"A\uFFFD"},
        {"F0 9F 98", u"\uFFFD"},
        {"F8 88 80 80 80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // the old five-byte form
        // After a run of ASCII taken eight bytes at a time.
        {"41 42 43 44 45 46 47 48 49 E3 81 0D 0A", u"ABCDEFGHI\uFFFD\r\n"},
        // Well-formed: one, two, three and four bytes, the last a surrogate pair.
        {"7F C2 80 DF BF E0 A0 80 ED 9F BF EE 80 80 EF BF BF", u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"},
        {"F0 90 80 80 F0 9F 98 80 F4 8F BF BF", u"\U00010000\U0001F600\U0010FFFF"},
        {"E3 83 A1 E3 83 A2 E5 B8 B3 0D 0A 52 C3 A9 73", u"メモ帳\r\nRés"},
    };
    for (const auto& c : cases) {
        const std::string bytes = Hex(c.bytes);
        EXPECT_EQ(Units(Decoded(bytes)), Units(c.units)) << c.bytes;
        EXPECT_EQ(Utf16Length(bytes), c.units.size()) << c.bytes;
    }
}

// The loader's one-pass check and decode takes and refuses the same texts as the count.
TEST(Utf16LengthIfValid, AcceptsWellFormedUtf8AloneAndCountsItsUnits) {
    const struct {
        const char* bytes;
        std::optional<std::size_t> units;
    } cases[] = {
        {"", 0},
        {"41 42 43 44 45 46 47 48 49", 9},
        {"7F C2 80 DF BF", 3},
        {"E0 A0 80 ED 9F BF EE 80 80 EF BF BF", 4},
        {"F0 90 80 80 F4 8F BF BF", 4},  // two surrogate pairs
        {"C1 BF", std::nullopt},        // overlong, two bytes
        {"E0 9F BF", std::nullopt},     // overlong, three bytes
        {"F0 8F BF BF", std::nullopt},  // overlong, four bytes
        {"ED A0 80", std::nullopt},     // a surrogate
        {"F4 90 80 80", std::nullopt},  // past U+10FFFF
        {"F5 80 80 80", std::nullopt},
        {"80", std::nullopt},
        {"41 42 43 44 45 46 47 48 E3 81", std::nullopt},  // cut short by the end
        {"E3 81 41", std::nullopt},                       // cut short by ASCII
    };
    for (const auto& c : cases) {
        const std::string bytes = Hex(c.bytes);
        EXPECT_EQ(Utf16LengthIfValid(bytes), c.units) << c.bytes;
        std::u16string units(bytes.size(), u'\0');
        std::vector<std::uint32_t> starts;
        EXPECT_EQ(DecodeUtf8Lines(bytes, units.data(), starts), c.units) << c.bytes;
        if (c.units) {
            EXPECT_EQ(Units(units.substr(0, *c.units)), Units(Decoded(bytes))) << c.bytes;
        }
    }
}

TEST(DecodeUtf16, TakesEachByteOrderKeepsLoneSurrogatesAndIgnoresAnOddLastByte) {
    const struct {
        TextEncoding byte_order;
        const char* bytes;
        std::u16string_view units;
    } cases[] = {
        {TextEncoding::Utf16Le, "41 00 E1 30 3D D8 00 DE", u"A\u30E1\U0001F600"},
        {TextEncoding::Utf16Be, "00 41 30 E1 D8 3D DE 00", u"A\u30E1\U0001F600"},
        {TextEncoding::Utf16Le, "00 D8 41 00 00 DC", u"\xD800" u"A\xDC00"},
        {TextEncoding::Utf16Be, "00 41 42", u"A"},
        {TextEncoding::Utf16Le, "41", u""},
    };
    for (const auto& c : cases) {
        const std::string bytes = Hex(c.bytes);
        std::u16string units(bytes.size() / 2, u'\0');
        EXPECT_EQ(DecodeUtf16(bytes, c.byte_order, units.data()), units.size()) << c.bytes;
        EXPECT_EQ(Units(units), Units(c.units)) << c.bytes;
    }
}

}  // namespace
}  // namespace zub
