// The program in a folder whose name the ANSI code page cannot show. Its ANSI path names
// another folder ("Résumé" best-fits to "Resume") or none (Hangul becomes '?'); the program
// still reads and writes only the files truly beside it, and never touches that other folder.
#include <gtest/gtest.h>

#include "core/watch_list.h"
#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

using support::ToAnsi;

const std::string kBuiltInList = BuiltInWatchListFile();

struct FolderName {
    const char* name;
    std::wstring folder;
};

void PrintTo(const FolderName& folder, std::ostream* out) { *out << folder.name; }

class ProgramInAFolderTheCodePageCannotName : public testing::TestWithParam<FolderName> {};

TEST_P(ProgramInAFolderTheCodePageCannotName, ReadsAndWritesOnlyTheFilesBesideIt) {
    ProgramUnderTest program("", GetParam().folder);
    const std::wstring own_list = program.UnicodeFile(L"ZUBW.zub");
    // Beside it, the folder its ANSI path names, holding a list of its own, where the code
    // page's name for it can be a folder's name at all ('?' cannot).
    const std::string best_fit = program.folder() + "\\" + ToAnsi(GetParam().folder);
    const std::string other_title = UniqueTitle("Other list");
    const bool other_folder = ::CreateDirectoryA(best_fit.c_str(), nullptr) != FALSE;
    if (other_folder) {
        ASSERT_TRUE(WriteFileBytes(best_fit + "\\ZUBW.zub", other_title + "\r\n"));
    }
    const auto other_folder_untouched = [&] {
        if (!other_folder) return ::GetFileAttributesA(best_fit.c_str()) == INVALID_FILE_ATTRIBUTES;
        WIN32_FIND_DATAA entry;
        const HANDLE find = ::FindFirstFileA((best_fit + "\\*.*").c_str(), &entry);
        int files = 0;
        if (find != INVALID_HANDLE_VALUE) {
            do files += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
            while (::FindNextFileA(find, &entry));
            ::FindClose(find);
        }
        return files == 1 && ReadFileBytes(best_fit + "\\ZUBW.zub") == other_title + "\r\n";
    };

    // First run, no list beside it: the built-in titles are written there, without a box
    // (the form shows only once a start-up box is gone).
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown()) << "no form: an error box?";
    EXPECT_EQ(ReadFileBytes(own_list), kBuiltInList);
    EXPECT_TRUE(other_folder_untouched());
    EXPECT_EQ(program.Close(), 0u);

    // Next run, a list of its own beside it: its title is the one watched.
    const std::string own_title = UniqueTitle("Own list");
    ASSERT_TRUE(WriteFileBytes(own_list, own_title + "\r\n"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown()) << "no form: an error box?";
    {
        ReadingLog log(program);
        TitledWindow watched(own_title);
        EXPECT_TRUE(log.RecordUntil("0 ")) << Describe(log.readings());
    }
    EXPECT_TRUE(WaitUntil([&] { return program.PanelBackground() == ::GetSysColor(COLOR_BTNFACE); }));
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(ReadFileBytes(own_list), own_title + "\r\n");
    EXPECT_TRUE(other_folder_untouched());
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramInAFolderTheCodePageCannotName,
                         testing::Values(FolderName{"AccentedLatin", L"R\u00E9sum\u00E9"},
                                         FolderName{"Hangul", L"\uD55C\uAE00"}),
                         [](const testing::TestParamInfo<FolderName>& folder) { return folder.param.name; });

}  // namespace
}  // namespace zub::e2e
