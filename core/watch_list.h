// The watch list: the window titles whose presence is timed, read once at start-up
// from the file beside the executable.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/texts.h"
#include "core/unicode_text.h"

namespace zub {

// What a missing watch list file is given: the built-in titles, each ended by CR LF.
inline std::string BuiltInWatchListFile() {
    return std::string(texts::kBuiltInTitle1) + "\r\n" + std::string(texts::kBuiltInTitle2) + "\r\n";
}

// The message of a watch list file that can be neither read nor created, naming it:
// "ﾌｧｲﾙ <path> を作成できません".
inline std::string CannotCreateMessage(std::string_view path) {
    return std::string(texts::kCannotCreateBefore) + std::string(path) + std::string(texts::kCannotCreateAfter);
}
inline std::u16string CannotCreateMessage(std::u16string_view path) {
    return std::u16string(texts::kCannotCreateBeforeUtf16) + std::u16string(path) +
           std::u16string(texts::kCannotCreateAfterUtf16);
}

// Ends the titles held in `bytes[0, size)` in place and returns where each begins.
// CR LF, a lone CR and a lone LF each end a line, and the CR or LF becomes the title's NUL
// (the LF of a CR LF stays, outside every title); a NUL ends the list; a last line without
// a line end still counts, and `bytes[size]`, which must be writable, becomes its NUL.
// Throws std::length_error for more than 4 GiB of bytes.
std::vector<std::uint32_t> EndTitlesInPlace(char* bytes, std::size_t size);
// The same rules over the UTF-16 code units of a decoded list: U+000D and U+000A end lines,
// U+0000 ends the list, and `units[size]` must be writable.
std::vector<std::uint32_t> EndTitlesInPlace(char16_t* units, std::size_t size);

// The titles are runs of the list's own text, each ended by a NUL in place, kept in one
// block: the window search is handed pointers into it, and a tick allocates nothing.
// A list in the ANSI code page is that block of the file's bytes, searched as ANSI; a
// Unicode list (a byte-order mark, or valid UTF-8 with some non-ASCII byte) is a block of
// its text decoded to UTF-16 once, searched as Unicode, and the file's bytes are let go.
class WatchList {
public:
    // Reads the watch list file. When it cannot be opened, or anything fails while it is
    // read or decoded (no memory for it), takes the built-in titles and, where no file
    // exists yet, writes them to it. Throws FileError when that write fails; the list keeps
    // the built-in titles all the same.
    void Load(Platform& platform);

    // True when a top-level window with one of the titles is open; stops at the first hit.
    bool IsWatchedWindowOpen(Platform& platform) const;

    void Clear();
    // How the file was read: Ansi, or the Unicode encoding it was decoded from.
    TextEncoding encoding() const { return encoding_; }
    std::size_t size() const { return starts_.size(); }
    // The title at `index` of an ANSI list, NUL-terminated.
    const char* title(std::size_t index) const { return bytes_.data() + starts_[index]; }
    // The title at `index` of a Unicode list, NUL-terminated.
    const char16_t* unicode_title(std::size_t index) const { return units_.get() + starts_[index]; }
    // Every title in order, for reports and tests: an ANSI list's, or a Unicode list's
    // (each is empty for a list of the other kind).
    std::vector<std::string_view> titles() const;
    std::vector<std::u16string_view> unicode_titles() const;
    // The block as held: an ANSI list's bytes, or a Unicode list's code units, with a NUL
    // where each title ends; the unit after them, a title's NUL too where the last line has
    // no line end, is not part of the view.
    std::string_view block() const { return {bytes_.data(), bytes_.size()}; }
    std::u16string_view unicode_block() const { return {units_.get(), units_size_}; }

private:
    void TakeFile(FileBytes file);
    void TakeUnicodeText(FileBytes file, std::string_view text, TextEncoding encoding, std::size_t size);
    bool TakeUtf8Text(FileBytes& file, std::string_view text);
    void TakeBuiltInTitles(std::string_view file_bytes);

    TextEncoding encoding_ = TextEncoding::Ansi;
    FileBytes bytes_;                     // an ANSI list
    std::unique_ptr<char16_t[]> units_;  // a Unicode list
    std::size_t units_size_ = 0;
    std::vector<std::uint32_t> starts_;  // 4 bytes a title, not 8: a long list stays small
};

}  // namespace zub
