#include "shell/win32_platform.h"

#include <windows.h>

#include <limits>

#include "core/ansi_text.h"
#include "shell/handles.h"
#include "shell/wide_text.h"

namespace zub {
namespace {

// A module file name, grown until it fits: a path longer than the classic 260 characters
// must not be cut short.
template <typename Char, typename GetName>
std::basic_string<Char> ModuleFileName(GetName get_name) {
    std::basic_string<Char> path(MAX_PATH + 1, Char{});
    for (;;) {
        const DWORD length = get_name(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// True when the ANSI path converts back to exactly the Unicode one. Where it does not, the
// code page could not name a folder or the file (Windows best-fits "Résumé" to "Resume" and
// makes Hangul '?'), and the ANSI path leads somewhere else or nowhere.
bool AnsiNamesTheFile(const std::string& ansi, const std::wstring& unicode) {
    return WideFromAnsi(ansi) == unicode;
}

// The sibling-name rule on a Unicode path: UTF-16 has no trail bytes to mind.
std::wstring UnicodeSiblingName(const std::wstring& path, const wchar_t* extension) {
    const std::size_t delimiter = path.find_last_of(L".\\:");
    std::wstring name =
        delimiter != std::wstring::npos && path[delimiter] == L'.' ? path.substr(0, delimiter) : path;
    return name + extension;
}

// The file calls by either kind of name, for SiblingPath::ByName.
HANDLE Open(const char* name, DWORD access, DWORD sharing, DWORD creation) {
    return ::CreateFileA(name, access, sharing, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE Open(const wchar_t* name, DWORD access, DWORD sharing, DWORD creation) {
    return ::CreateFileW(name, access, sharing, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}
void Delete(const char* name) { ::DeleteFileA(name); }
void Delete(const wchar_t* name) { ::DeleteFileW(name); }

// Read beside whoever else has the list open and shares it: a sync client uploading it, an
// editor that keeps it open. A holder that shares nothing, or that locks a range of it
// (LockFileEx), has it for a moment, as a busy clipboard is held: the read is tried again
// for up to a second before the list counts as one that cannot be read.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRetryIntervalMs = 50;
constexpr DWORD kLongestWaitMs = 1000;

// How one try at a file went: whether another program holds the file for the moment.
enum class Attempt { kDone, kHeld, kFailed };

// The file is held by another program: opened sharing nothing (the open fails), or a range
// of it locked (a read that overlaps the range fails, as ReadFile's page says).
Attempt FailedAttempt(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Attempt::kHeld : Attempt::kFailed;
}

// Tries again while the file is held, every 50 ms for up to a second; true once it is done.
template <typename Try>
bool TryWhileHeld(Try attempt) {
    const DWORD since = ::GetTickCount();
    for (;;) {
        const Attempt outcome = attempt();
        // The difference of two tick counts is exact across the count's wrap.
        if (outcome != Attempt::kHeld || ::GetTickCount() - since >= kLongestWaitMs) return outcome == Attempt::kDone;
        ::Sleep(kRetryIntervalMs);  // at start, before the form is shown: nothing waits on it
    }
}

}  // namespace

Win32Platform::ExecutablePaths Win32Platform::ExecutablePath() {
    return {ModuleFileName<char>(::GetModuleFileNameA), ModuleFileName<wchar_t>(::GetModuleFileNameW)};
}

const Win32Platform::SiblingPath& Win32Platform::PathOf(SiblingFile file) {
    if (!paths_) {
        const ExecutablePaths executable = ExecutablePath();
        const bool by_unicode = !AnsiNamesTheFile(executable.ansi, executable.unicode);
        const auto is_lead_byte = [](unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; };
        const auto sibling = [&](const char* extension, const wchar_t* unicode_extension) {
            return SiblingPath{SiblingFileName(executable.ansi, extension, is_lead_byte),
                               UnicodeSiblingName(executable.unicode, unicode_extension), by_unicode};
        };
        paths_ = {sibling(".zub", L".zub"), sibling(".wav", L".wav")};
    }
    return (*paths_)[file == SiblingFile::WatchList ? 0 : 1];
}

std::string Win32Platform::FileName(SiblingFile file) { return PathOf(file).ansi; }

std::u16string Win32Platform::UnicodeFileName(SiblingFile file) {
    const std::wstring& name = PathOf(file).unicode;
    return {name.begin(), name.end()};
}

bool Win32Platform::ReadExistingFile(SiblingFile file, FileBytes& bytes) {
    // Opened again at each try: a holder that lets go may have changed the file's size.
    return TryWhileHeld([&] {
        const UniqueFile handle(
            PathOf(file).ByName([](auto name) { return Open(name, GENERIC_READ, kShareAll, OPEN_EXISTING); }));
        if (!handle) return FailedAttempt(::GetLastError());
        // Under 2 GiB: no larger block fits a 32-bit process's address space, and then one
        // ReadFile, whose count is a DWORD, reads the file whole.
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle.get(), &size) || size.QuadPart > std::numeric_limits<DWORD>::max() / 2)
            return Attempt::kFailed;
        char* const block = bytes.Allocate(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (bytes.size() > 0 && !ReadOpenFile(handle.get(), block, static_cast<DWORD>(bytes.size()), read)) {
            const DWORD error = ::GetLastError();
            bytes.Shrink(0);  // a list that was not read is no empty list
            return FailedAttempt(error);
        }
        bytes.Shrink(read);  // only what was actually read counts
        return Attempt::kDone;
    });
}

bool Win32Platform::ReadOpenFile(HANDLE file, char* block, DWORD size, DWORD& read) {
    return ::ReadFile(file, block, size, &read, nullptr) != FALSE;
}

WriteOutcome Win32Platform::CreateNewFile(SiblingFile file, std::string_view bytes) {
    const UniqueFile handle(PathOf(file).ByName([](auto name) { return Open(name, GENERIC_WRITE, 0, CREATE_NEW); }));
    if (!handle) return WriteOutcome::NotCreated;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size() ? WriteOutcome::Written : WriteOutcome::ShortWrite;
}

void Win32Platform::RemoveFile(SiblingFile file) {
    PathOf(file).ByName([](auto name) { Delete(name); });
}

bool Win32Platform::TopLevelWindowExists(const char* title) { return ::FindWindowA(nullptr, title) != nullptr; }

bool Win32Platform::TopLevelWindowExists(const char16_t* title) {
    return ::FindWindowW(nullptr, Wide(title)) != nullptr;
}

TimeOfDay Win32Platform::LocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// GetTickCount64 would need Vista or later; the 32-bit count's difference is exact across
// its wrap for any measurement shorter than 49.7 days.
std::uint32_t Win32Platform::TickCount() { return ::GetTickCount(); }

void Win32Platform::PlaySoundFile(SiblingFile file) {
    PathOf(file).ByName([this](auto name) { sound_.Play(name); });
}

// Queued, not waited for: MessageBeep returns once the sound is on its way.
void Win32Platform::SoundErrorBeep() { ::MessageBeep(MB_ICONHAND); }

// The caption alone: the form, a tool window, has no taskbar button. Three flashes at the
// caret's blink rate (a timeout of 0), which the system times while the program goes on.
void Win32Platform::FlashCaption(WindowHandle window) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = static_cast<HWND>(window);
    flash.dwFlags = FLASHW_CAPTION;
    flash.uCount = 3;
    flash.dwTimeout = 0;
    ::FlashWindowEx(&flash);
}

}  // namespace zub
