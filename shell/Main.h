// The main form: a small sizeable tool window whose whole client area is the reading.
#pragma once

#include "core/platform.h"
#include "core/stopwatch.h"
#include "shell/clipboard.h"
#include "shell/hint.h"
#include "shell/panel.h"
#include "shell/popup_menu.h"
#include "shell/screen_scale.h"
#include "shell/system_dlls.h"
#include "shell/timer.h"
#include "shell/window.h"

namespace zub {

class TZUBWMain final : public Window {
public:
    // Loads the form (window, panel, timer), then runs FormCreate; an error of any kind that
    // leaves FormCreate is shown in the error box and the form goes on. Calls of Windows
    // newer than 2000 are found through `lookup`.
    TZUBWMain(Application& application, Platform& platform, FunctionLookup lookup = LookUpSystemFunction);
    // Closing runs FormDestroy while the form is still whole.
    ~TZUBWMain() override { Destroy(); }

    Panel& Panel1() { return panel1_; }
    const Timer& Timer1() const { return timer1_; }
    const PopupMenu& PopupMenu1() const { return popup_menu1_; }

    // The watch logic's state, reached through the form.
    double StartTime() const { return watch_.StartTime(); }
    const WatchList& watch_list() const { return watch_.watch_list(); }
    bool IsWatchedWindowOpen() const { return watch_.IsWatchedWindowOpen(); }
    // The DPI the form is laid out at.
    UINT dpi() const { return dpi_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void FormCreate();
    void Timer1Timer();
    void Panel1Resize();
    void FormDestroy();
    void Copy1Click();
    // The form's own keys. It never takes a key from the default handling that follows, so
    // the key comes by value.
    void FormKeyDown(WORD key, WORD shift);

    void LoadForm();
    void KeepAtTheCorner();
    bool StandsWhereItWasPut() const;
    POINT TopLeft() const;
    void MoveToTheCorner();
    void SetOuterSize(SIZE size);
    void SetClientSize(SIZE client);
    void CorrectTheFrameFor(SIZE client);
    SIZE FrameSize() const;
    LRESULT OnGetDpiScaledSize(UINT dpi, SIZE& size) const;
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void OnGetMinMaxInfo(MINMAXINFO& limits) const;
    void OnWindowPosChanged();
    void NoteTheClient();
    void OnNewFrame();
    void FitTheNewFrame();
    void OnSettingChange(UINT action);
    void OnSize();
    void OnKeyDown(WORD key);
    void OnRightButtonUp(LPARAM client_point);
    void PopupAtClientOrigin();

    Application& application_;
    ScreenScale scale_;
    UINT dpi_ = kDesignDpi;
    // Explorer's word to every top-level window that its taskbar is there again.
    const UINT taskbar_created_;
    // Shown, neither minimised nor maximised, at the last change of the window's place.
    bool in_sight_ = false;
    // The window's top-left corner where the program last put it: while the form stands
    // there, the user has not moved it.
    POINT placed_{};
    // The outer size at the last change of it, and the client the form keeps through a new frame.
    SIZE outer_size_{}, kept_client_{};
    // A new frame drawn while maximised or minimised, not yet fitted.
    bool frame_to_fit_ = false;
    Panel panel1_;
    Timer timer1_;
    PopupMenu popup_menu1_;
    Hint hint_;
    ClipboardWriter clipboard_;
    Stopwatch watch_;
};

// The one form of the program.
extern TZUBWMain* ZUBWMain;

}  // namespace zub
