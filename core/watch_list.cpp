#include "core/watch_list.h"

#include <algorithm>

#include "core/texts.h"

namespace zub {

std::vector<std::string> SplitTitles(std::string_view bytes) {
    std::vector<std::string> titles;
    // Count the line ends first (CR LF as one) so that a long list is laid out once.
    std::size_t line_ends = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        line_ends += bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    titles.reserve(line_ends + 1);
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

std::string JoinTitles(const std::vector<std::string>& titles) {
    std::string bytes;
    for (const auto& title : titles) {
        bytes += title;
        bytes += "\r\n";
    }
    return bytes;
}

void WatchList::Load(Platform& platform, const std::string& file_name) {
    titles_.clear();
    if (auto bytes = platform.ReadExistingFile(file_name)) {
        titles_ = SplitTitles(*bytes);
        return;
    }
    titles_ = {std::string(texts::kBuiltInTitle1), std::string(texts::kBuiltInTitle2)};
    switch (platform.CreateNewFile(file_name, JoinTitles(titles_))) {
    case WriteOutcome::Written:
        return;
    case WriteOutcome::NotCreated:
        throw FileError(std::string(texts::kCannotCreateBefore) + file_name +
                        std::string(texts::kCannotCreateAfter));
    case WriteOutcome::ShortWrite:
        // A cut-short file would be read as the user's list next time: leave none behind.
        platform.RemoveFile(file_name);
        throw FileError(std::string(texts::kStreamWriteError));
    }
}

bool WatchList::IsWatchedWindowOpen(Platform& platform) const {
    return std::any_of(titles_.begin(), titles_.end(),
                       [&](const std::string& title) { return platform.TopLevelWindowExists(title); });
}

}  // namespace zub
