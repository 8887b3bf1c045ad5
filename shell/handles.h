// Owning wrappers for Win32 handles: each is the handle type with the call that frees it.
#pragma once

#include <windows.h>

namespace zub {

template <typename Handle, auto Close, Handle Invalid = Handle{}>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid; }
    Handle release() {
        Handle handle = handle_;
        handle_ = Invalid;
        return handle;
    }
    void reset(Handle handle = Invalid) {
        if (handle_ != Invalid) Close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Invalid;
};

inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }
inline void FreeGlobal(HGLOBAL memory) { ::GlobalFree(memory); }
inline void DestroyMenuHandle(HMENU menu) { ::DestroyMenu(menu); }
inline void FreeLibraryHandle(HMODULE module) { ::FreeLibrary(module); }

// A file handle: INVALID_HANDLE_VALUE is not a constant expression, so it gets its own class.
class UniqueFile {
public:
    explicit UniqueFile(HANDLE handle) : handle_(handle) {}
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    ~UniqueFile() {
        if (*this) ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
    HANDLE handle_;
};

using UniqueFont = UniqueHandle<HFONT, DeleteGdiObject>;
using UniqueGlobal = UniqueHandle<HGLOBAL, FreeGlobal>;
using UniqueMenu = UniqueHandle<HMENU, DestroyMenuHandle>;
using UniqueModule = UniqueHandle<HMODULE, FreeLibraryHandle>;

// A DLL of the system folder, loaded by its full path so that no file of that name
// beside the program is taken in its place.
inline UniqueModule LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 1 + lstrlenA(name) >= MAX_PATH) return UniqueModule();
    lstrcatA(path, "\\");
    lstrcatA(path, name);
    return UniqueModule(::LoadLibraryA(path));
}

}  // namespace zub
