// The watch logic's operating-system services, on Win32.
#pragma once

#include "core/platform.h"

namespace zub {

class Win32Platform : public Platform {
public:
    std::string ExecutablePath() override;
    bool IsLeadByte(unsigned char byte) override;
    std::optional<std::string> ReadExistingFile(const std::string& path) override;
    WriteOutcome CreateNewFile(const std::string& path, std::string_view bytes) override;
    void RemoveFile(const std::string& path) override;
    bool TopLevelWindowExists(const std::string& title) override;
    TimeOfDay LocalTime() override;
    void PlaySoundFile(const std::string& path) override;
};

}  // namespace zub
