// The Shift-JIS bytes of every text, checked against its readable form through iconv.
#include "core/texts.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace zub {
namespace {

std::string ToCp932(std::string utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "(no CP932 converter)";
    std::string out(utf8.size() * 2, '\0');
    char* in_bytes = utf8.data();
    char* out_bytes = out.data();
    std::size_t in_left = utf8.size(), out_left = out.size();
    const bool ok = iconv(converter, &in_bytes, &in_left, &out_bytes, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    out.resize(out.size() - out_left);
    return ok ? out : "(not convertible)";
}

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

}  // namespace
}  // namespace zub
