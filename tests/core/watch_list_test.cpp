#include "core/watch_list.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "fakes.h"

namespace zub {
namespace {

using Titles = std::vector<std::string_view>;

struct SplitCase {
    std::string bytes;
    std::vector<std::string> titles;
};

std::string Repeated(std::string_view part, int times) {
    std::string whole;
    for (int i = 0; i < times; ++i) whole += part;
    return whole;
}

// Titles of every length from 1 to 9 behind each kind of line end in turn, over many blocks.
SplitCase ManyShortLines() {
    SplitCase many;
    const char* const line_ends[] = {"\r\n", "\r", "\n"};
    for (int i = 0; i < 300; ++i) {
        many.titles.push_back(std::string(static_cast<std::size_t>(1 + i % 9), static_cast<char>('A' + i % 26)));
        many.bytes += many.titles.back() + line_ends[i % 3];
    }
    return many;
}

TEST(EndTitlesInPlace, FollowsTheLineEndRulesAndEndsEachTitleWhereItsLineEnds) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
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
        // Past the first eight bytes, and line ends on both sides of each eight-byte step.
        {"Notepad\r\nCalc\n\n\rPaint\r\r\nWrite\n\r\n", {"Notepad", "Calc", "", "", "Paint", "", "Write", ""}},
        {"12345678\r\n12345678\r", {"12345678", "12345678"}},
        {"1234567\r\n1234567\n\r", {"1234567", "1234567", ""}},
        // Lists are scanned 64 bytes at a time: a CR LF across a block's edge, two line ends
        // on either side of it, and the partial block after the last whole one.
        {std::string(63, 'a') + "\r\nB", {std::string(63, 'a'), "B"}},
        {std::string(64, 'a') + "\nB", {std::string(64, 'a'), "B"}},
        {std::string(127, 'a') + "\n\r" + std::string(70, 'b') + "\r\r\nC",
         {std::string(127, 'a'), "", std::string(70, 'b'), "", "C"}},
        {std::string(128, 'a') + '\0' + "\r\nB", {std::string(128, 'a')}},
        ManyShortLines(),
        // Trail bytes 8A and 8D are LF and CR with the top bit set: "リロ" is no line end.
        {Repeated("\x83\x8A\x83\x8D", 40) + "\r\nB", {Repeated("\x83\x8A\x83\x8D", 40), "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        std::string block = c.bytes + '\x7F';  // the byte after the data
        const std::vector<std::uint32_t> starts = EndTitlesInPlace(block.data(), c.bytes.size());
        std::vector<std::string> titles;
        for (const std::uint32_t start : starts) {
            const std::string title(block.data() + start);
            // In place: the title's own bytes, then its NUL on its line end or after the data.
            EXPECT_EQ(c.bytes.substr(start, title.size()), title);
            const std::size_t end = start + title.size();
            EXPECT_TRUE(end == c.bytes.size() || c.bytes[end] == '\r' || c.bytes[end] == '\n' || c.bytes[end] == '\0')
                << "title " << titles.size() << " ends at " << end;
            titles.push_back(title);
        }
        EXPECT_EQ(titles, c.titles);
    }
}

class WatchListLoad : public ::testing::Test {
protected:
    const std::string file = "C:\\Tools\\Timer.zub";  // beside the fake's C:\Tools\Timer.exe
    test::FakePlatform platform;
    WatchList list;

    // The message Load reported, or "none".
    std::string LoadError() {
        try {
            list.Load(platform);
        } catch (const FileError& error) {
            return error.what();
        }
        return "none";
    }
};

TEST_F(WatchListLoad, ReadsTheFileAndNeverWritesIt) {
    platform.files[file] = "Copy\r\nConvert\r\n";
    list.Load(platform);
    EXPECT_EQ(list.titles(), (Titles{"Copy", "Convert"}));
    EXPECT_EQ(platform.files[file], "Copy\r\nConvert\r\n");
}

TEST_F(WatchListLoad, AnEmptyFileGivesAnEmptyListAndStaysEmpty) {
    platform.files[file] = "";
    list.Load(platform);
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
    EXPECT_EQ(list.titles(), (Titles{texts::kBuiltInTitle1, texts::kBuiltInTitle2}));
}

TEST_F(WatchListLoad, LoadingAgainReplacesTheTitles) {
    platform.files[file] = "A\r\nB";
    list.Load(platform);
    platform.files[file] = "C";
    list.Load(platform);
    EXPECT_EQ(list.titles(), Titles{"C"});
}

// Held open by another program, or no memory for its bytes once it is open: either way
// the built-in titles stand in and the user's file is kept as it is, named in the box.
TEST_F(WatchListLoad, AFileThatCannotBeOpenedOrHeldInMemoryIsLeftAsItIsAndReported) {
    const struct {
        const char* fault;
        bool held;
        std::size_t free_memory;
    } cases[] = {{"held open elsewhere", true, std::string::npos}, {"no memory for its bytes", false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        platform.files = {{file, "Mine\r\n"}};
        platform.unreadable = c.held ? std::set<std::string>{file} : std::set<std::string>{};
        platform.free_memory = c.free_memory;
        EXPECT_EQ(LoadError(), std::string("\xCC\xA7\xB2\xD9 ") + file +
                                   " \x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1");
        EXPECT_EQ(platform.files.at(file), "Mine\r\n");
        // The program runs on with the built-in titles.
        EXPECT_EQ(list.titles(), (Titles{texts::kBuiltInTitle1, texts::kBuiltInTitle2}));
    }
}

TEST_F(WatchListLoad, AShortFallbackWriteLeavesNoFileBehind) {
    platform.disk_space = 10;
    EXPECT_EQ(LoadError(), texts::kStreamWriteError);
    EXPECT_EQ(platform.files.count(file), 0u);
    EXPECT_EQ(list.titles().size(), 2u);
}

TEST(WatchListSearch, StopsAtTheFirstOpenWindowInListOrder) {
    test::FakePlatform platform;
    platform.files["C:\\Tools\\Timer.zub"] = "A\r\nB\r\n\r\nB";
    WatchList list;
    list.Load(platform);
    using Searched = std::vector<std::string>;

    EXPECT_FALSE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, (Searched{"A", "B", "", "B"}));  // the empty title is searched too

    platform.searched.clear();
    platform.open_windows = {"A", "B"};
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, Searched{"A"});

    platform.searched.clear();
    platform.open_windows = {"B"};
    EXPECT_TRUE(list.IsWatchedWindowOpen(platform));
    EXPECT_EQ(platform.searched, (Searched{"A", "B"}));
}

}  // namespace
}  // namespace zub
