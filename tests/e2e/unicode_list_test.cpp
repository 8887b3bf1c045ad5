// Watch lists as today's editors save them: UTF-8 with or without a mark and UTF-16 of either
// byte order match titles in any script, and a Shift-JIS list matches as it always has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

using support::SavedAs;
using support::TextFileOf;
using Readings = std::vector<std::string>;

std::wstring UniqueWideTitle(std::wstring_view prefix) { return std::wstring(prefix) + support::ToUnicode(UniqueTitle("")); }

// Opens a window of `title` for about a second and a half and expects the measurement as a user
// sees it: counting from 0 while it is open, frozen with its '.' once it has gone.
void ExpectMeasured(const ProgramUnderTest& program, const std::wstring& title) {
    ReadingLog log(program);
    {
        TitledWindow watched(title);
        ASSERT_TRUE(watched.handle());
        EXPECT_TRUE(log.RecordUntil("1 ")) << Describe(log.readings());
    }
    EXPECT_TRUE(log.RecordUntil("1.")) << Describe(log.readings());
    log.RecordFor(Duration(500));  // frozen: nothing changes any more
    EXPECT_EQ(log.readings(), (Readings{"0.", "0 ", "0.", "1 ", "1."})) << Describe(log.readings());
}

struct Encoding {
    const char* name;
    SavedAs saved_as;
};

void PrintTo(const Encoding& encoding, std::ostream* out) { *out << encoding.name; }

class WatchListSavedAs : public testing::TestWithParam<Encoding> {};

// A title that no ANSI code page holds whole: Latin with accents, a dash and Hangul.
TEST_P(WatchListSavedAs, MatchesATitleTheCodePageLacksAndNotOneThatDiffersInItsLastCharacter) {
    const std::wstring title = UniqueWideTitle(L"Résumé – 진행 중");
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList(TextFileOf({L"Not open", title}, GetParam().saved_as)));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    {
        TitledWindow almost(title.substr(0, title.size() - 1) + L"x");
        ASSERT_TRUE(almost.handle());
        EXPECT_TRUE(HoldsFor([&] { return program.Reading() == "0."; }, Duration(1000)))
            << "a title one character off was measured";
    }
    ExpectMeasured(program, title);
    EXPECT_EQ(program.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(NotepadsEncodings, WatchListSavedAs,
                         testing::Values(Encoding{"Utf8", SavedAs::kUtf8},
                                         Encoding{"Utf8WithMark", SavedAs::kUtf8WithMark},
                                         Encoding{"Utf16Le", SavedAs::kUtf16Le},
                                         Encoding{"Utf16Be", SavedAs::kUtf16Be}),
                         [](const testing::TestParamInfo<Encoding>& encoding) { return encoding.param.name; });

// The title the program watches for by default, typed into a list that Notepad then saves in
// its default encoding, UTF-8 without a mark.
TEST(WatchListSavedAs, Utf8WithoutAMarkMatchesTheBuiltInJapaneseTitle) {
    const std::wstring title = support::ToUnicode(texts::kBuiltInTitle2);
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList(TextFileOf({title}, SavedAs::kUtf8)));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    ExpectMeasured(program, title);
    EXPECT_EQ(program.Close(), 0u);
}

// The ANSI list of a Japanese system, byte for byte as before.
TEST(WatchListSavedAs, ShiftJisStillMatchesAJapaneseTitle) {
    // "メモ帳 - 変換中": Notepad's title while a file converts.
    const std::string title = UniqueTitle("\x83\x81\x83\x82\x92\xA0 - \x95\xCF\x8A\xB7\x92\x86");
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList(title + "\r\n"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    ExpectMeasured(program, support::ToUnicode(title));
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
}  // namespace zub::e2e
