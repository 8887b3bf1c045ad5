#include "shell/system_dlls.h"

#include <mmsystem.h>

namespace zub {
namespace {

// Asynchronous, or the window would freeze while the sound plays; no SND_NODEFAULT, so a
// missing file still sounds the default.
constexpr DWORD kSoundFlags = SND_FILENAME | SND_ASYNC;

template <typename Function>
Function LookUp(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
    // Looked up, not imported: Windows has it from 8 on, 7 and Vista only with KB2533623, XP never.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    const auto set_default_directories = LookUp<SetDefaultDllDirectoriesFunction>(
        ::GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    // Windows looks for a DLL that is not a known DLL in the program's folder first: search the system folder only.
    if (set_default_directories && set_default_directories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Otherwise Windows also searches the current folder; an empty DLL directory takes it out of the search.
    ::SetDllDirectoryA("");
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
    functions.play_sound_a = LookUp<decltype(functions.play_sound_a)>(winmm, "PlaySoundA");
    functions.play_sound_w = LookUp<decltype(functions.play_sound_w)>(winmm, "PlaySoundW");
    return functions;
}

const SoundFunctions& SoundPlayer::functions() {
    if (!loaded_) {
        functions_ = loader_();
        loaded_ = true;
    }
    return functions_;
}

void SoundPlayer::Play(const char* path) {
    if (const auto play = functions().play_sound_a) play(path, nullptr, kSoundFlags);
}

void SoundPlayer::Play(const wchar_t* path) {
    if (const auto play = functions().play_sound_w) play(path, nullptr, kSoundFlags);
}

}  // namespace zub
