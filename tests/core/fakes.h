// In-memory stand-ins for the platform and the reading panel.
#pragma once

#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/ansi_text.h"
#include "core/platform.h"
#include "core/stopwatch.h"

namespace zub::test {

// The calls made on the fakes, in order, when a test hands both fakes the same log.
using CallLog = std::vector<std::string>;

class FakePlatform : public Platform {
public:
    std::string executable_path = "C:\\Tools\\Timer.exe";  // the files are named beside it
    std::u16string unicode_executable_path;  // the same as Windows names it; empty: the ANSI one, widened
    std::map<std::string, std::string> files;
    std::set<std::string> unreadable;            // exist but cannot be opened (held open elsewhere)
    std::size_t disk_space = std::string::npos;  // bytes a new file can take
    std::size_t free_memory = std::string::npos;  // bytes a read can allocate
    std::set<std::string> open_windows;          // titles of the ANSI search
    std::set<std::u16string> open_unicode_windows;  // titles of the Unicode search
    std::vector<std::string> searched;  // ANSI titles asked for, in order
    std::vector<std::u16string> searched_unicode;  // Unicode titles asked for, in order
    std::vector<std::string> played;    // sound files started
    int error_beeps = 0;
    int caption_flashes = 0;
    TimeOfDay now;
    std::uint32_t tick = 0;             // the system's tick count
    CallLog* log = nullptr;

    std::string FileName(SiblingFile file) override {
        return SiblingFileName(executable_path, file == SiblingFile::WatchList ? ".zub" : ".wav", IsCp932LeadByte);
    }
    std::u16string UnicodeFileName(SiblingFile file) override {
        const std::u16string extension = file == SiblingFile::WatchList ? u".zub" : u".wav";
        if (unicode_executable_path.empty()) {
            const std::string ansi = FileName(file);
            return std::u16string(ansi.begin(), ansi.end());  // the tests' ANSI names are ASCII
        }
        const std::size_t dot = unicode_executable_path.find_last_of(u".\\:");
        const bool has_extension = dot != std::u16string::npos && unicode_executable_path[dot] == u'.';
        return unicode_executable_path.substr(0, has_extension ? dot : std::u16string::npos) + extension;
    }
    bool ReadExistingFile(SiblingFile file, FileBytes& bytes) override {
        const auto found = files.find(FileName(file));
        if (found == files.end() || unreadable.count(found->first)) return false;
        const std::string& content = found->second;
        if (content.size() > free_memory) throw std::bad_alloc();  // as the block's allocation would
        std::memcpy(bytes.Allocate(content.size()), content.data(), content.size());
        return true;
    }
    WriteOutcome CreateNewFile(SiblingFile file, std::string_view bytes) override {
        const std::string path = FileName(file);
        if (files.count(path)) return WriteOutcome::NotCreated;
        files[path] = std::string(bytes.substr(0, disk_space));
        return bytes.size() <= disk_space ? WriteOutcome::Written : WriteOutcome::ShortWrite;
    }
    void RemoveFile(SiblingFile file) override { files.erase(FileName(file)); }

    bool TopLevelWindowExists(const char* title) override {
        searched.push_back(title);
        if (log) Note(std::string("search ") + title);
        return open_windows.count(title) != 0;
    }
    bool TopLevelWindowExists(const char16_t* title) override {
        searched_unicode.push_back(title);
        if (log) Note("search unicode #" + std::to_string(searched_unicode.size()));
        return open_unicode_windows.count(title) != 0;
    }
    TimeOfDay LocalTime() override {
        Note("clock");
        return now;
    }
    std::uint32_t TickCount() override {
        Note("tick count");
        return tick;
    }
    void PlaySoundFile(SiblingFile file) override {
        played.push_back(FileName(file));
        Note("sound");
    }
    void SoundErrorBeep() override { ++error_beeps; }
    void FlashCaption(WindowHandle) override { ++caption_flashes; }

private:
    void Note(std::string call) {
        if (log) log->push_back(std::move(call));
    }
};

class FakePanel : public ReadingPanel {
public:
    Color background = clBtnFace;
    Color font = clWindowText;
    std::string text = "0.";
    CallLog* log = nullptr;

    Color color() const override { return background; }
    void set_color(Color color) override {
        background = color;
        if (log)
            log->push_back(color == clWindow ? "colour clWindow" : color == clBtnFace ? "colour clBtnFace" : "colour ?");
    }
    std::string_view caption() const override { return text; }
    void set_caption(std::string_view caption) override {
        text = caption;
        if (log) log->push_back("caption \"" + text + "\"");
    }
    void set_font_color(Color color) override {
        font = color;
        if (log) log->push_back(color == clWindowText ? "font clWindowText" : "font ?");
    }
    // Without a log the panel allocates nothing once its caption has its buffer: the
    // benchmark counts a tick's allocations through it.
};

}  // namespace zub::test
