// libFuzzer target over the watch list and the sibling file names. Each input is used
// three ways: as the bytes of a readable watch list file, as the path of a program whose
// watch list cannot be read (the built-in titles path), and as the executable's path for
// the sibling names. Every rule checked here aborts on a violation, so libFuzzer keeps the
// input that broke it. Built with ZUB_FUZZ_LOADER_ONLY it checks the readable list alone.
// A list's encoding and decoded text are checked against glibc's iconv.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_text.h"
#include "core/texts.h"
#include "core/watch_list.h"
#include "tests/core/fakes.h"

namespace zub::fuzz {
namespace {

void Require(bool holds, const char* rule, std::string_view input) {
    if (holds) return;
    std::fprintf(stderr, "violated: %s\ninput (%zu bytes):", rule, input.size());
    for (const char c : input) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The reference splitter: one title at a time, each copied out, as the rules read.
template <typename Char>
std::vector<std::basic_string<Char>> SplitTitles(std::basic_string_view<Char> text) {
    std::vector<std::basic_string<Char>> titles;
    const auto is_line_end = [](Char c) { return c == '\r' || c == '\n' || c == '\0'; };
    auto cursor = text.begin();
    while (cursor != text.end() && *cursor != '\0') {
        const auto line_end = std::find_if(cursor, text.end(), is_line_end);
        titles.emplace_back(cursor, line_end);
        cursor = line_end;
        if (cursor != text.end() && *cursor == '\r') ++cursor;
        if (cursor != text.end() && *cursor == '\n') ++cursor;
    }
    return titles;
}

// The text as the titles should give it back: cut at the first NUL, every line end (CR LF,
// a lone CR, a lone LF) written as CR LF, and CR LF after a last line that lacks one.
// Worked out unit by unit, apart from the splitter.
template <typename Char>
std::basic_string<Char> NormalisedLines(std::basic_string_view<Char> all) {
    const std::basic_string_view<Char> text = all.substr(0, all.find(Char{0}));
    std::basic_string<Char> lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the CR LF's LF follows
        if (text[i] == '\r' || text[i] == '\n') {
            lines += Char{'\r'};
            lines += Char{'\n'};
        } else {
            lines += text[i];
        }
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') {
        lines += Char{'\r'};
        lines += Char{'\n'};
    }
    return lines;
}

// One of glibc's converters to UTF-16 LE, opened once: the independent decoder.
class IconvToUtf16 {
public:
    explicit IconvToUtf16(const char* from) : converter_(iconv_open("UTF-16LE", from)) {
        if (converter_ == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "iconv has no converter from %s\n", from);
            std::abort();
        }
    }
    // Converts `bytes` as far as they are well-formed: the code units of that part, and how
    // many bytes it took (all of them when the whole is well-formed). Its buffers are kept
    // from call to call: an input is converted a stretch at a time.
    struct Converted {
        std::u16string_view units;
        std::size_t taken;
    };
    Converted Convert(std::string_view bytes) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        in_.assign(bytes);
        out_.resize(bytes.size() * 2 + 8);
        char* in_at = in_.data();
        char* out_at = reinterpret_cast<char*>(out_.data());
        std::size_t in_left = in_.size(), out_left = out_.size() * 2;
        iconv(converter_, &in_at, &in_left, &out_at, &out_left);
        // UTF-16 LE bytes are this machine's char16_t (x86).
        return {std::u16string_view(out_.data(), out_.size() - out_left / 2), in_.size() - in_left};
    }
    bool IsWellFormed(std::string_view bytes) { return Convert(bytes).taken == bytes.size(); }
    // iconv itself from a fresh state: converts from `in` to `out` as far as the input is
    // well-formed, moving both on.
    void ConvertOn(char*& in, std::size_t& in_left, char*& out, std::size_t& out_left) {
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        iconv(converter_, &in, &in_left, &out, &out_left);
    }

private:
    iconv_t converter_;
    std::string in_;
    std::u16string out_;
};

IconvToUtf16& FromUtf8() {
    static IconvToUtf16 converter("UTF-8");
    return converter;
}

