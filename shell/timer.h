// A timer that ticks as WM_TIMER messages to a hidden window of its own.
#pragma once

#include <functional>

#include "shell/window.h"

namespace zub {

class Timer final : public Window {
public:
    Timer(ErrorReporter& errors, UINT interval) : Window(errors), interval_(interval) {}
    ~Timer() override { Destroy(); }

    // Makes the timer's window and starts ticking at once.
    void Start(std::function<void()> on_timer);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    UINT interval_;
    std::function<void()> on_timer_;
};

}  // namespace zub
