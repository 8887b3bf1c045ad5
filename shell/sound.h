// The end sound: winmm's calls, with winmm loaded from the system folder when the first sound
// starts.
#pragma once

#include <windows.h>

namespace zub {

// winmm's sound calls; null where winmm, or the call, is missing. With them kernel32's short
// names, for a path too long for PlaySound (Windows 2000's, imported).
struct SoundFunctions {
    BOOL(WINAPI* play_sound_a)(LPCSTR, HMODULE, DWORD) = nullptr;
    BOOL(WINAPI* play_sound_w)(LPCWSTR, HMODULE, DWORD) = nullptr;
    DWORD(WINAPI* short_path_a)(LPCSTR, LPSTR, DWORD) = ::GetShortPathNameA;
    DWORD(WINAPI* short_path_w)(LPCWSTR, LPWSTR, DWORD) = ::GetShortPathNameW;
};

// Loads winmm by its full path in the system folder and looks its sound calls up. The
// library is never freed: a sound still playing would be cut off.
SoundFunctions LoadSystemSoundFunctions();

// Sound files played through winmm, which is loaded when the first sound starts: a run that
// ends no measurement never loads it.
class SoundPlayer {
public:
    using Loader = SoundFunctions (*)();
    explicit SoundPlayer(Loader loader = LoadSystemSoundFunctions) : loader_(loader) {}

    // Start playing the file and return at once; the system's default sound stands in for
    // a missing file. Nothing happens when winmm or the call is missing. A path too long for
    // PlaySound is handed over in its short form where the volume keeps short names.
    void Play(const char* path);
    void Play(const wchar_t* path);

private:
    const SoundFunctions& functions();

    Loader loader_;
    bool loaded_ = false;
    SoundFunctions functions_;
};

}  // namespace zub