// True when `bytes` (1 to 3 of them, the first 80 or more) begin some well-formed character,
// found by asking iconv of each way of finishing them with continuation bytes (80-BF) that
// makes one character: every such byte after the lead for a lone lead; 80 and BF for the
// later bytes, which take all of 80-BF in every well-formed character. Each answer is kept.
bool BeginsACharacter(std::string_view bytes) {
    const auto one_character = [](const std::string& candidate) {
        const IconvToUtf16::Converted converted = FromUtf8().Convert(candidate);
        return converted.taken == candidate.size() &&
               (converted.units.size() == 1 ||
                (converted.units.size() == 2 && converted.units[0] >= 0xD800 && converted.units[0] <= 0xDBFF));
    };
    const auto finishes = [&](std::string_view start, std::string_view continuations) {
        for (std::size_t more = 1; start.size() + more <= 4; ++more)
            for (const char byte : continuations)
                if (one_character(std::string(start) + std::string(more, byte))) return true;
        return false;
    };
    // The answers by the bytes, one table for each count: 0 not asked yet, 1 yes, -1 no.
    static std::vector<signed char> known[3] = {std::vector<signed char>(1 << 8), std::vector<signed char>(1 << 16),
                                                std::vector<signed char>(1 << 24)};
    std::uint32_t key = 0;
    for (const char byte : bytes) key = key << 8 | static_cast<unsigned char>(byte);
    signed char& answer = known[bytes.size() - 1][key];
    if (answer == 0) {
        std::string every_continuation;
        for (int byte = 0x80; byte <= 0xBF; ++byte) every_continuation += static_cast<char>(byte);
        answer = finishes(bytes, bytes.size() == 1 ? std::string_view(every_continuation) : "\x80\xBF") ? 1 : -1;
    }
    return answer > 0;
}

// The UTF-16 of `utf8` with each maximal subpart of an ill-formed sequence (the longest start
// of it, up to 3 bytes, that begins some well-formed character, or else its first byte) as
// one U+FFFD: iconv converts the well-formed stretches and says where each one stops.
std::u16string ReferenceUtf8(std::string_view utf8) {
    static IconvToUtf16 stretches("UTF-8");
    std::string in(utf8);
    std::u16string units(utf8.size(), u'\0');  // a unit a byte at most: two for a four-byte character
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = reinterpret_cast<char*>(units.data());
    std::size_t out_left = units.size() * 2;
    for (;;) {
        stretches.ConvertOn(in_at, in_left, out_at, out_left);
        if (in_left == 0) break;
        const std::string_view rest(in_at, in_left);
        std::size_t subpart = std::min<std::size_t>(3, rest.size());
        while (subpart > 1 && !BeginsACharacter(rest.substr(0, subpart))) --subpart;
        const char16_t replacement = u'\uFFFD';
        std::memcpy(out_at, &replacement, 2);
        out_at += 2;
        out_left -= 2;
        in_at += subpart;
        in_left -= subpart;
    }
    units.resize(units.size() - out_left / 2);
    return units;
}

// UTF-16 bytes read two at a time, an odd last byte left out; iconv, which refuses lone
// surrogates, must agree wherever it takes them.
std::u16string ReferenceUtf16(std::string_view bytes, bool big_endian, std::string_view input) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
    }
    static IconvToUtf16 from_le("UTF-16LE"), from_be("UTF-16BE");
    const std::string_view even = bytes.substr(0, units.size() * 2);
    const IconvToUtf16::Converted converted = (big_endian ? from_be : from_le).Convert(even);
    Require(units.compare(0, converted.units.size(), converted.units) == 0, "UTF-16 is read as iconv reads it", input);
    return units;
}

