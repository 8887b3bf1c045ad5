// The Win32 services of the watch logic, against real files and windows under Windows.
#include "shell/win32_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/watch_list.h"
#include "shell/handles.h"
#include "tests/support/files.h"
#include "tests/support/hidden_window.h"

namespace zub {
namespace {

using support::HeldFile;
using support::ReadFileBytes;
using support::TempFolder;
using support::ToAnsi;
using support::ToUnicode;
using support::WriteFileBytes;

// The services as a program stored at this path would have them: its ANSI path is what the
// code page makes of the Unicode one, as the system's own is.
class PlatformAt : public Win32Platform {
public:
    explicit PlatformAt(std::wstring path) : path_(std::move(path)) {}
    explicit PlatformAt(std::string_view ansi_path) : path_(ToUnicode(ansi_path)) {}
    ExecutablePaths ExecutablePath() override { return {ToAnsi(path_), path_}; }

private:
    std::wstring path_;
};

std::string Bytes(const FileBytes& bytes) { return {bytes.data(), bytes.size()}; }

const std::string kBuiltInList = BuiltInWatchListFile();

TEST(Win32Platform, RunsInTheJapaneseCodePage) {
    ASSERT_EQ(::GetACP(), 932u) << "Wine needs LANG=ja_JP.UTF-8 with the locale generated";
}

TEST(Win32Platform, ExecutablePathIsTheRunningProgramInBothForms) {
    const Win32Platform::ExecutablePaths path = Win32Platform().ExecutablePath();
    EXPECT_NE(path.ansi.find("win32_platform_tests.exe"), std::string::npos) << path.ansi;
    EXPECT_EQ(path.ansi.find('\0'), std::string::npos);
    EXPECT_EQ(ToUnicode(path.ansi), path.unicode);
}

// The names shown for the two files: the ANSI path with its extension replaced, by
// characters of the code page, however long.
TEST(Win32Platform, NamesTheFilesBesideTheProgramByTheCodePagesCharacters) {
    std::string long_folder = "C:\\";
    for (int i = 0; i < 12; ++i) long_folder += "Folder.v" + std::to_string(i) + "\x95\x5C" "\\";  // 表
    const std::string long_stem = long_folder + std::string(150, 'N') + ".x";
    ASSERT_GT(long_stem.size(), 260u);
    const struct {
        std::string program, stem;
    } cases[] = {
        {"C:\\Tools\\Timer.exe", "C:\\Tools\\Timer"},
        // ソ is 83 5C: the code page's own rule keeps its trail byte from passing for a '\'.
        {"C:\\x.\x83\x5C" "a", "C:\\x"},
        {long_stem + ".exe", long_stem},
    };
    for (const auto& c : cases) {
        PlatformAt platform(c.program);
        EXPECT_EQ(platform.FileName(SiblingFile::WatchList), c.stem + ".zub");
        EXPECT_EQ(platform.FileName(SiblingFile::EndSound), c.stem + ".wav");
    }
}

TEST(Win32PlatformFiles, ReadsAWholeFileAndNothingWhenItCannotBeOpened) {
    TempFolder folder;
    PlatformAt platform(folder.File("list.exe"));
    const std::string file = folder.File("list.zub");
    FileBytes read;
    EXPECT_FALSE(platform.ReadExistingFile(SiblingFile::WatchList, read));  // missing

    const std::string bytes("A\r\n\0B\x95\x5C", 7);
    WriteFileBytes(file, bytes);
    ASSERT_TRUE(platform.ReadExistingFile(SiblingFile::WatchList, read));
    EXPECT_EQ(Bytes(read), bytes);

    const HeldFile other(file);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(platform.ReadExistingFile(SiblingFile::WatchList, read))
        << "opened although another program holds the file";
}

// A file of this size that takes no room on the disk: its size set past an empty start, made
// sparse first where the file system can.
bool MakeSparseFile(const std::string& path, LONGLONG size) {
    const UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    if (!file) return false;
    DWORD returned = 0;
    ::DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = size;
    return ::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get());
}

// A list of 2 GiB or more is refused before anything is made room for: no larger block fits a
// 32-bit process, and one ReadFile could not read it whole. Over 4 GiB, its size cut to a
// DWORD would read a few bytes as the whole list.
TEST(Win32PlatformFiles, RefusesAFileOf2GiBOrMoreWithoutMakingRoomForIt) {
    TempFolder folder;
    PlatformAt platform(folder.File("list.exe"));
    const std::string file = folder.File("list.zub");
    for (const LONGLONG size : {(1LL << 32) + 16, 1LL << 31}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(MakeSparseFile(file, size));
        FileBytes read;
        ASSERT_FALSE(platform.ReadExistingFile(SiblingFile::WatchList, read));
        ASSERT_EQ(read.data(), nullptr) << "room made for " << read.size() << " bytes";
    }
}

TEST(Win32PlatformFiles, CreatesOnlyNewFiles) {
    TempFolder folder;
    PlatformAt platform(folder.File("list.exe"));
    const std::string file = folder.File("list.zub");
    EXPECT_EQ(platform.CreateNewFile(SiblingFile::WatchList, "new\r\n"), WriteOutcome::Written);
    EXPECT_EQ(ReadFileBytes(file), "new\r\n");
    EXPECT_EQ(platform.CreateNewFile(SiblingFile::WatchList, "other"), WriteOutcome::NotCreated);
    EXPECT_EQ(ReadFileBytes(file), "new\r\n");
    platform.RemoveFile(SiblingFile::WatchList);
    EXPECT_EQ(ReadFileBytes(file), std::nullopt);

    PlatformAt nowhere(folder.File("no such folder\\list.exe"));
    EXPECT_EQ(nowhere.CreateNewFile(SiblingFile::WatchList, "x"), WriteOutcome::NotCreated);
}

TEST(Win32PlatformFiles, LoadingWritesTheBuiltInListOnceAndKeepsAHeldFile) {
    TempFolder folder;
    PlatformAt platform(folder.File("Timer.exe"));
    const std::string file = folder.File("Timer.zub");
    WatchList list;
    list.Load(platform);
    EXPECT_EQ(ReadFileBytes(file), kBuiltInList);

    WriteFileBytes(file, "Mine\r\n");
    const HeldFile other(file);
    try {
        list.Load(platform);
        ADD_FAILURE() << "a held file was not reported";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos);
    }
    EXPECT_EQ(other.Read(), "Mine\r\n");
    EXPECT_EQ(list.titles().size(), 2u);
}

