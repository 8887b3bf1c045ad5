// The watch list file beside the program, as a user finds it in the program's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// The user's list of one title, held by another program from before the start: the program
// reads it, shows no box and watches that title.
class HeldList : public testing::Test {
protected:
    void SetUp() override {
        title = UniqueTitle("Held list");
        ASSERT_TRUE(program.WriteWatchList(title + "\r\n"));
    }
    void ExpectTheListRead() {
        // A box would keep the form from showing until it is closed.
        ASSERT_TRUE(WaitUntil([&] {
            return !TopLevelWindows(program.process_id(), "#32770").empty() ||
                   (program.Form() && ::IsWindowVisible(program.Form()));
        }));
        if (const HWND box = program.WaitForWindow("#32770", Duration(0))) {
            ADD_FAILURE() << "a box: " << WindowText(::GetDlgItem(box, 0xFFFF)).value_or("");
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
            ASSERT_TRUE(program.WaitUntilFormShown());
        } else {
            ReadingLog log(program);
            TitledWindow watched{title};
            EXPECT_TRUE(log.RecordUntil("0 ")) << "the list's title was not watched: " << Describe(log.readings());
        }
        EXPECT_EQ(program.Close(), 0u);
        EXPECT_EQ(ReadFileBytes(program.watch_list_path()), title + "\r\n");
    }

    ProgramUnderTest program;
    std::string title;
};

// A sync client uploading the list reads it sharing reading and deletion; an editor keeps it
// open for reading and writing, sharing all.
TEST_F(HeldList, IsReadBesideAReaderOrAWriterThatSharesIt) {
    const struct {
        const char* holder;
        DWORD access, sharing;
    } holders[] = {
        {"a reader sharing reading and deletion", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE},
        {"a writer sharing all", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.holder);
        HeldFile held(program.watch_list_path(), h.access, h.sharing);
        ASSERT_TRUE(held.held());
        ASSERT_TRUE(program.Start());
        ExpectTheListRead();
        EXPECT_EQ(held.Read(), title + "\r\n");
    }
}

// A holder that shares nothing (a backup or a scanner) and lets go within a second. One that
// holds on gets the cannot-create box after the wait: error_box_test.cpp.
TEST_F(HeldList, IsReadOnceAHolderThatSharesNothingLetsGoWithinASecond) {
    HeldFile held(program.watch_list_path());
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(program.Start());
    // The form is made just before the list is read: by now the first open has failed, or
    // is about to.
    ASSERT_TRUE(WaitUntil([&] { return program.Form() != nullptr || !program.IsRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.LetGo();
    ExpectTheListRead();
}

}  // namespace
}  // namespace zub::e2e
