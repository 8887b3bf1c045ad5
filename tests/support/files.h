// Files and folders for tests that run under Windows: whole-file reads and writes, a file
// held open as another program would hold it, and a temporary folder of a test's own.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "shell/handles.h"

namespace zub::support {

// A file's bytes, or nothing when it cannot be opened for reading.
std::optional<std::string> ReadFileBytes(const std::string& path);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::string& path, std::string_view bytes);
bool WriteFileBytes(const std::wstring& path, std::string_view bytes);

// A path in the ANSI code page in Unicode; and a Unicode path as the ANSI code page shows
// it, as the system's own A functions give it (best fit: "Résumé" becomes "Resume", Hangul '?').
std::wstring ToUnicode(std::string_view ansi);
std::string ToAnsi(std::wstring_view unicode);
// The encodings Notepad saves a text in (Windows 10 1903 on), and a watch list of these
// titles saved in one: each line ended by CR LF.
enum class SavedAs { kUtf8, kUtf8WithMark, kUtf16Le, kUtf16Be };
std::string TextFileOf(std::initializer_list<std::wstring_view> lines, SavedAs encoding);

// The file's last write time (100 ns units), or nothing when it has no such file.
std::optional<ULONGLONG> LastWriteTime(const std::string& path);

// A file held open as another program that has it open would hold it: with no sharing by
// default, so that nobody else can open it, for reading or writing, until this object goes
// or lets go; or with the access and sharing of a reader or a writer that shares it.
class HeldFile {
public:
    explicit HeldFile(const std::string& path, DWORD access = GENERIC_READ, DWORD sharing = 0);
    bool held() const { return static_cast<bool>(file_); }
    // The file's bytes, read through this handle.
    std::string Read() const;
    void LetGo() { file_.reset(); }

private:
    UniqueFile file_;
};

// A folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
public:
    // `hint` becomes part of the folder's name (ANSI bytes: Japanese names are welcome).
    explicit TempFolder(std::string_view hint = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full long path, without a closing '\'.
    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace zub::support
