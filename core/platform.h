// The operating-system services the watch logic needs, handed to it by the shell.
// Every string is a byte string in the system's ANSI code page; nothing is converted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zub {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

enum class WriteOutcome {
    Written,     // the file was created and holds every byte
    NotCreated,  // no file could be created (one exists already, or the folder refuses)
    ShortWrite,  // the file was created but not every byte reached it
};

class Platform {
public:
    virtual ~Platform() = default;

    // Full path of the running executable, however long.
    virtual std::string ExecutablePath() = 0;
    // True for a byte that starts a double-byte character in the ANSI code page.
    virtual bool IsLeadByte(unsigned char byte) = 0;

    // Opens an existing file with no sharing and returns the bytes actually read;
    // nothing when it cannot be opened.
    virtual std::optional<std::string> ReadExistingFile(const std::string& path) = 0;
    // Creates a file that does not exist yet, with no sharing, and writes the bytes.
    virtual WriteOutcome CreateNewFile(const std::string& path, std::string_view bytes) = 0;
    virtual void RemoveFile(const std::string& path) = 0;

    // True when some top-level window, hidden ones included, has this title (case-blind).
    virtual bool TopLevelWindowExists(const std::string& title) = 0;
    virtual TimeOfDay LocalTime() = 0;
    // Milliseconds counted by the system since it started, whatever the wall clock does;
    // the count wraps to 0 after 2^32 (about 49.7 days).
    virtual std::uint32_t TickCount() = 0;
    // Starts playing a sound file and returns at once; the platform's default sound
    // stands in for a missing file.
    virtual void PlaySoundFile(const std::string& path) = 0;
};

}  // namespace zub
