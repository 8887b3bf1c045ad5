// The watch list: the window titles whose presence is timed, read once at start-up
// from the file beside the executable.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace zub {

// A failure of a file operation, carrying the message (ANSI bytes) the user is shown.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits file bytes into titles: CR LF, a lone CR and a lone LF each end a line; a NUL
// ends the list; a last line without a line end still counts.
std::vector<std::string> SplitTitles(std::string_view bytes);

// Each title followed by CR LF, the last one included.
std::string JoinTitles(const std::vector<std::string>& titles);

class WatchList {
public:
    // Reads the watch list file. When it cannot be opened, takes the built-in titles and,
    // where no file exists yet, writes them to it. Throws FileError when that write fails;
    // the list keeps the built-in titles all the same.
    void Load(Platform& platform, const std::string& file_name);

    // True when a top-level window with one of the titles is open; stops at the first hit.
    bool IsWatchedWindowOpen(Platform& platform) const;

    void Clear() { titles_.clear(); }
    const std::vector<std::string>& titles() const { return titles_; }

private:
    std::vector<std::string> titles_;
};

}  // namespace zub
