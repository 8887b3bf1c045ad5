// Faults of the watch list and the program's path on the watch logic: each has a clear
// outcome, and the user's file is never rewritten, cut short or lost. The same faults on
// real Win32 files are in tests/shell/fault_table_test.cpp. Covered elsewhere:
//   a watch list held open by another program   watch_list_test.cpp (AFileThatCannotBeOpened...)
//   no memory for a watch list's bytes           watch_list_test.cpp (AFileThatCannotBeOpened...)
//   a watch list that cannot be read (locked)    tests/shell/fault_table_test.cpp
//   a disk that fills during the fallback write  watch_list_test.cpp (AShortFallbackWrite...)
//   a program path over 260 bytes               tests/shell/win32_platform_test.cpp
#include <gtest/gtest.h>

#include <algorithm>

#include "core/stopwatch.h"
#include "core/texts.h"
#include "core/watch_list.h"
#include "fakes.h"

namespace zub {
namespace {

using namespace std::string_literals;
using Titles = std::vector<std::string_view>;

const std::string kFile = "C:\\Tools\\Timer.zub";

// Whatever bytes an existing watch list holds, they are the titles, byte for byte: the
// list is split on line ends only, never decoded, and never written back.
TEST(WatchListFaults, AnExistingFileIsTakenByteForByteAndNeverWritten) {
    const struct {
        const char* fault;
        std::string bytes;
        Titles titles;
    } cases[] = {
        {"bytes 80, A0, FD-FF and a lone lead byte at the end", "\x80\r\n\xA0\r\n\xFD\xFE\xFF\r\nA\x82"s,
         {"\x80", "\xA0", "\xFD\xFE\xFF", "A\x82"}},
        // A splitter that walked by characters would take each line end as a trail byte.
        {"a lead byte before each kind of line end", "A\x82\r\nB\x82\nC\x82\rD\x81"s,
         {"A\x82", "B\x82", "C\x82", "D\x81"}},
        {"a lead byte before a NUL", "A\x82\0B\r\n"s, {"A\x82"}},
        {"NUL bytes only", std::string(4096, '\0'), {}},
    };
    for (const auto& c : cases) {
        test::FakePlatform platform;
        platform.files[kFile] = c.bytes;
        WatchList list;
        EXPECT_NO_THROW(list.Load(platform)) << c.fault;
        EXPECT_EQ(list.titles(), c.titles) << c.fault;
        EXPECT_EQ(platform.files, (std::map<std::string, std::string>{{kFile, c.bytes}})) << c.fault;
    }
}

TEST(WatchListFaults, AMillionEmptyLinesAreAMillionEmptyTitlesAndATickGetsThroughThem) {
    std::string bytes;
    for (int i = 0; i < 1'000'000; ++i) bytes += "\r\n";
    test::FakePlatform platform;
    platform.files[kFile] = bytes;  // beside the fake's C:\Tools\Timer.exe
    test::FakePanel panel;
    Stopwatch watch(platform, panel);
    watch.LoadWatchList();
    ASSERT_EQ(watch.watch_list().titles().size(), 1'000'000u);
    const auto titles = watch.watch_list().titles();
    EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [](std::string_view title) { return title.empty(); }));

    // No window has an empty title: every one is searched, and the tick ends idle.
    watch.Tick();
    EXPECT_EQ(platform.searched.size(), 1'000'000u);
    EXPECT_EQ(panel.background, clBtnFace);
    // Some window has: the first title finds it and the reading counts.
    platform.searched.clear();
    platform.open_windows = {""};
    platform.tick += 1600;
    watch.Tick();
    EXPECT_EQ(platform.searched.size(), 1u);
    EXPECT_EQ(panel.text, "1.");
    EXPECT_EQ(panel.background, clWindow);
}

}  // namespace
}  // namespace zub
