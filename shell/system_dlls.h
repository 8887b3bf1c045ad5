// System DLLs from the system folder only. The program is often started from a downloads
// folder that other files land in: it loads no DLL placed beside it, and neither does Windows on
// its behalf where the search can be restricted (8 on; Vista and 7 with KB2533623).
#pragma once

#include <windows.h>

#include "shell/handles.h"

namespace zub {

// Looks a function up in a system DLL the program has already loaded; null where this
// Windows lacks it. Every call newer than Windows 2000 is reached this way, never imported,
// so that the program loads on 2000; a test hands in a lookup that finds nothing.
using FunctionLookup = FARPROC (*)(const char* module, const char* name);
FARPROC LookUpSystemFunction(const char* module, const char* name);

// A function of the type `Function`, looked up; null where it is missing.
template <typename Function>
Function LookUp(FunctionLookup lookup, const char* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(lookup(module, name)));
}

// A function of the type `Function` in a DLL the program loaded itself; null where the DLL or
// the function is missing.
template <typename Function>
Function LookUpIn(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// Where DLLs named without a folder are looked for, from the best this Windows offers down.
enum class DllSearch {
    kSystemFolderOnly,       // Windows 8 on, and 7 and Vista with KB2533623
    kWithoutCurrentFolder,   // XP SP1 on: the program's folder is still searched
    kAsTheSystemHasIt,       // 2000 and XP: the protection is our imports being known DLLs
                             // and winmm and comctl32 loaded by their full path
};

// Restricts, for the whole process, where DLLs named without a folder are looked for:
// those the system loads on the program's behalf too. The first thing the program does.
DllSearch RestrictDllSearchToSystemFolder(FunctionLookup lookup = LookUpSystemFunction);

// Loads a DLL of the system folder by its full path, so that no file of that name beside
// the program is taken in its place; null when it cannot be loaded.
UniqueModule LoadSystemLibrary(const char* name);

// Loads the DLLs of the accessibility calls by their full path in the system folder (oleacc,
// with ole32 and oleaut32 for the objects it makes, and uiautomationcore where Windows has
// it), so that the calls are found through a FunctionLookup. None is ever freed: a client may
// still hold an object one of them made.
void LoadSystemAccessibilityLibraries();

}  // namespace zub
