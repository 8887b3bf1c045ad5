#include "tests/support/files.h"

#include <atomic>

#include "tests/support/wait.h"

namespace zub::support {
namespace {

std::string LongPath(const std::string& path) {
    const DWORD size = ::GetLongPathNameA(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::string long_path(size, '\0');
    const DWORD length = ::GetLongPathNameA(path.c_str(), long_path.data(), size);
    if (length == 0 || length >= size) return path;
    long_path.resize(length);
    return long_path;
}

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                // A program that has just ended may still have its image open for a moment.
                WaitUntil([&] { return ::DeleteFileW(full.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND; },
                          Duration(5000));
            }
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.c_str());
}

// What is left of the file from its position on.
std::string ReadToEnd(HANDLE file) {
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path) { return ReadFileBytes(ToUnicode(path)); }

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    return ReadToEnd(file.get());
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) { return WriteFileBytes(ToUnicode(path), bytes); }

bool WriteFileBytes(const std::wstring& path, std::string_view bytes) {
    const UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return bytes.empty() ||
           (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size());
}

std::string TextFileOf(std::initializer_list<std::wstring_view> lines, SavedAs encoding) {
    std::wstring text;
    for (const std::wstring_view line : lines) (text += line) += L"\r\n";
    switch (encoding) {
    case SavedAs::kUtf8:
    case SavedAs::kUtf8WithMark: {
        const int size = static_cast<int>(text.size());
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
        return encoding == SavedAs::kUtf8WithMark ? "\xEF\xBB\xBF" + bytes : bytes;
    }
    case SavedAs::kUtf16Le:
    case SavedAs::kUtf16Be: {
        const bool big_endian = encoding == SavedAs::kUtf16Be;
        std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (const wchar_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            bytes += big_endian ? high : low;
            bytes += big_endian ? low : high;
        }
        return bytes;
    }
    }
    return {};
}

std::wstring ToUnicode(std::string_view ansi) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring unicode(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), unicode.data(), length);
    return unicode;
}

std::string ToAnsi(std::wstring_view unicode) {
    const int length = ::WideCharToMultiByte(CP_ACP, 0, unicode.data(), static_cast<int>(unicode.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, unicode.data(), static_cast<int>(unicode.size()), ansi.data(), length, nullptr,
                          nullptr);
    return ansi;
}

std::optional<ULONGLONG> LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

HeldFile::HeldFile(const std::string& path, DWORD access, DWORD sharing)
    : file_(::CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

std::string HeldFile::Read() const {
    if (!held() || ::SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return {};
    return ReadToEnd(file_.get());
}

TempFolder::TempFolder(std::string_view hint) {
    static std::atomic<int> counter{0};
    char base[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof base, base);
    std::string parent = LongPath(std::string(base, length));
    if (!parent.empty() && parent.back() == '\\') parent.pop_back();
    for (;;) {
        std::string path = parent + "\\zubw-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(counter++);
        if (!hint.empty()) path += "-" + std::string(hint);
        if (::CreateDirectoryA(path.c_str(), nullptr)) {
            path_ = LongPath(path);
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return;  // path_ stays empty: every use fails
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) RemoveTree(ToUnicode(path_));
}

std::string TempFolder::File(std::string_view name) const { return path_ + "\\" + std::string(name); }

}  // namespace zub::support
