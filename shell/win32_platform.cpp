#include "shell/win32_platform.h"

#include <windows.h>

#include <limits>

#include "shell/handles.h"

namespace zub {

std::string Win32Platform::ExecutablePath() {
    // A path longer than the classic 260 bytes must not be cut short: grow until it fits.
    std::string path(MAX_PATH + 1, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool Win32Platform::IsLeadByte(unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; }

std::optional<std::string> Win32Platform::ReadExistingFile(const std::string& path) {
    const UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > std::numeric_limits<DWORD>::max() / 2)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        read = 0;
    bytes.resize(read);  // only what was actually read counts
    return bytes;
}

WriteOutcome Win32Platform::CreateNewFile(const std::string& path, std::string_view bytes) {
    const UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return WriteOutcome::NotCreated;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return ok && written == bytes.size() ? WriteOutcome::Written : WriteOutcome::ShortWrite;
}

void Win32Platform::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

bool Win32Platform::TopLevelWindowExists(const std::string& title) {
    return ::FindWindowA(nullptr, title.c_str()) != nullptr;
}

TimeOfDay Win32Platform::LocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// GetTickCount64 would need Vista or later; the 32-bit count's difference is exact across
// its wrap for any measurement shorter than 49.7 days.
std::uint32_t Win32Platform::TickCount() { return ::GetTickCount(); }

void Win32Platform::PlaySoundFile(const std::string& path) { sound_.Play(path.c_str()); }

}  // namespace zub
