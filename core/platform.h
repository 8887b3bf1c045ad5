// The operating-system services the watch logic needs, handed to it by the shell; the form
// tells of a failed command through them too, where tests can count what it did.
// A `std::string` is a byte string in the system's ANSI code page, a `std::u16string` UTF-16
// as the Unicode API takes it; the platform converts neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zub {

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// A failure of a file operation, carrying the message the user is shown: as ANSI bytes, and
// as UTF-16 for the Unicode API, which shows it on a system of any code page.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& message, std::u16string unicode_message)
        : std::runtime_error(message), unicode_message_(std::move(unicode_message)) {}
    const std::u16string& unicode_message() const { return unicode_message_; }

private:
    std::u16string unicode_message_;
};

enum class WriteOutcome {
    Written,     // the file was created and holds every byte
    NotCreated,  // no file could be created (one exists already, or the folder refuses)
    ShortWrite,  // the file was created but not every byte reached it
};

// The two files the program keeps beside its executable. Where they are, and how they are
// reached, is the platform's business.
enum class SiblingFile {
    WatchList,  // ".zub"
    EndSound,   // ".wav"
};

// A file's bytes in one block, with room for one byte after them.
class FileBytes {
public:
    // Lets go of what was held, then makes room for `size` bytes and the one after them.
    // Throws std::bad_alloc when there is no room.
    char* Allocate(std::size_t size) {
        data_.reset();
        size_ = 0;
        if (size >= static_cast<std::size_t>(PTRDIFF_MAX)) throw std::bad_alloc();
        data_.reset(new char[size + 1]);  // left uninitialised: the read fills it
        size_ = size;
        return data_.get();
    }
    // Keeps only the first `size` bytes (those actually read); the room after them stays.
    void Shrink(std::size_t size) {
        if (size < size_) size_ = size;
    }
    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// A window as the platform names it (an HWND on Windows), which only the platform looks into.
using WindowHandle = void*;

class Platform {
public:
    virtual ~Platform() = default;

    // The file's full name as the ANSI code page shows it, and as Windows names it, for
    // messages to the user.
    virtual std::string FileName(SiblingFile file) = 0;
    virtual std::u16string UnicodeFileName(SiblingFile file) = 0;
    // Opens the file if it exists, sharing it with other readers and writers, and reads it
    // into `bytes`, of which only the bytes actually read are kept. One that another program
    // holds without sharing, or with a range of it locked, is tried again for up to a second.
    // False when it cannot be opened or read.
    virtual bool ReadExistingFile(SiblingFile file, FileBytes& bytes) = 0;
    // Creates the file where none exists yet, with no sharing, and writes the bytes.
    virtual WriteOutcome CreateNewFile(SiblingFile file, std::string_view bytes) = 0;
    virtual void RemoveFile(SiblingFile file) = 0;

    // True when some top-level window, hidden ones included, has this NUL-terminated
    // title (case-blind): ANSI bytes, as a list of the ANSI code page holds them, or UTF-16,
    // as a Unicode list does.
    virtual bool TopLevelWindowExists(const char* title) = 0;
    virtual bool TopLevelWindowExists(const char16_t* title) = 0;
    virtual TimeOfDay LocalTime() = 0;
    // Milliseconds counted by the system since it started, whatever the wall clock does;
    // the count wraps to 0 after 2^32 (about 49.7 days).
    virtual std::uint32_t TickCount() = 0;
    // Starts playing a sound file and returns at once; the platform's default sound
    // stands in for a missing file.
    virtual void PlaySoundFile(SiblingFile file) = 0;
    // Sounds the system's error beep and returns at once: the user hears that a command
    // could not be carried out.
    virtual void SoundErrorBeep() = 0;
    // Flashes the window's caption a few times and returns at once: the user sees that a
    // command could not be carried out where the beep is not heard (sounds switched off, no
    // sound device, a remote session without audio).
    virtual void FlashCaption(WindowHandle window) = 0;
};

}  // namespace zub
