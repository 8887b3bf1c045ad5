// The system's colours changed for every program of the test's session, and put back.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace zub::support {

// A contrast theme's colours: the window and the button face drawn alike, in black, each with
// white text.
inline constexpr COLORREF kContrastBlack = RGB(0, 0, 0), kContrastWhite = RGB(255, 255, 255);

class SessionColors {
public:
    SessionColors(std::initializer_list<std::pair<int, COLORREF>> colors) {
        for (const auto& [index, color] : colors) {
            indices_.push_back(index);
            saved_.push_back(::GetSysColor(index));
            set_.push_back(color);
        }
        ::SetSysColors(static_cast<int>(indices_.size()), indices_.data(), set_.data());
    }
    ~SessionColors() { ::SetSysColors(static_cast<int>(indices_.size()), indices_.data(), saved_.data()); }
    SessionColors(const SessionColors&) = delete;
    SessionColors& operator=(const SessionColors&) = delete;

    // The window and the button face black, each with white text, as contrast themes draw them.
    static SessionColors Contrast() {
        return {{COLOR_WINDOW, kContrastBlack},
                {COLOR_BTNFACE, kContrastBlack},
                {COLOR_WINDOWTEXT, kContrastWhite},
                {COLOR_BTNTEXT, kContrastWhite}};
    }

private:
    std::vector<int> indices_;
    std::vector<COLORREF> saved_, set_;
};

}  // namespace zub::support
