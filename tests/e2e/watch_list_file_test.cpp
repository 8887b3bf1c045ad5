// The watch list file beside the program, as a user finds it in the program's folder.
#include <gtest/gtest.h>

#include "core/watch_list.h"
#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

const std::string kBuiltInList = BuiltInWatchListFile();

TEST(WatchListFile, AFirstRunWritesTheBuiltInTitlesThatLaterRunsKeep) {
    ProgramUnderTest program;
    const std::string file = program.watch_list_path();
    ASSERT_FALSE(ReadFileBytes(file));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilRunning());

    const auto written = ReadFileBytes(file);
    ASSERT_TRUE(written) << "no ZUBW.zub beside the program";
    EXPECT_EQ(written->size(), 46u);
    EXPECT_EQ(*written, kBuiltInList);
    const auto written_at = LastWriteTime(file);
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(ReadFileBytes(file), kBuiltInList) << "closing changed the file";
    EXPECT_EQ(LastWriteTime(file), written_at) << "closing wrote the file";

    // The next run finds the file and only reads it.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilRunning());
    EXPECT_EQ(ReadFileBytes(file), kBuiltInList);
    EXPECT_EQ(LastWriteTime(file), written_at) << "a run that found the file wrote it again";
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(LastWriteTime(file), written_at);
}

struct UsersList {
    const char* name;
    std::string bytes;
};

void PrintTo(const UsersList& list, std::ostream* out) { *out << list.name; }

class WatchListFileOfTheUser : public testing::TestWithParam<UsersList> {};

// Whatever the user's file holds, even nothing at all, it is read and never written.
TEST_P(WatchListFileOfTheUser, IsNeverRewritten) {
    ProgramUnderTest program;
    const std::string file = program.watch_list_path();
    ASSERT_TRUE(program.WriteWatchList(GetParam().bytes));
    const auto written_at = LastWriteTime(file);
    ASSERT_TRUE(written_at);

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilRunning());
    EXPECT_EQ(ReadFileBytes(file), GetParam().bytes);
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(ReadFileBytes(file), GetParam().bytes);
    EXPECT_EQ(LastWriteTime(file), written_at);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WatchListFileOfTheUser,
    testing::Values(UsersList{"Empty", ""},
                    UsersList{"OneTitleWithoutLineEnd", "Notepad"},
                    // "メモ" with a lone LF, a NUL and bytes after it.
                    UsersList{"ShiftJisLoneLfAndNul", std::string("\x83\x81\x83\x82\nA\0tail", 11)}),
    [](const testing::TestParamInfo<UsersList>& list) { return list.param.name; });

}  // namespace
}  // namespace zub::e2e
