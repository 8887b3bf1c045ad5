// The watch logic's operating-system services, on Win32.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "core/platform.h"
#include "shell/sound.h"

namespace zub {

class Win32Platform : public Platform {
public:
    // The loader hands over winmm's sound calls when the first sound starts.
    explicit Win32Platform(SoundPlayer::Loader sound_loader = LoadSystemSoundFunctions) : sound_(sound_loader) {}

    std::string FileName(SiblingFile file) override;
    std::u16string UnicodeFileName(SiblingFile file) override;
    bool ReadExistingFile(SiblingFile file, FileBytes& bytes) override;
    WriteOutcome CreateNewFile(SiblingFile file, std::string_view bytes) override;
    void RemoveFile(SiblingFile file) override;
    bool TopLevelWindowExists(const char* title) override;
    bool TopLevelWindowExists(const char16_t* title) override;
    TimeOfDay LocalTime() override;
    std::uint32_t TickCount() override;
    void PlaySoundFile(SiblingFile file) override;
    void SoundErrorBeep() override;
    void FlashCaption(WindowHandle window) override;

    // The running executable's full path, however long: as the ANSI code page names it,
    // and as it is.
    struct ExecutablePaths {
        std::string ansi;
        std::wstring unicode;
    };
    virtual ExecutablePaths ExecutablePath();

protected:
    // One ReadFile of an open file into `block`. Windows fails a read that overlaps a range
    // another program has locked; Wine lets it through, so a test stands in the failure here.
    virtual bool ReadOpenFile(HANDLE file, char* block, DWORD size, DWORD& read);

private:
    // A file beside the executable: its name in the ANSI code page, by which it is reached
    // unless the ANSI path names some other file; then it is reached by its Unicode name.
    struct SiblingPath {
        std::string ansi;
        std::wstring unicode;
        bool by_unicode = false;  // the ANSI name is not the file's own

        // Calls `call` with the name the file is reached by: a const char* or a const wchar_t*.
        template <typename Call>
        auto ByName(Call&& call) const {
            return by_unicode ? call(unicode.c_str()) : call(ansi.c_str());
        }
    };
    const SiblingPath& PathOf(SiblingFile file);

    std::optional<std::array<SiblingPath, 2>> paths_;  // worked out at the first use
    SoundPlayer sound_;
};

}  // namespace zub
