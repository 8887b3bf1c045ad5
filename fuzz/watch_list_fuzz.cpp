// libFuzzer target over the watch list and the sibling file names. Each input is used
// three ways: as the bytes of a readable watch list file, as the name of a watch list file
// that cannot be read (the built-in titles path), and as the executable's path. Every rule
// checked here aborts on a violation, so libFuzzer keeps the input that broke it.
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
    const std::string file = "C:\\Tools\\Timer.zub";
    testing::FakePlatform platform;
    platform.files[file] = std::string(bytes);
    WatchList list;
    list.Load(platform, file);
    const std::vector<std::string>& titles = list.titles();

    std::string joined;
    for (const auto& title : titles) {
        Require(title.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "no title holds CR, LF or NUL", bytes);
        joined += title;
        joined += "\r\n";
    }
    Require(joined == NormalisedLines(bytes), "the titles are the lines before the first NUL", bytes);
    Require(SplitTitles(JoinTitles(titles)) == titles, "the titles written back read back the same", bytes);
    Require(platform.files.size() == 1 && platform.files[file] == bytes, "a readable list is never written", bytes);
}

// A watch list that cannot be read, missing or held open elsewhere: the built-in titles
// stand in whatever happens. A path is a C string to the system, so it ends at a NUL.
void CheckBuiltInTitles(std::string_view input) {
    const std::string file(input.substr(0, input.find('\0')));
    const std::vector<std::string> built_in = {std::string(texts::kBuiltInTitle1),
                                               std::string(texts::kBuiltInTitle2)};
    const std::string built_in_file =
        std::string(texts::kBuiltInTitle1) + "\r\n" + std::string(texts::kBuiltInTitle2) + "\r\n";
    const auto load = [&](testing::FakePlatform& platform, WatchList& list) -> std::string {
        try {
            list.Load(platform, file);
        } catch (const FileError& error) {
            return error.what();
        }
        return "none";
    };

    {  // missing: the built-in titles are written to it
        testing::FakePlatform platform;
        WatchList list;
        Require(load(platform, list) == "none", "a missing list is written without error", file);
        Require(list.titles() == built_in, "a missing list gives the built-in titles", file);
        Require(platform.files.size() == 1 && platform.files[file] == built_in_file,
                "a missing list is written with the built-in titles", file);
    }
    {  // missing, and the disk takes only part of it: nothing is left behind
        testing::FakePlatform platform;
        platform.disk_space = file.size() % built_in_file.size();
        WatchList list;
        Require(load(platform, list) == texts::kStreamWriteError, "a short write is reported", file);
        Require(list.titles() == built_in, "a short write keeps the built-in titles", file);
        Require(platform.files.empty(), "a short write leaves no file", file);
    }
    {  // there but held open elsewhere: left as it is and reported with its name
        testing::FakePlatform platform;
        platform.files[file] = "Mine\r\n";
        platform.unreadable.insert(file);
        WatchList list;
        const std::string expected =
            std::string(texts::kCannotCreateBefore) + file + std::string(texts::kCannotCreateAfter);
        Require(load(platform, list) == expected, "an unreadable list is reported with its name", file);
        Require(list.titles() == built_in, "an unreadable list gives the built-in titles", file);
        Require(platform.files.size() == 1 && platform.files[file] == "Mine\r\n", "an unreadable list is kept",
                file);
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
    zub::fuzz::CheckBuiltInTitles(input);
    zub::fuzz::CheckSiblingFileName(input);
    return 0;
}
