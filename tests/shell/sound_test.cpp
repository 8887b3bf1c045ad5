// The end sound: winmm's calls made exactly as the program needs them, and winmm itself
// taken from the system folder only when the first sound starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "shell/system_dlls.h"
#include "shell/win32_platform.h"

namespace zub {
namespace {

// winmm's sound calls, recorded in place of winmm.
struct SoundCall {
    std::wstring path;
    HMODULE module;
    DWORD flags;
};
std::vector<SoundCall> sound_calls;
int winmm_loads = 0;

BOOL WINAPI RecordPlaySoundA(LPCSTR path, HMODULE module, DWORD flags) {
    sound_calls.push_back({std::wstring(path, path + lstrlenA(path)), module, flags});
    return TRUE;
}
BOOL WINAPI RecordPlaySoundW(LPCWSTR path, HMODULE module, DWORD flags) {
    sound_calls.push_back({path, module, flags});
    return TRUE;
}
SoundFunctions RecordingWinmm() {
    ++winmm_loads;
    SoundFunctions functions;
    functions.play_sound_a = RecordPlaySoundA;
    functions.play_sound_w = RecordPlaySoundW;
    return functions;
}
SoundFunctions MissingWinmm() {
    ++winmm_loads;
    return {};
}

// The platform of a program at a given path, with winmm handed over by `loader`.
class PlatformAt : public Win32Platform {
public:
    PlatformAt(SoundPlayer::Loader loader, std::string ansi, std::wstring unicode)
        : Win32Platform(loader), paths_{std::move(ansi), std::move(unicode)} {}
    ExecutablePaths ExecutablePath() override { return paths_; }

private:
    ExecutablePaths paths_;
};

class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        sound_calls.clear();
        winmm_loads = 0;
    }
};

TEST_F(Sound, StartsTheFileAsynchronouslyWithNoModuleAndTheDefaultSoundForAMissingFile) {
    PlatformAt platform(RecordingWinmm, "C:\\Tools\\ZUBW.exe", L"C:\\Tools\\ZUBW.exe");
    EXPECT_EQ(winmm_loads, 0) << "winmm loaded before the first sound";
    platform.PlaySoundFile(SiblingFile::EndSound);
    platform.PlaySoundFile(SiblingFile::EndSound);
    // A folder the ANSI code page cannot name: the file is reached by its Unicode name.
    PlatformAt hangul(RecordingWinmm, "C:\\??\\ZUBW.exe", L"C:\\\uD55C\uAE00\\ZUBW.exe");
    hangul.PlaySoundFile(SiblingFile::EndSound);
    EXPECT_EQ(winmm_loads, 2) << "winmm is loaded once per player";

    ASSERT_EQ(sound_calls.size(), 3u);
    const std::wstring paths[] = {L"C:\\Tools\\ZUBW.wav", L"C:\\Tools\\ZUBW.wav", L"C:\\\uD55C\uAE00\\ZUBW.wav"};
    for (std::size_t i = 0; i < sound_calls.size(); ++i) {
        EXPECT_EQ(sound_calls[i].path, paths[i]);
        EXPECT_EQ(sound_calls[i].module, nullptr);
        // Exactly these: SND_SYNC would freeze the window while it plays, SND_NODEFAULT would
        // make a missing file silent.
        EXPECT_EQ(sound_calls[i].flags, 0x00020001u) << "SND_FILENAME | SND_ASYNC";
    }
}

TEST_F(Sound, IsSilentWhenWinmmOrItsCallIsMissing) {
    PlatformAt platform(MissingWinmm, "C:\\Tools\\ZUBW.exe", L"C:\\Tools\\ZUBW.exe");
    platform.PlaySoundFile(SiblingFile::EndSound);
    platform.PlaySoundFile(SiblingFile::EndSound);
    EXPECT_EQ(winmm_loads, 1) << "a missing winmm is looked for once";
    EXPECT_TRUE(sound_calls.empty());
}

TEST(SystemSound, WinmmIsLoadedFromTheSystemFolder) {
    const SoundFunctions functions = LoadSystemSoundFunctions();
    ASSERT_NE(functions.play_sound_a, nullptr);
    ASSERT_NE(functions.play_sound_w, nullptr);
    HMODULE winmm = nullptr;
    ASSERT_TRUE(::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(functions.play_sound_a)), &winmm));
    char loaded[MAX_PATH], system[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameA(winmm, loaded, MAX_PATH), 0u);
    ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
    EXPECT_EQ(lstrcmpiA(loaded, (std::string(system) + "\\winmm.dll").c_str()), 0) << loaded;
}

}  // namespace
}  // namespace zub
