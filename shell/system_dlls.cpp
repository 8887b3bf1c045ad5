#include "shell/system_dlls.h"

#include <mmsystem.h>

#include <initializer_list>
#include <string>

namespace zub {
namespace {

// Asynchronous, or the window would freeze while the sound plays; no SND_NODEFAULT, so a
// missing file still sounds the default.
constexpr DWORD kSoundFlags = SND_FILENAME | SND_ASYNC;

// PlaySound takes a name of at most 256 characters, its null included. An ANSI path is
// measured in bytes, at least its characters: one of double-byte characters may take its
// short form a little sooner, which names the same file.
constexpr std::size_t kLongestSoundName = 255;

// The path's short form, where it is short enough for PlaySound; the path itself where
// Windows has none (a missing file, a volume with short names switched off, whose "short
// form" is the long path again): the call is made as before, and the default sound plays.
template <typename Char, typename ShortPath>
std::basic_string<Char> SoundName(const Char* path, ShortPath short_path) {
    std::basic_string<Char> name(path);
    if (name.size() <= kLongestSoundName) return name;
    const DWORD needed = short_path(path, nullptr, 0);
    if (needed == 0) return name;
    std::basic_string<Char> short_form(needed, Char{});
    const DWORD length = short_path(path, short_form.data(), needed);
    if (length == 0 || length >= needed || length > kLongestSoundName) return name;
    short_form.resize(length);
    return short_form;
}

// Not in headers that stop at Windows 2000.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

}  // namespace

FARPROC LookUpSystemFunction(const char* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleA(module);
    return loaded ? ::GetProcAddress(loaded, name) : nullptr;
}

DllSearch RestrictDllSearchToSystemFolder(FunctionLookup lookup) {
    // Windows looks for a DLL that is not a known DLL in the program's folder first: search
    // the system folder only (Windows 8 on; 7 and Vista with KB2533623).
    const auto set_default_directories =
        LookUp<BOOL(WINAPI*)(DWORD)>(lookup, "kernel32.dll", "SetDefaultDllDirectories");
    if (set_default_directories && set_default_directories(kLoadLibrarySearchSystem32))
        return DllSearch::kSystemFolderOnly;
    // Otherwise Windows also searches the current folder; an empty DLL directory takes it out
    // of the search (XP SP1 on).
    const auto set_dll_directory = LookUp<BOOL(WINAPI*)(LPCSTR)>(lookup, "kernel32.dll", "SetDllDirectoryA");
    if (set_dll_directory && set_dll_directory("")) return DllSearch::kWithoutCurrentFolder;
    return DllSearch::kAsTheSystemHasIt;
}

UniqueModule LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return UniqueModule();
    lstrcatA(path, "\\");
    lstrcatA(path, name);
    return UniqueModule(::LoadLibraryA(path));
}

SoundFunctions LoadSystemSoundFunctions() {
    // By full path: winmm is not a known DLL, so Windows would take a winmm.dll beside the program.
    const HMODULE winmm = LoadSystemLibrary("winmm.dll").release();
    SoundFunctions functions;
    functions.play_sound_a = LookUpIn<decltype(functions.play_sound_a)>(winmm, "PlaySoundA");
    functions.play_sound_w = LookUpIn<decltype(functions.play_sound_w)>(winmm, "PlaySoundW");
    return functions;
}

void LoadSystemAccessibilityLibraries() {
    // oleacc and uiautomationcore are not known DLLs: Windows would take either beside the program.
    for (const char* name : {"ole32.dll", "oleaut32.dll", "oleacc.dll", "uiautomationcore.dll"})
        LoadSystemLibrary(name).release();
}

const SoundFunctions& SoundPlayer::functions() {
    if (!loaded_) {
        functions_ = loader_();
        loaded_ = true;
    }
    return functions_;
}

void SoundPlayer::Play(const char* path) {
    if (const auto play = functions().play_sound_a)
        play(SoundName(path, functions().short_path_a).c_str(), nullptr, kSoundFlags);
}

void SoundPlayer::Play(const wchar_t* path) {
    if (const auto play = functions().play_sound_w)
        play(SoundName(path, functions().short_path_w).c_str(), nullptr, kSoundFlags);
}

}  // namespace zub
