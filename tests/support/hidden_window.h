// A window for a test to search for or to hand to the system, destroyed with its owner
// however the test ends.
#pragma once

#include <windows.h>

#include <string>

#include "shell/handles.h"

namespace zub::support {

using UniqueWindow = UniqueHandle<HWND, ::DestroyWindow>;

// A hidden top-level window with this title, as a program being watched shows one; it
// belongs to the calling thread, which destroys it. Null when it could not be made.
UniqueWindow HiddenWindow(const std::string& title = "");
// The same with a title in any script: a Unicode window.
UniqueWindow HiddenWindow(const std::wstring& title);

}  // namespace zub::support
