#include "core/watch_list.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "fakes.h"

namespace zub {
namespace {

using Titles = std::vector<std::string>;

TEST(SplitTitles, FollowsTheLineEndRules) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        Titles titles;
    } cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\n\rB", {"A", "", "B"}},  // LF then CR ends two lines
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\r\nB\r\n", {"A", "B"}},  // a final line end adds no empty title
        {"A\rB\nC", {"A", "B", "C"}},
        {"A", {"A"}},
        {"A\r\n\r\n", {"A", ""}},
        {"\r\nA", {"", "A"}},
        {"", {}},
        {" A \t\r\n  ", {" A \t", "  "}},    // blanks belong to the title
        {"A\r\nA\r\n", {"A", "A"}},          // duplicates stay
        {"A\0B\r\nC"s, {"A"}},               // a NUL ends the list
        {"A\r\n\0B"s, {"A"}},
        {"\0A"s, {}},
        {"\x82\xA0\r\n\x95\x5C"s, {"\x82\xA0", "\x95\x5C"}},  // bytes kept as they are
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTitles(c.bytes), c.titles) << ::testing::PrintToString(c.bytes);
}

class WatchListLoad : public ::testing::Test {
protected:
    const std::string file = "C:\\Tools\\Timer.zub";
    testing::FakePlatform platform;
    WatchList list;

    // The message Load reported, or "none".
    std::string LoadError() {
        try {
            list.Load(platform, file);
        } catch (const FileError& error) {
            return error.what();
        }
        return "none";
    }
};

TEST_F(WatchListLoad, ReadsTheFileAndNeverWritesIt) {
    platform.files[file] = "Copy\r\nConvert\r\n";
    list.Load(platform, file);
    EXPECT_EQ(list.titles(), (Titles{"Copy", "Convert"}));
    EXPECT_EQ(platform.files[file], "Copy\r\nConvert\r\n");
}

TEST_F(WatchListLoad, AnEmptyFileGivesAnEmptyListAndStaysEmpty) {
    platform.files[file] = "";
    list.Load(platform, file);
    EXPECT_TRUE(list.titles().empty());
    EXPECT_EQ(platform.files[file], "");
    EXPECT_FALSE(list.IsWatchedWindowOpen(platform));
    EXPECT_TRUE(platform.searched.empty());
}

TEST_F(WatchListLoad, AMissingFileIsWrittenWithTheBuiltInTitles) {
    EXPECT_EQ(LoadError(), "none");
    const std::string expected =
        "H/PC \x82\xD6\x82\xCC\xBA\xCB\xDF\xB0\x82\xC6\x95\xCF\x8A\xB7...\r\n"
        "PC \x82\xD6\x82\xCC\xBA\xCB\xDF\xB0\x82\xC6\x95\xCF\x8A\xB7...\r\n";
    ASSERT_EQ(expected.size(), 46u);
    EXPECT_EQ(platform.files.at(file), expected);
    EXPECT_EQ(list.titles(), (Titles{std::string(texts::kBuiltInTitle1), std::string(texts::kBuiltInTitle2)}));
}

TEST_F(WatchListLoad, LoadingAgainReplacesTheTitles) {
    platform.files[file] = "A\r\nB";
    list.Load(platform, file);
    platform.files[file] = "C";
    list.Load(platform, file);
    EXPECT_EQ(list.titles(), Titles{"C"});
}

TEST_F(WatchListLoad, AFileThatCannotBeOpenedIsLeftAsItIsAndReported) {
    platform.files[file] = "Mine\r\n";
    platform.unreadable.insert(file);
    EXPECT_EQ(LoadError(), std::string("\xCC\xA7\xB2\xD9 ") + file +
                               " \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
    EXPECT_EQ(platform.files.at(file), "Mine\r\n");
    EXPECT_EQ(list.titles().size(), 2u);  // the program runs on with the built-in titles
}

TEST_F(WatchListLoad, AShortFallbackWriteLeavesNoFileBehind) {
    platform.disk_space = 10;
    EXPECT_EQ(LoadError(), texts::kStreamWriteError);
    EXPECT_EQ(platform.files.count(file), 0u);
    EXPECT_EQ(list.titles().size(), 2u);
}

TEST(WatchListSearch, StopsAtTheFirstOpenWindowInListOrder) {
    testing::FakePlatform platform;
    platform.files["list"] = "A\r\nB\r\n\r\nB";
    WatchList list;
    list.Load(platform, "list");

    EXPECT_FALSE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, (Titles{"A", "B", "", "B"}));  // the empty title is searched too

    platform.searched.clear();
    platform.open_windows = {"A", "B"};
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, Titles{"A"});

    platform.searched.clear();
    platform.open_windows = {"B"};
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, (Titles{"A", "B"}));
}

}  // namespace
}  // namespace zub
