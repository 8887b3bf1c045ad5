// The form's hint: a tooltip over the whole window while the program is active. The tooltip
// and the common controls behind it are made the first time the pointer moves over the
// window, so a program nobody points at never loads them.
#pragma once

#include <windows.h>

#include <string>

#include "shell/handles.h"

namespace zub {

class Hint {
public:
    Hint() = default;
    Hint(const Hint&) = delete;
    Hint& operator=(const Hint&) = delete;
    ~Hint();

    void set_text(std::wstring text) { text_ = std::move(text); }
    // The tip's font, made for the form's scale; null (Windows cannot make one for a scale)
    // changes nothing, and a tooltip given none keeps its own, of the system's scale.
    void set_font(UniqueFont font);
    // Called for every WM_MOUSEMOVE of `window`.
    void OnMouseMove(HWND window, WPARAM wparam, LPARAM lparam);

private:
    bool CreateTooltip(HWND window);
    void ApplyFont() const;

    std::wstring text_;
    UniqueModule common_controls_;
    UniqueFont font_;  // freed only after the tooltip has another, or is gone
    // Owned by the window and destroyed with it, which the form's destructor does before its
    // members go, so before common_controls_ is freed. ~Hint destroys it only if it is still there.
    HWND tooltip_ = nullptr;
};

}  // namespace zub
