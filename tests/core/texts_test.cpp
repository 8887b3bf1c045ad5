// The Shift-JIS bytes of every text, checked against its readable form through iconv.
#include "core/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "iconv_convert.h"

namespace zub {
namespace {

// The bytes of `text` converted by iconv from one encoding to another.
std::string Converted(std::string text, const char* from, const char* to) {
    return test::IconvConverted(text, from, to).value_or(std::string("(not convertible to ") + to + ")");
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
        const std::u16string decoded = test::FromUtf16Le(Converted(std::string(c.bytes), "CP932", "UTF-16LE"));
        EXPECT_TRUE(decoded == c.unicode) << Converted(std::string(c.bytes), "CP932", "UTF-8");
    }
}

}  // namespace
}  // namespace zub
