// Faults of the watch list on real Win32 files, with the form inside the test process: each
// has a clear outcome, the program runs on (its ticks go on), and no user file is rewritten,
// cut short or lost. The same faults on the watch logic are in tests/core/fault_table_test.cpp.
// Covered elsewhere:
//   a disk that fills during the fallback write   fallback_disk_full_test.cpp (under a real
//                                                  file size limit)
//   the clipboard held by another program          copy_command_test.cpp
//                                                  (CopyCommand.AClipboardHeldElsewhereStaysAsItWas)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

#include <gtest/gtest.h>

#include "core/texts.h"
#include "core/watch_list.h"
#include "form_fixture.h"
#include "shell/handles.h"
#include "tests/support/hidden_window.h"
#include "tests/support/reading.h"

namespace zub::test {
namespace {

using namespace std::string_literals;

// The names in a folder, "." and ".." left out.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    const HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find, &entry));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::string CannotCreateBox(const std::string& path) { return CannotCreateMessage(path) + "."; }

const std::vector<std::string_view> kBuiltInTitles = {texts::kBuiltInTitle1, texts::kBuiltInTitle2};

// While one of these lives, every allocation of 1 MiB or more fails, as it does in a 32-bit
// program whose address space has no room left; smaller ones go on.
std::atomic<bool> refusing_large_allocations{false};
std::atomic<int> refused_allocations{0};
struct RefuseLargeAllocations {
    RefuseLargeAllocations() { refusing_large_allocations = true; }
    ~RefuseLargeAllocations() { refusing_large_allocations = false; }
};

class FaultTable : public FormTest {
protected:
    std::string folder_path() const {
        const std::string file = watch_list_file();
        return file.substr(0, file.rfind('\\'));
    }

