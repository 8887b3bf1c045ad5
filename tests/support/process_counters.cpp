#include "process_counters.h"

#include <winternl.h>

#include <vector>

namespace zub::support {
namespace {

// One entry of the GDI handle table (the 64-bit layout).
struct GdiHandleEntry {
    ULONGLONG object;
    USHORT process_id;
    USHORT count;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    ULONGLONG user;
};
static_assert(sizeof(GdiHandleEntry) == 24, "the 64-bit table layout");
constexpr SIZE_T kGdiTableEntries = 0x10000;
// PEB.GdiSharedHandleTable; Wine's table has the 64-bit entry layout in 32-bit processes too.
constexpr SIZE_T kPebGdiTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;

using QuerySystemInformation = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryProcessInformation = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template <typename Function>
Function NtFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), name)));
}

}  // namespace

int GdiObjectCount(HANDLE process) {
    const auto query = NtFunction<QueryProcessInformation>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (query(process, 0 /* ProcessBasicInformation */, &basic, sizeof basic, nullptr) != 0) return -1;
    PVOID table = nullptr;
    if (!::ReadProcessMemory(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + kPebGdiTableOffset,
                             &table, sizeof table, nullptr) || !table)
        return -1;
    std::vector<GdiHandleEntry> entries(kGdiTableEntries);
    if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(),
                             entries.size() * sizeof(GdiHandleEntry), nullptr))
        return -1;
    const auto id = static_cast<USHORT>(::GetProcessId(process));
    int count = 0;
    for (const auto& entry : entries)  // Wine keeps one table per process and leaves the owner 0
        count += entry.type != 0 && (entry.process_id == id || entry.process_id == 0);
    return count;
}

int KernelHandleCount(DWORD process_id) {
    struct HandleEntry {
        USHORT process_id, back_trace_index;
        UCHAR object_type, flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    const auto query = NtFunction<QuerySystemInformation>("NtQuerySystemInformation");
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    NTSTATUS status;
    while ((status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == static_cast<NTSTATUS>(0xC0000004L) /* STATUS_INFO_LENGTH_MISMATCH */)
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    const ULONG entries = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* handles = reinterpret_cast<const HandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
    int count = 0;
    for (ULONG i = 0; i < entries; ++i) count += handles[i].process_id == static_cast<USHORT>(process_id);
    return count;
}

int WindowCount(DWORD process_id) {
    struct Search {
        DWORD process_id;
        int count;
    } search{process_id, 0};
    ::EnumWindows(
        [](HWND window, LPARAM context) CALLBACK -> BOOL {
            auto* found = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner != found->process_id) return TRUE;
            ++found->count;
            ::EnumChildWindows(
                window,
                [](HWND, LPARAM inner) CALLBACK -> BOOL {
                    ++reinterpret_cast<Search*>(inner)->count;
                    return TRUE;
                },
                context);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

}  // namespace zub::support
