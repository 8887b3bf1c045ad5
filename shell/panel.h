// The reading panel: a child window that shows its caption flush right, centred on the
// height of the letter W, on a symbolic system colour inside a one-pixel lowered bevel.
// Its window text is the caption, so any process can read it with WM_GETTEXT; text set
// from outside is refused. Its object for a screen reader, and the form's, tell the reading
// in words (accessible_reading.h).
#pragma once

#include <functional>
#include <string>

#include "core/stopwatch.h"
#include "shell/accessible_reading.h"
#include "shell/handles.h"
#include "shell/system_dlls.h"
#include "shell/window.h"

namespace zub {

// The RGB value of a colour: a system colour index when the high bit is set.
COLORREF ResolveColor(Color color);

class Panel final : public Window, public ReadingPanel {
public:
    Panel(ErrorReporter& errors, std::string_view caption, FunctionLookup lookup = LookUpSystemFunction);
    ~Panel() override { Destroy(); }
    void CreateIn(HWND parent, RECT bounds, int font_height);

    Color color() const override { return color_; }
    void set_color(Color color) override;
    std::string_view caption() const override { return caption_; }
    void set_caption(std::string_view caption) override;
    void set_font_color(Color color) override;

    // The font's height in the platform's convention: negative is the character height.
    int font_height() const { return font_height_; }
    HFONT font() const { return font_.get(); }
    void set_font_height(int height);
    int height() const;

    // Draws the whole panel; also used to render it into memory.
    void PaintContent(HDC dc) const;
    // Draws it again soon: for a change of the system's colours or settings.
    void Invalidate() const;

    // WM_GETOBJECT sent to the form, whose client is the reading too: the reading's object,
    // or 0 for the default handling.
    LRESULT AnswerGetObject(HWND form, WPARAM wparam, LPARAM lparam) { return accessible_.Answer(form, wparam, lparam); }
    // The form begins to close: the objects are gone, and WM_GETOBJECT gets the default handling.
    void DisconnectObjects() { accessible_.Disconnect(); }

    // Runs after every change of the panel window's position, size, stacking or visibility.
    std::function<void()> on_resize;
    // Runs after every change of what it shows but its marker: the whole seconds of its
    // caption, or its colours. The marker alone, twice a second, calls for no new picture of it.
    std::function<void()> on_change;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void OnPaint();
    void Changed(bool seen_beyond_the_marker = true) const;

    std::string caption_;
    bool setting_text_ = false;  // while set_caption hands the caption to the window
    Color color_ = clBtnFace;
    Color font_color_ = clWindowText;
    int font_height_ = 0;
    UniqueFont font_;
    // Told by the colour, which is the watch state: watching turns it to counting, and the
    // return to idle from watching ends the measurement.
    ReadingState state_ = ReadingState::kWaiting;
    AccessibleReading accessible_;
};

}  // namespace zub
