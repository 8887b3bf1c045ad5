#include "shell/clipboard.h"

#include <cstring>

#include "shell/handles.h"

namespace zub {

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
