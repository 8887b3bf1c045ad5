#include "shell/panel.h"

#include "core/texts.h"
#include "shell/wide_text.h"

namespace zub {

COLORREF ResolveColor(Color color) {
    return (color & 0x80000000u) ? ::GetSysColor(static_cast<int>(color & 0xFF)) : static_cast<COLORREF>(color);
}

namespace {

// True where the system draws the watching colour (clWindow) like the idle one (clBtnFace), as
// contrast themes do, or where it says a contrast theme is on.
bool WatchingLooksIdle() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return true;
    return ::GetSysColor(COLOR_WINDOW) == ::GetSysColor(COLOR_BTNFACE);
}

struct PanelInk {
    COLORREF background, text;
};

// What the panel is drawn in for its colour and font colour. The colours held stay as they
// are; only where watching would look idle is each state drawn in a pair of the system's
// colours: watching in the highlight's, idle (the frozen reading too) in the button's.
PanelInk DrawnColors(Color color, Color font_color, bool watching_looks_idle) {
    // The state is told by a pair of the system's colours, never by one of our own, so that
    // the theme's contrast holds: each pair's ink is made to be read on its own background.
    // The window's text is not made to be read on the button face: set alike, the reading vanishes.
    if (watching_looks_idle && color == clWindow)
        return {::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT)};
    if (watching_looks_idle && color == clBtnFace)
        return {::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNTEXT)};
    return {ResolveColor(color), ResolveColor(font_color)};
}

}  // namespace

Panel::Panel(ErrorReporter& errors, std::string_view caption, FunctionLookup lookup)
    : Window(errors), caption_(caption), accessible_(lookup, [this] { return ReadingInWords(caption_, state_); }) {}

void Panel::CreateIn(HWND parent, RECT bounds, int font_height) {
    set_font_height(font_height);
    // The form keeps the keyboard focus: its client is the reading a screen reader speaks.
    accessible_.set_announced_window(parent);
    Create(L"ZUBWPanel", 0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WideFromAnsi(caption_).c_str(), bounds, parent,
           CS_HREDRAW | CS_VREDRAW);
}

void Panel::Invalidate() const {
    // Never before the window exists: a null window would mean the whole desktop.
    if (handle()) ::InvalidateRect(handle(), nullptr, FALSE);
}

void Panel::Changed(bool seen_beyond_the_marker) const {
    Invalidate();
    if (seen_beyond_the_marker && on_change) on_change();
}

void Panel::set_color(Color color) {
    if (color == color_) return;
    const bool ended = color_ == clWindow && color == clBtnFace;
    color_ = color;
    Changed();
    if (color == clWindow) state_ = ReadingState::kCounting;
    if (!ended) return;
    // Said once, here only: the ticks between change the name and raise nothing. The state
    // comes first, so that the name tells the end when the event is raised; the seconds are
    // those of the reading about to be frozen, which changes only its marker.
    state_ = ReadingState::kEnded;
    accessible_.AnnounceEnd(EndInWords(caption_));
}

void Panel::set_caption(std::string_view caption) {
    if (caption == caption_) return;
    const bool seconds_changed = WholeSecondsOf(caption) != WholeSecondsOf(caption_);
    caption_.assign(caption);
    setting_text_ = true;
    ::SetWindowTextA(handle(), caption_.c_str());
    setting_text_ = false;
    Changed(seconds_changed);
}

void Panel::set_font_color(Color color) {
    if (color == font_color_) return;
    font_color_ = color;
    Changed();
}

void Panel::set_font_height(int height) {
    if (height == font_height_ && font_) return;
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfCharSet = SHIFTJIS_CHARSET;
    // Outlines only: where the Japanese font is missing, the mapper could otherwise take a
    // bitmap font, which cannot be drawn as high as the panel.
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    // By its Japanese name in UTF-16, which names the font on a system of any code page.
    Wide(texts::kReadingFontNameUtf16).copy(font.lfFaceName, LF_FACESIZE - 1);
    font_.reset(::CreateFontIndirectW(&font));
    font_height_ = height;
    Invalidate();
}

int Panel::height() const {
    RECT client{};
    ::GetClientRect(handle(), &client);
    return client.bottom - client.top;
}

void Panel::PaintContent(HDC dc) const {
    RECT inner{};
    ::GetClientRect(handle(), &inner);
    ::DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);

    const SelectedObject font(dc, font_.get());
    SIZE letter_w{}, text{};
    ::GetTextExtentPoint32A(dc, "W", 1, &letter_w);
    ::GetTextExtentPoint32A(dc, caption_.data(), static_cast<int>(caption_.size()), &text);
    const PanelInk ink = DrawnColors(color_, font_color_, WatchingLooksIdle());
    ::SetTextColor(dc, ink.text);
    ::SetBkColor(dc, ink.background);
    // One opaque draw fills the background and the text together: no flicker.
    const int x = inner.right - text.cx;
    const int y = inner.top + (inner.bottom - inner.top - letter_w.cy) / 2;
    ::ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &inner, caption_.data(), static_cast<UINT>(caption_.size()),
                  nullptr);
}

LRESULT Panel::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_ERASEBKGND: return 1;  // painting covers every pixel
    case WM_PAINT: OnPaint(); return 0;
    case WM_PRINTCLIENT: PaintContent(reinterpret_cast<HDC>(wparam)); return 0;
    case WM_NCHITTEST: return HTTRANSPARENT;  // mouse input belongs to the form
    case WM_SETTEXT:
        if (!setting_text_) return FALSE;  // the text is the reading: nobody else sets it
        break;
    case WM_WINDOWPOSCHANGED:
        if (on_resize) on_resize();
        break;
    case WM_GETOBJECT:
        if (const LRESULT object = accessible_.Answer(handle(), wparam, lparam)) return object;
        break;
    case WM_DESTROY: accessible_.Disconnect(); break;
    }
    return Window::HandleMessage(message, wparam, lparam);
}

void Panel::OnPaint() {
    const PaintDC dc(handle());
    PaintContent(dc.get());
}

}  // namespace zub
