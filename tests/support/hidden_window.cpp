#include "tests/support/hidden_window.h"

namespace zub::support {

UniqueWindow HiddenWindow(const std::string& title) {
    return UniqueWindow(::CreateWindowExA(0, "STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleA(nullptr), nullptr));
}

UniqueWindow HiddenWindow(const std::wstring& title) {
    return UniqueWindow(::CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr));
}

}  // namespace zub::support
