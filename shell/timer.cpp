#include "shell/timer.h"

namespace zub {
namespace {

constexpr UINT_PTR kTimerId = 1;

}  // namespace

void Timer::Start(std::function<void()> on_timer) {
    on_timer_ = std::move(on_timer);
    CreateHidden(L"ZUBWTimer");
    ::SetTimer(handle(), kTimerId, interval_, nullptr);
}

LRESULT Timer::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kTimerId) {
        if (on_timer_) on_timer_();
        return 0;
    }
    return Window::HandleMessage(message, wparam, lparam);
}

}  // namespace zub
