// The Win32 services of the watch logic, against real files and windows under Windows.
#include "shell/win32_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/ansi_text.h"
#include "core/texts.h"
#include "core/watch_list.h"
#include "tests/support/files.h"

namespace zub {
namespace {

using support::HeldFile;
using support::ReadFileBytes;
using support::TempFolder;
using support::WriteFileBytes;

TEST(Win32Platform, RunsInTheJapaneseCodePage) {
    ASSERT_EQ(::GetACP(), 932u) << "Wine needs LANG=ja_JP.UTF-8 with the locale generated";
    Win32Platform platform;
    EXPECT_TRUE(platform.IsLeadByte(0x83));
    EXPECT_FALSE(platform.IsLeadByte(0xBA));  // half-width katakana
    // The code page's own rule keeps a trail byte 5C from passing for a folder separator.
    EXPECT_EQ(SiblingFileName("C:\\x.\x83\x5C" "a", ".zub",
                              [&](unsigned char byte) { return platform.IsLeadByte(byte); }),
              "C:\\x.zub");
}

TEST(Win32Platform, ExecutablePathIsTheRunningProgram) {
    const std::string path = Win32Platform().ExecutablePath();
    EXPECT_NE(path.find("win32_platform_tests.exe"), std::string::npos) << path;
    EXPECT_EQ(path.find('\0'), std::string::npos);
}

TEST(Win32PlatformFiles, ReadsAWholeFileAndNothingWhenItCannotBeOpened) {
    TempFolder folder;
    Win32Platform platform;
    const std::string file = folder.File("list.zub");
    EXPECT_FALSE(platform.ReadExistingFile(file));  // missing

    const std::string bytes("A\r\n\0B\x95\x5C", 7);
    WriteFileBytes(file, bytes);
    EXPECT_EQ(platform.ReadExistingFile(file), bytes);

    const HeldFile other(file);
    ASSERT_TRUE(other.held());
    EXPECT_FALSE(platform.ReadExistingFile(file)) << "opened although another program holds the file";
}

TEST(Win32PlatformFiles, CreatesOnlyNewFiles) {
    TempFolder folder;
    Win32Platform platform;
    const std::string file = folder.File("list.zub");
    EXPECT_EQ(platform.CreateNewFile(file, "new\r\n"), WriteOutcome::Written);
    EXPECT_EQ(ReadFileBytes(file), "new\r\n");
    EXPECT_EQ(platform.CreateNewFile(file, "other"), WriteOutcome::NotCreated);
    EXPECT_EQ(ReadFileBytes(file), "new\r\n");

    EXPECT_EQ(platform.CreateNewFile(folder.File("no such folder\\list.zub"), "x"), WriteOutcome::NotCreated);
    platform.RemoveFile(file);
    EXPECT_EQ(ReadFileBytes(file), std::nullopt);
}

TEST(Win32PlatformFiles, LoadingWritesTheBuiltInListOnceAndKeepsAHeldFile) {
    TempFolder folder;
    Win32Platform platform;
    const std::string file = folder.File("Timer.zub");
    WatchList list;
    list.Load(platform, file);
    EXPECT_EQ(ReadFileBytes(file), std::string(texts::kBuiltInTitle1) + "\r\n" + std::string(texts::kBuiltInTitle2) + "\r\n");

    WriteFileBytes(file, "Mine\r\n");
    const HeldFile other(file);
    try {
        list.Load(platform, file);
        ADD_FAILURE() << "a held file was not reported";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos);
    }
    EXPECT_EQ(other.Read(), "Mine\r\n");
    EXPECT_EQ(list.titles().size(), 2u);
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcA(window, message, wparam, lparam);
}

TEST(Win32PlatformWindows, FindsHiddenTopLevelWindowsByTitleWithoutRegardToCase) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = PlainWindowProc;
    window_class.hInstance = ::GetModuleHandleA(nullptr);
    window_class.lpszClassName = "ZubwPlatformTestWindow";
    ::RegisterClassA(&window_class);
    const std::string title = "Watched \x82\xA0 Window " + std::to_string(::GetCurrentProcessId());
    HWND window = ::CreateWindowExA(0, window_class.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                                    100, 100, nullptr, nullptr, window_class.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(::IsWindowVisible(window));

    Win32Platform platform;
    std::string other_case = title;
    for (char& c : other_case) c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(platform.TopLevelWindowExists(title));
    EXPECT_TRUE(platform.TopLevelWindowExists(other_case));
    EXPECT_FALSE(platform.TopLevelWindowExists(title + " "));
    ::DestroyWindow(window);
    EXPECT_FALSE(platform.TopLevelWindowExists(title));
}

}  // namespace
}  // namespace zub