// A folder the code page cannot name: the files are reached by their Unicode names, never
// through the ANSI path, which names another folder ("Resume") or none ("??"); the box
// names the file as the code page shows it. A folder it can name keeps the ANSI path.
TEST(Win32PlatformFiles, AFolderTheCodePageCannotNameIsReachedByItsUnicodeName) {
    const struct {
        const char* what;
        std::wstring folder;
        std::wstring name;  // of the program, to show the sibling rule on Unicode names
    } cases[] = {
        {"accented Latin letters", L"R\u00E9sum\u00E9", L"Timer.exe"},
        {"Hangul, with a '.' in the folder's name and none in the program's", L"\uD55C.\uAE00", L"Timer"},
        {"Shift-JIS 95 5C (the ANSI path names it)", L"\u8868\u793A", L"Timer.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder parent;
        const std::wstring folder = ToUnicode(parent.path()) + L"\\" + c.folder;
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        const std::string ansi_folder = parent.path() + "\\" + ToAnsi(c.folder);
        const bool other_folder = ToUnicode(ansi_folder) != folder;
        // Where the best-fit name is a name at all, another folder has it, with a list of its own.
        if (other_folder && ::CreateDirectoryA(ansi_folder.c_str(), nullptr))
            WriteFileBytes(ansi_folder + "\\Timer.zub", "Other\r\n");
        const std::wstring list = folder + L"\\Timer.zub";

        {
            PlatformAt platform(folder + L"\\" + c.name);
            EXPECT_EQ(platform.FileName(SiblingFile::WatchList), ansi_folder + "\\Timer.zub");
            EXPECT_EQ(platform.FileName(SiblingFile::EndSound), ansi_folder + "\\Timer.wav");
            WatchList built_in;
            built_in.Load(platform);  // missing: written beside the program
            EXPECT_EQ(ReadFileBytes(list), kBuiltInList);

            WriteFileBytes(list, "Mine\r\n");
            WatchList mine;
            mine.Load(platform);
            EXPECT_EQ(mine.titles(), std::vector<std::string_view>{"Mine"});

            // Held open by another program: kept, and named as the code page shows it.
            const UniqueFile held(::CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
            WatchList refused;
            try {
                refused.Load(platform);
                ADD_FAILURE() << "a held file was not reported";
            } catch (const FileError& error) {
                EXPECT_EQ(error.what(), CannotCreateMessage(ansi_folder + "\\Timer.zub"));
            }
        }
        EXPECT_EQ(ReadFileBytes(list), "Mine\r\n");
        if (other_folder) {
            EXPECT_EQ(ReadFileBytes(ansi_folder + "\\Timer.zub"),
                      ::GetFileAttributesA(ansi_folder.c_str()) == INVALID_FILE_ATTRIBUTES
                          ? std::nullopt
                          : std::optional<std::string>("Other\r\n"))
                << "the folder the ANSI path names was touched";
        }
    }
}

TEST(Win32PlatformWindows, FindsHiddenTopLevelWindowsByTitleWithoutRegardToCase) {
    const std::string title = "Watched \x82\xA0 Window " + std::to_string(::GetCurrentProcessId());
    support::UniqueWindow window = support::HiddenWindow(title);
    ASSERT_TRUE(window);
    ASSERT_FALSE(::IsWindowVisible(window.get()));

    Win32Platform platform;
    std::string other_case = title;
    for (char& c : other_case) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(platform.TopLevelWindowExists(title.c_str()));
    EXPECT_TRUE(platform.TopLevelWindowExists(other_case.c_str()));
    EXPECT_FALSE(platform.TopLevelWindowExists((title + " ").c_str()));
    window.reset();
    EXPECT_FALSE(platform.TopLevelWindowExists(title.c_str()));
}

// The calls this executable makes of an imported function, sent to another while this lives: its
// slot in the executable's import table, through which the program's own code calls it, is
// rewritten. What the program asks of the system can then be read, where the system shows none
// of it (Wine does not flash a caption as Windows does).
class ImportRedirect {
public:
    ImportRedirect(const char* dll, const char* function, void* replacement) {
        const auto base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
        const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress) return;
        for (auto module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             module->Name; ++module) {
            if (::lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0) continue;
            auto name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
            auto slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; name->u1.AddressOfData; ++name, ++slot) {
                if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
                const auto by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
                slot_ = reinterpret_cast<void**>(&slot->u1.Function);
                original_ = Write(replacement);
                return;
            }
        }
    }
    ~ImportRedirect() {
        if (slot_) Write(original_);
    }
    ImportRedirect(const ImportRedirect&) = delete;
    ImportRedirect& operator=(const ImportRedirect&) = delete;
    bool redirected() const { return slot_ != nullptr; }

private:
    void* Write(void* target) {
        DWORD protection = 0;
        ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        void* const before = *slot_;
        *slot_ = target;
        ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
        return before;
    }

    void** slot_ = nullptr;
    void* original_ = nullptr;
};

