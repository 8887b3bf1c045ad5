// The watch logic's operating-system services, on Win32.
#pragma once

#include "core/platform.h"
#include "shell/system_dlls.h"

namespace zub {

class Win32Platform : public Platform {
public:
    // The loader hands over winmm's sound calls when the first sound starts.
    explicit Win32Platform(SoundPlayer::Loader sound_loader = LoadSystemSoundFunctions) : sound_(sound_loader) {}

    std::string ExecutablePath() override;
    bool IsLeadByte(unsigned char byte) override;
    std::optional<std::string> ReadExistingFile(const std::string& path) override;
    WriteOutcome CreateNewFile(const std::string& path, std::string_view bytes) override;
    void RemoveFile(const std::string& path) override;
    bool TopLevelWindowExists(const std::string& title) override;
    TimeOfDay LocalTime() override;
    std::uint32_t TickCount() override;
    void PlaySoundFile(const std::string& path) override;

private:
    SoundPlayer sound_;
};

}  // namespace zub
