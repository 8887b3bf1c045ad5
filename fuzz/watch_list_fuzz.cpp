// libFuzzer target over the watch list and the sibling file names. Each input is used
// three ways: as the bytes of a readable watch list file, as the path of a program whose
// watch list cannot be read (the built-in titles path), and as the executable's path for
// the sibling names. Every rule checked here aborts on a violation, so libFuzzer keeps the
// input that broke it. Built with ZUB_FUZZ_LOADER_ONLY it checks the readable list alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
std::vector<std::string> SplitTitles(std::string_view bytes) {
    std::vector<std::string> titles;
    const auto is_line_end = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    auto cursor = bytes.begin();
    while (cursor != bytes.end() && *cursor != '\0') {
        const auto line_end = std::find_if(cursor, bytes.end(), is_line_end);
        titles.emplace_back(cursor, line_end);
        cursor = line_end;
        if (cursor != bytes.end() && *cursor == '\r') ++cursor;
        if (cursor != bytes.end() && *cursor == '\n') ++cursor;
    }
    return titles;
}

// The file bytes as the titles should give them back: cut at the first NUL, every line end
// (CR LF, a lone CR, a lone LF) written as CR LF, and CR LF after a last line that lacks one.
// Worked out byte by byte, apart from the splitter.
std::string NormalisedLines(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the CR LF's LF follows
        if (text[i] == '\r' || text[i] == '\n') {
            lines += "\r\n";
        } else {
            lines += text[i];
        }
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') lines += "\r\n";
    return lines;
}

void CheckReadableList(std::string_view bytes) {
    test::FakePlatform platform;
    const std::string file = platform.FileName(SiblingFile::WatchList);
    platform.files[file] = std::string(bytes);
    WatchList list;
    list.Load(platform);
    const std::vector<std::string_view> titles = list.titles();
    const std::string_view block = list.block();
    Require(block.size() == bytes.size(), "the block holds the file's bytes", bytes);

    std::string joined;
    const char* previous_end = nullptr;
    for (const std::string_view title : titles) {
        // In place: inside the block, in order, its own bytes, and its NUL where its line ends.
        Require(title.data() >= block.data() && title.data() + title.size() <= block.data() + block.size(),
                "every title lies in the block", bytes);
        Require(previous_end == nullptr || title.data() > previous_end, "the titles follow one another", bytes);
        const auto at = static_cast<std::size_t>(title.data() - block.data());
        const std::size_t end = at + title.size();
        Require(bytes.substr(at, title.size()) == title, "a title is the file's own bytes", bytes);
        Require(title.data()[title.size()] == '\0', "every title is NUL-terminated", bytes);
        Require(end == bytes.size() || bytes[end] == '\r' || bytes[end] == '\n' || bytes[end] == '\0',
                "a title's NUL stands on its line end or after the data", bytes);
        Require(title.find_first_of("\r\n") == std::string_view::npos, "no title holds CR, LF or NUL", bytes);
        previous_end = title.data() + title.size();
        joined += title;
        joined += "\r\n";
    }
    Require(joined == NormalisedLines(bytes), "the titles are the lines before the first NUL", bytes);
    const std::vector<std::string> reference = SplitTitles(bytes);
    Require(std::equal(titles.begin(), titles.end(), reference.begin(), reference.end()),
            "the titles are the reference splitter's", bytes);
    Require(platform.files.size() == 1 && platform.files[file] == bytes, "a readable list is never written", bytes);
}

// A watch list that cannot be read, missing, held open elsewhere or too large for memory:
// the built-in titles stand in whatever happens. The input is the program's path, and a
// path is a C string to the system, so it ends at a NUL.
void CheckBuiltInTitles(std::string_view input) {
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

void CheckSiblingFileName(std::string_view path) {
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
