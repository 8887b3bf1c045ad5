#include "shell/system_dlls.h"

#include <initializer_list>

namespace zub {
namespace {

// Not in headers that stop at Windows 2000.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

}  // namespace

FARPROC LookUpSystemFunction(const char* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleA(module);
    return loaded ? ::GetProcAddress(loaded, name) : nullptr;
}

DllSearch RestrictDllSearchToSystemFolder(FunctionLookup lookup) {
    // Windows looks for a DLL that is not a known DLL in the program's folder first: search
    // the system folder only (Windows 8 on; 7 and Vista with KB2533623).
    const auto set_default_directories =
        LookUp<BOOL(WINAPI*)(DWORD)>(lookup, "kernel32.dll", "SetDefaultDllDirectories");
    if (set_default_directories && set_default_directories(kLoadLibrarySearchSystem32))
        return DllSearch::kSystemFolderOnly;
    // Otherwise Windows also searches the current folder; an empty DLL directory takes it out
    // of the search (XP SP1 on).
    const auto set_dll_directory = LookUp<BOOL(WINAPI*)(LPCSTR)>(lookup, "kernel32.dll", "SetDllDirectoryA");
    if (set_dll_directory && set_dll_directory("")) return DllSearch::kWithoutCurrentFolder;
    return DllSearch::kAsTheSystemHasIt;
}

UniqueModule LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return UniqueModule();
    lstrcatA(path, "\\");
    lstrcatA(path, name);
    return UniqueModule(::LoadLibraryA(path));
}

void LoadSystemAccessibilityLibraries() {
    // oleacc and uiautomationcore are not known DLLs: Windows would take either beside the program.
    for (const char* name : {"ole32.dll", "oleaut32.dll", "oleacc.dll", "uiautomationcore.dll"})
        LoadSystemLibrary(name).release();
}

}  // namespace zub