std::vector<FLASHWINFO> flashes_asked;
BOOL WINAPI RecordFlash(PFLASHWINFO flash) {
    flashes_asked.push_back(*flash);
    return FALSE;
}

// A failed command is shown on the caption alone, three flashes at the caret's rate: the form, a
// tool window, has no taskbar button to flash.
TEST(Win32PlatformWindows, FlashesTheCaptionOfTheWindowItIsGivenThreeTimesAtTheCaretsRate) {
    const support::UniqueWindow window = support::HiddenWindow("flashed");
    ASSERT_TRUE(window);
    flashes_asked.clear();
    {
        const ImportRedirect redirect("user32.dll", "FlashWindowEx", reinterpret_cast<void*>(&RecordFlash));
        ASSERT_TRUE(redirect.redirected()) << "FlashWindowEx is not imported";
        Win32Platform().FlashCaption(window.get());
    }
    ASSERT_EQ(flashes_asked.size(), 1u);
    const FLASHWINFO& flash = flashes_asked.front();
    EXPECT_EQ(flash.cbSize, sizeof(FLASHWINFO));
    EXPECT_EQ(flash.hwnd, window.get());
    EXPECT_EQ(flash.dwFlags, static_cast<DWORD>(FLASHW_CAPTION));
    EXPECT_EQ(flash.uCount, 3u);
    EXPECT_EQ(flash.dwTimeout, 0u) << "the caret's blink rate";
}

}  // namespace
}  // namespace zub
