// The end sound: winmm's calls made exactly as the program needs them, and winmm itself
// taken from the system folder only when the first sound starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "shell/sound.h"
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

// GetShortPathName as a volume answers it: with 8.3 names, with none for the file (a missing
// one), or with short names switched off, where the "short form" is the long path again.
enum class ShortNames { kKept, kNoneForTheFile, kSwitchedOff };
ShortNames short_names = ShortNames::kKept;
constexpr char kShortFormA[] = "C:\\DEEPFO~1\\ZUBW.wav";
constexpr wchar_t kShortFormW[] = L"C:\\DEEPFO~1\\ZUBW.wav";

template <typename Char>
DWORD ShortPath(const Char* path, Char* buffer, DWORD size, const Char* short_form) {
    if (short_names == ShortNames::kNoneForTheFile) return 0;
    const std::basic_string<Char> answer = short_names == ShortNames::kKept ? short_form : path;
    if (size <= answer.size()) return static_cast<DWORD>(answer.size() + 1);
    std::copy(answer.begin(), answer.end(), buffer);
    buffer[answer.size()] = Char{};
    return static_cast<DWORD>(answer.size());
}
DWORD WINAPI FakeShortPathA(LPCSTR path, LPSTR buffer, DWORD size) {
    return ShortPath(path, buffer, size, kShortFormA);
}
DWORD WINAPI FakeShortPathW(LPCWSTR path, LPWSTR buffer, DWORD size) {
    return ShortPath(path, buffer, size, kShortFormW);
}
SoundFunctions RecordingWinmmOnAVolume() {
    SoundFunctions functions = RecordingWinmm();
    functions.short_path_a = FakeShortPathA;
    functions.short_path_w = FakeShortPathW;
    return functions;
}

// A deep folder (OneDrive, SharePoint): a wav path over the 255 characters PlaySound takes
// reaches it in its short form, still by name; with no short form, as it is, and Windows plays
// its default sound.
TEST_F(Sound, APathTooLongForPlaySoundIsHandedOverInItsShortForm) {
    // The folder that makes "C:\<folder>\ZUBW.wav" this long.
    const auto folder = [](std::size_t wav_path_length, wchar_t letter) {
        return std::wstring(wav_path_length - 12, letter);
    };
    const struct {
        const char* what;
        std::size_t length;
        ShortNames short_names;
        bool by_unicode;  // a folder of Hangul, which the code page cannot name
        bool short_form_expected;
    } cases[] = {
        {"255 characters: as it is", 255, ShortNames::kKept, false, false},
        {"256 characters: its short form", 256, ShortNames::kKept, false, true},
        {"256 characters of Hangul: its Unicode short form", 256, ShortNames::kKept, true, true},
        {"256 characters, a missing file: as it is", 256, ShortNames::kNoneForTheFile, false, false},
        {"256 characters, short names switched off: as it is", 256, ShortNames::kSwitchedOff, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sound_calls.clear();
        short_names = c.short_names;
        const std::wstring unicode = L"C:\\" + folder(c.length, c.by_unicode ? L'\uD55C' : L'D') + L"\\ZUBW";
        const std::string ansi = c.by_unicode ? "C:\\" + std::string(c.length - 12, '?') + "\\ZUBW.exe"
                                              : std::string(unicode.begin(), unicode.end()) + ".exe";
        PlatformAt platform(RecordingWinmmOnAVolume, ansi, unicode + L".exe");
        platform.PlaySoundFile(SiblingFile::EndSound);
        ASSERT_EQ(sound_calls.size(), 1u);
        EXPECT_EQ(sound_calls[0].path, c.short_form_expected ? std::wstring(kShortFormW) : unicode + L".wav");
        EXPECT_EQ(sound_calls[0].flags, 0x00020001u) << "SND_FILENAME | SND_ASYNC: still by name";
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
