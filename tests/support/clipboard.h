// The clipboard's text, read and set by a test as another program would.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/handles.h"
#include "tests/support/hidden_window.h"

namespace zub::support {

// The clipboard's CF_TEXT; nothing when it holds no text or cannot be opened (another
// program has it open).
std::optional<std::string> ClipboardText();
// Replaces the clipboard's contents with this text; false when any step of it failed.
bool SetClipboardText(std::string_view text);
// A number that changes whenever the clipboard's contents change, whoever changes them.
inline DWORD ClipboardChanges() { return ::GetClipboardSequenceNumber(); }

// The clipboard held open by the calling thread, with a hidden window of its own, as another
// program holding it would: nobody else can open it until this object goes.
class HeldClipboard {
public:
    HeldClipboard();
    bool held() const { return window_ && clipboard_; }

private:
    UniqueWindow window_;
    OpenedClipboard clipboard_;  // closed before the window goes
};

}  // namespace zub::support