    // True when a timer tick runs to its end within the limit: an idle tick moves the start
    // time, a counting one the reading.
    bool ATickRuns() {
        const double start = form->StartTime();
        const std::string reading(form->Panel1().caption());
        return PumpUntil([&] { return form->StartTime() != start || form->Panel1().caption() != reading; });
    }
};

TEST_F(FaultTable, AWatchListHeldOpenElsewhereIsNamedInTheBoxAndKept) {
    WriteFileBytes(watch_list_file(), "Mine\r\n");
    {
        const UniqueFile holder(::CreateFileA(watch_list_file().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        ErrorBoxWatcher boxes;
        CreateForm(nullptr);
        EXPECT_EQ(boxes.text(), CannotCreateBox(watch_list_file()));
        EXPECT_EQ(form->watch_list().titles(), kBuiltInTitles);
        EXPECT_TRUE(ATickRuns());
    }
    EXPECT_EQ(ReadFileBytes(watch_list_file()), "Mine\r\n");
}

// No memory for the list's bytes once the file is open (a list of a few hundred megabytes
// in the 32-bit program): the built-in titles, and the box as for a file that cannot be
// opened, since an existing file is never written over.
TEST_F(FaultTable, NoMemoryForAnOpenWatchListGivesTheBuiltInTitlesAndTheBox) {
    std::string list;
    while (list.size() < (2u << 20)) list += "Mine\r\n";
    WriteFileBytes(watch_list_file(), list);
    {
        ErrorBoxWatcher boxes;
        {
            const RefuseLargeAllocations refuse;
            CreateForm(nullptr);
        }
        EXPECT_GT(refused_allocations.load(), 0) << "the load never asked for the list's bytes";
        EXPECT_EQ(boxes.text(), CannotCreateBox(watch_list_file()));
        EXPECT_EQ(form->watch_list().titles(), kBuiltInTitles);
        EXPECT_TRUE(ATickRuns());
    }
    EXPECT_TRUE(ReadFileBytes(watch_list_file()) == list) << "the watch list was changed";
}

// A list another program holds with a range of it locked (LockFileEx): Windows fails a read
// that overlaps the range, where Wine lets it through, so the platform's read answers as
// Windows would. A lock that goes within the second is waited for, as a holder that shares
// nothing is; one that stays, or a read that fails otherwise, is a list that cannot be read:
// the built-in titles and the box, as for one that cannot be opened, and the file kept.
TEST_F(FaultTable, AWatchListThatCannotBeReadIsWaitedForOrNamedInTheBoxAndKept) {
    constexpr DWORD kStays = INFINITE;
    const struct {
        const char* fault;
        DWORD error;
        DWORD for_ms;  // from the first read on
        bool read;
    } cases[] = {
        {"a lock that goes within the second", ERROR_LOCK_VIOLATION, 800, true},
        {"a lock that stays", ERROR_LOCK_VIOLATION, kStays, false},
        {"a bad sector", ERROR_CRC, kStays, false},
        {"a network share gone", ERROR_NETNAME_DELETED, kStays, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFileBytes(watch_list_file(), "Mine\r\n");
        std::optional<DWORD> first_read;
        platform.reads = 0;
        platform.read_error = [&] {
            if (!first_read) first_read = ::GetTickCount();
            return ::GetTickCount() - *first_read < c.for_ms ? c.error : 0;
        };
        {
            ErrorBoxWatcher boxes;
            const DWORD start = ::GetTickCount();
            CreateForm(nullptr);
            const DWORD waited = ::GetTickCount() - start;
            if (c.read) {
                EXPECT_EQ(boxes.boxes(), 0) << boxes.text();
                EXPECT_EQ(form->watch_list().titles(), std::vector<std::string_view>{"Mine"});
            } else {
                EXPECT_EQ(boxes.text(), CannotCreateBox(watch_list_file()));
                EXPECT_EQ(form->watch_list().titles(), kBuiltInTitles);
            }
            // Only a lock is waited for, and one that stays for the whole second.
            EXPECT_EQ(platform.reads > 1, c.error == ERROR_LOCK_VIOLATION) << platform.reads << " reads";
            if (c.error == ERROR_LOCK_VIOLATION && !c.read) {
                EXPECT_GE(waited, 1000u) << "given up before the second was out";
            }
            EXPECT_TRUE(ATickRuns());
            CloseForm();
        }
        EXPECT_EQ(ReadFileBytes(watch_list_file()), "Mine\r\n");
    }
}

TEST_F(FaultTable, AFolderWhereTheWatchListShouldBeIsNamedInTheBoxAndKept) {
    ASSERT_TRUE(::CreateDirectoryA(watch_list_file().c_str(), nullptr));
    const std::string inside = watch_list_file() + "\\inside.txt";
    WriteFileBytes(inside, "kept");
    {
        ErrorBoxWatcher boxes;
        CreateForm(nullptr);
        EXPECT_EQ(boxes.text(), CannotCreateBox(watch_list_file()));
        EXPECT_EQ(form->watch_list().titles(), kBuiltInTitles);
        EXPECT_TRUE(ATickRuns());
    }
    EXPECT_EQ(::GetFileAttributesA(watch_list_file().c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadFileBytes(inside), "kept");
    ::DeleteFileA(inside.c_str());
    ::RemoveDirectoryA(watch_list_file().c_str());
}

// Whatever an existing watch list holds, it loads as it is, without a box, the ticks go on,
// and the file is left byte for byte.
TEST_F(FaultTable, AnExistingWatchListLoadsAsItIsAndIsNeverWritten) {
    // Every line of the 64 MiB list is this title, and a window of this process has it:
    // the first search finds it, so a tick stays short however long the list.
    std::string big_title = "Big list " + std::to_string(::GetCurrentProcessId());
    big_title.resize(254, '.');  // 256 bytes a line with its CR LF
    const support::UniqueWindow big_window = support::HiddenWindow(big_title);
    ASSERT_TRUE(big_window);
    std::string big;
    big.reserve(64 << 20);
    while (big.size() < (64u << 20)) big += big_title + "\r\n";
    ASSERT_EQ(big.size(), 64u << 20);

    std::string million;
    for (int i = 0; i < 1'000'000; ++i) million += "\r\n";

    const struct {
        const char* fault;
        std::string bytes;
        std::size_t count;
        std::string first, last;
    } cases[] = {
        {"bytes 80, A0, FD-FF and a lone lead byte at the end", "\x80\r\n\xA0\r\n\xFD\xFE\xFF\r\nA\x82"s, 4, "\x80",
         "A\x82"},
        {"NUL bytes only", std::string(4096, '\0'), 0, "", ""},
        {"64 MiB", std::move(big), (64u << 20) / 256, big_title, big_title},
        // An empty title is searched like any other: FindWindowA("") may find some window.
        {"a million empty lines", std::move(million), 1'000'000, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        WriteFileBytes(watch_list_file(), c.bytes);
        {
            ErrorBoxWatcher boxes;
            CreateForm(nullptr);
            const auto& titles = form->watch_list().titles();
            ASSERT_EQ(titles.size(), c.count);
            if (c.count) {
                EXPECT_EQ(titles.front(), c.first);
                EXPECT_EQ(titles.back(), c.last);
            }
            EXPECT_TRUE(ATickRuns());
            EXPECT_EQ(boxes.boxes(), 0) << boxes.text();
            CloseForm();
        }
        EXPECT_TRUE(ReadFileBytes(watch_list_file()) == c.bytes) << "the watch list was changed";
    }
}

// A program path over 260 bytes: the program either writes its watch list under the whole
// name or says so in a box naming the whole path; never a file under a cut-short name.
// Then a measurement ends with the sound file of the whole name (a missing file: the
// default sound stands in).
TEST_F(FaultTable, AProgramPathOver260BytesGivesTheWholeNameOrABoxNamingIt) {
    const std::string stem = folder_path() + "\\" + std::string(240, 'L');
    ASSERT_GT(stem.size() + 4, 260u);
    platform.executable_path = stem + ".exe";
    const std::string list = stem + ".zub";
    const std::wstring list_w = L"\\\\?\\" + std::wstring(list.begin(), list.end());
    {
        ErrorBoxWatcher boxes;
        CreateForm(nullptr);
        EXPECT_EQ(form->watch_list().titles(), kBuiltInTitles);
        const bool written = ::GetFileAttributesW(list_w.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (written) {
            EXPECT_EQ(boxes.boxes(), 0) << boxes.text();
            EXPECT_EQ(FolderEntries(folder_path()), std::vector<std::string>{std::string(240, 'L') + ".zub"});
        } else {
            EXPECT_EQ(boxes.text(), CannotCreateBox(list));
            EXPECT_TRUE(FolderEntries(folder_path()).empty());
        }
        ::testing::Test::RecordProperty("long_path_outcome", written ? "written" : "error box");
        std::printf("program path of %zu bytes: %s\n", platform.executable_path.size(),
                    written ? "the watch list was written" : "the error box named the whole path");

        {
            const support::UniqueWindow watched = support::HiddenWindow(std::string(kBuiltInTitles[0]));
            EXPECT_TRUE(watched);
            EXPECT_TRUE(PumpUntil([&] { return form->Panel1().color() == clWindow; }));
        }
        EXPECT_TRUE(PumpUntil([&] { return form->Panel1().color() == clBtnFace; }));
        EXPECT_TRUE(support::IsFrozenReading(form->Panel1().caption())) << form->Panel1().caption();
        EXPECT_TRUE(ATickRuns());
    }
    ::DeleteFileW(list_w.c_str());
}

}  // namespace
}  // namespace zub::test

// The replacements pair malloc with free; GCC takes the free in a replaced delete for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (zub::test::refusing_large_allocations && size >= (1u << 20)) {
        ++zub::test::refused_allocations;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
