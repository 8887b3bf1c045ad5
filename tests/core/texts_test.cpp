// The Shift-JIS bytes of every text, checked against its readable form through iconv.
#include "core/texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace zub {
namespace {

// The bytes of `text` converted by iconv from one encoding to another.
std::string Converted(std::string text, const char* from, const char* to) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string("(no converter to ") + to + ")";
    std::string out(text.size() * 4, '\0');
    char* in_bytes = text.data();
    char* out_bytes = out.data();
    std::size_t in_left = text.size(), out_left = out.size();
    const bool ok = iconv(converter, &in_bytes, &in_left, &out_bytes, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    out.resize(out.size() - out_left);
    return ok ? out : "(not convertible)";
}

std::string ToCp932(std::string utf8) { return Converted(std::move(utf8), "UTF-8", "CP932"); }

TEST(Texts, AreTheShiftJisBytesOfTheirReadableForm) {
    const struct {
        std::string_view bytes;
        const char* readable;
    } cases[] = {
        {texts::kBuiltInTitle1, "H/PC へのｺﾋﾟｰと変換..."},
        {texts::kBuiltInTitle2, "PC へのｺﾋﾟｰと変換..."},
        {texts::kCannotCreateBefore, "ﾌｧｲﾙ "},
        {texts::kCannotCreateAfter, " を作成できません"},
        {texts::kStreamWriteError, "ｽﾄﾘｰﾑへの書き込みｴﾗｰ"},
        {texts::kCopyCaption, "ｺﾋﾟｰ(&C)"},
        {texts::kReadingFontName, "ＭＳ ゴシック"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bytes, ToCp932(c.readable)) << c.readable;
    EXPECT_EQ(texts::kBuiltInTitle1.size(), 22u);
    EXPECT_EQ(texts::kBuiltInTitle2.size(), 20u);
}

// What the user reads through the Unicode API is what the Shift-JIS bytes say, on a system
// of any code page.
TEST(Texts, ShownInUnicodeAreTheirShiftJisBytesDecoded) {
    const struct {
        std::u16string_view unicode;
        std::string_view bytes;
    } cases[] = {
        {texts::kCannotCreateBeforeUtf16, texts::kCannotCreateBefore},
        {texts::kCannotCreateAfterUtf16, texts::kCannotCreateAfter},
        {texts::kStreamWriteErrorUtf16, texts::kStreamWriteError},
        {texts::kCopyCaptionUtf16, texts::kCopyCaption},
        {texts::kReadingFontNameUtf16, texts::kReadingFontName},
    };
    for (const auto& c : cases) {
        const std::string utf16le = Converted(std::string(c.bytes), "CP932", "UTF-16LE");
        std::u16string decoded(utf16le.size() / 2, u'\0');
        for (std::size_t i = 0; i < decoded.size(); ++i)
            decoded[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * i]) |
                                               static_cast<unsigned char>(utf16le[2 * i + 1]) << 8);
        EXPECT_TRUE(decoded == c.unicode) << Converted(std::string(c.bytes), "CP932", "UTF-8");
    }
}

}  // namespace
}  // namespace zub
