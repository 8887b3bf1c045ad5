#include "shell/clipboard.h"

#include <cstring>

#include "shell/handles.h"

namespace zub {
namespace {

// The clipboard, open for the life of the object.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : open_(::OpenClipboard(owner) != FALSE) {}
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    ~OpenedClipboard() {
        if (open_) ::CloseClipboard();
    }
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// A global memory block, locked for the life of the object.
class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL block) : block_(block), data_(::GlobalLock(block)) {}
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    ~LockedGlobal() {
        if (data_) ::GlobalUnlock(block_);
    }
    void* data() const { return data_; }

private:
    HGLOBAL block_;
    void* data_;
};

}  // namespace

bool PutTextOnClipboard(HWND owner, std::string_view text) {
    const OpenedClipboard clipboard(owner);
    if (!clipboard) return false;  // emptying would fail too: the clipboard keeps what it held
    UniqueGlobal block(::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1));
    if (!block) return false;
    {
        const LockedGlobal locked(block.get());
        if (!locked.data()) return false;
        std::memcpy(locked.data(), text.data(), text.size());
        static_cast<char*>(locked.data())[text.size()] = '\0';
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_TEXT, block.get())) return false;
    block.release();  // the clipboard owns it now
    return true;
}

}  // namespace zub