bool HasByteAbove7F(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The encoding by the rules, and the text of a Unicode list as code units, the mark left out
// (UTF-8 up to its first NUL byte: U+0000 ends the list, and nothing after it is decoded).
struct Expected {
    TextEncoding encoding;
    std::u16string units;
};
Expected ExpectedText(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        const std::string_view utf8 = bytes.substr(3);
        return {TextEncoding::Utf8, ReferenceUtf8(utf8.substr(0, utf8.find('\0')))};
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") return {TextEncoding::Utf16Le, ReferenceUtf16(bytes.substr(2), false, bytes)};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {TextEncoding::Utf16Be, ReferenceUtf16(bytes.substr(2), true, bytes)};
    if (HasByteAbove7F(text) && FromUtf8().IsWellFormed(text)) return {TextEncoding::Utf8, ReferenceUtf8(text)};
    return {TextEncoding::Ansi, {}};
}

// The titles against the text they were split from (the file's bytes, or the decoded text):
// each in the block, in order, the text's own units at the same place, ended in place by a
// NUL on its line end or after the text, and together the text's lines before its first NUL.
template <typename Char>
void CheckTitlesInPlace(std::basic_string_view<Char> text, std::basic_string_view<Char> block,
                        const std::vector<std::basic_string_view<Char>>& titles, std::string_view input) {
    Require(block.size() == text.size(), "the block holds the text", input);
    std::basic_string<Char> joined;
    const Char* previous_end = nullptr;
    for (const std::basic_string_view<Char> title : titles) {
        Require(title.data() >= block.data() && title.data() + title.size() <= block.data() + block.size(),
                "every title lies in the block", input);
        Require(previous_end == nullptr || title.data() > previous_end, "the titles follow one another", input);
        const auto at = static_cast<std::size_t>(title.data() - block.data());
        const std::size_t end = at + title.size();
        Require(text.substr(at, title.size()) == title, "a title is the text's own units", input);
        Require(title.data()[title.size()] == Char{0}, "every title is NUL-terminated", input);
        Require(end == text.size() || text[end] == '\r' || text[end] == '\n' || text[end] == Char{0},
                "a title's NUL stands on its line end or after the text", input);
        Require(std::none_of(title.begin(), title.end(), [](Char c) { return c == '\r' || c == '\n'; }),
                "no title holds CR, LF or NUL", input);
        previous_end = title.data() + title.size();
        joined += title;
        joined += Char{'\r'};
        joined += Char{'\n'};
    }
    Require(joined == NormalisedLines(text), "the titles are the lines before the first NUL", input);
    const std::vector<std::basic_string<Char>> reference = SplitTitles(text);
    Require(std::equal(titles.begin(), titles.end(), reference.begin(), reference.end()),
            "the titles are the reference splitter's", input);
}

void CheckReadableList(std::string_view bytes) {
    test::FakePlatform platform;
    const std::string file = platform.FileName(SiblingFile::WatchList);
    platform.files[file] = std::string(bytes);
    WatchList list;
    list.Load(platform);
    const Expected expected = ExpectedText(bytes);
    Require(list.encoding() == expected.encoding, "the encoding is the mark's, else UTF-8 where iconv takes it", bytes);

    list.IsWatchedWindowOpen(platform);  // no window is open: every title is searched, in order
    if (expected.encoding == TextEncoding::Ansi) {
        const std::vector<std::string_view> titles = list.titles();
        CheckTitlesInPlace(bytes, list.block(), titles, bytes);
        Require(list.unicode_titles().empty() && platform.searched_unicode.empty(), "an ANSI list is ANSI alone",
                bytes);
        Require(std::equal(titles.begin(), titles.end(), platform.searched.begin(), platform.searched.end()),
                "an ANSI list is searched as ANSI", bytes);
    } else {
        const std::vector<std::u16string_view> titles = list.unicode_titles();
        CheckTitlesInPlace(std::u16string_view(expected.units), list.unicode_block(), titles, bytes);
        Require(list.titles().empty() && list.block().empty() && platform.searched.empty(),
                "a Unicode list keeps no bytes", bytes);
        Require(std::equal(titles.begin(), titles.end(), platform.searched_unicode.begin(),
                           platform.searched_unicode.end()),
                "a Unicode list is searched as Unicode", bytes);
    }
    Require(platform.files.size() == 1 && platform.files[file] == bytes, "a readable list is never written", bytes);
}

// A watch list that cannot be read, missing, held open elsewhere or too large for memory:
// the built-in titles stand in whatever happens. The input is the program's path, and a
// path is a C string to the system, so it ends at a NUL.
[[maybe_unused]] void CheckBuiltInTitles(std::string_view input) {  // not in the loader-only build
    const std::string program(input.substr(0, input.find('\0')));
    const std::vector<std::string_view> built_in = {texts::kBuiltInTitle1, texts::kBuiltInTitle2};
    const std::string built_in_file =
        std::string(texts::kBuiltInTitle1) + "\r\n" + std::string(texts::kBuiltInTitle2) + "\r\n";
    const auto load = [&](test::FakePlatform& platform, WatchList& list) -> std::string {
        try {
            list.Load(platform);
        } catch (const FileError& error) {
            return error.what();
        }
        return "none";
    };

    {  // missing: the built-in titles are written to it
        test::FakePlatform platform;
        platform.executable_path = program;
        const std::string file = platform.FileName(SiblingFile::WatchList);
        WatchList list;
        Require(load(platform, list) == "none", "a missing list is written without error", program);
        Require(list.titles() == built_in, "a missing list gives the built-in titles", program);
        Require(platform.files.size() == 1 && platform.files[file] == built_in_file,
                "a missing list is written with the built-in titles", program);
    }
    {  // missing, and the disk takes only part of it: nothing is left behind
        test::FakePlatform platform;
        platform.executable_path = program;
        platform.disk_space = program.size() % built_in_file.size();
        WatchList list;
        Require(load(platform, list) == texts::kStreamWriteError, "a short write is reported", program);
        Require(list.titles() == built_in, "a short write keeps the built-in titles", program);
        Require(platform.files.empty(), "a short write leaves no file", program);
    }
    for (const bool held : {true, false}) {  // there but held open elsewhere, or too large: kept, reported
        test::FakePlatform platform;
        platform.executable_path = program;
        const std::string file = platform.FileName(SiblingFile::WatchList);
        platform.files[file] = "Mine\r\n";
        if (held) platform.unreadable.insert(file);
        else platform.free_memory = 0;
        WatchList list;
        const std::string expected =
            std::string(texts::kCannotCreateBefore) + file + std::string(texts::kCannotCreateAfter);
        Require(load(platform, list) == expected, "an unreadable list is reported with its name", program);
        Require(list.titles() == built_in, "an unreadable list gives the built-in titles", program);
        Require(platform.files.size() == 1 && platform.files[file] == "Mine\r\n", "an unreadable list is kept",
                program);
    }
}

[[maybe_unused]] void CheckSiblingFileName(std::string_view path) {  // not in the loader-only build
    // Where each code page 932 character starts, and the last single-byte '.', '\' or ':'.
    std::size_t last_separator = std::string_view::npos;
    for (std::size_t i = 0; i < path.size();) {
        if (IsCp932LeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            i += 2;  // a trail byte (5C among them) is never a separator
            continue;
        }
        if (path[i] == '.' || path[i] == '\\' || path[i] == ':') last_separator = i;
        ++i;
    }
    const bool has_extension = last_separator != std::string_view::npos && path[last_separator] == '.';
    const std::string_view expected_stem = has_extension ? path.substr(0, last_separator) : path;

    for (const std::string_view extension : {std::string_view(".zub"), std::string_view(".wav")}) {
        const std::string name = SiblingFileName(path, extension, IsCp932LeadByte);
        Require(EndsWith(name, extension), "the sibling name ends with the extension", path);
        const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
        Require(path.substr(0, stem.size()) == stem, "the sibling name starts with part of the path", path);
        Require(stem == expected_stem, "only the extension after the last separator is replaced", path);
    }
}

}  // namespace
}  // namespace zub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    zub::fuzz::CheckReadableList(input);
#ifndef ZUB_FUZZ_LOADER_ONLY
    zub::fuzz::CheckBuiltInTitles(input);
    zub::fuzz::CheckSiblingFileName(input);
#endif
    return 0;
}
