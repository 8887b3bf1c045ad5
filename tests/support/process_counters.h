// What a process holds, counted from the outside, for tests that look for leaks. Wine answers
// GetGuiResources and GetProcessHandleCount with 0, so these read the system's own tables.
#pragma once

#include <windows.h>

namespace zub::support {

// GDI objects of the process: the live entries of its shared GDI handle table.
int GdiObjectCount(HANDLE process);
// Kernel handles the process holds.
int KernelHandleCount(DWORD process_id);
// Windows the process owns, top-level and child.
int WindowCount(DWORD process_id);

}  // namespace zub::support
