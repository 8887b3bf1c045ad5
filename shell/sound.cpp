#include "shell/sound.h"

#include <mmsystem.h>

#include <string>

#include "shell/system_dlls.h"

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

}  // namespace

SoundFunctions LoadSystemSoundFunctions() {
    // By full path: winmm is not a known DLL, so Windows would take a winmm.dll beside the program.
    const HMODULE winmm = LoadSystemLibrary("winmm.dll").release();
    SoundFunctions functions;
    functions.play_sound_a = LookUpIn<decltype(functions.play_sound_a)>(winmm, "PlaySoundA");
    functions.play_sound_w = LookUpIn<decltype(functions.play_sound_w)>(winmm, "PlaySoundW");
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
    if (const auto play = functions().play_sound_a)
        play(SoundName(path, functions().short_path_a).c_str(), nullptr, kSoundFlags);
}

void SoundPlayer::Play(const wchar_t* path) {
    if (const auto play = functions().play_sound_w)
        play(SoundName(path, functions().short_path_w).c_str(), nullptr, kSoundFlags);
}

}  // namespace zub
