// The program and the taskbar, where Windows does what Wine never shows: the start-up box that
// must be found, Explorer's word let in to an elevated program, and the pictures of the
// program's taskbar button. The lookup hands out fakes that record the calls; every other call
// is the real one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "shell/taskbar.h"
#include "tests/support/hidden_window.h"

namespace zub::test {
namespace {

// What the Windows under test has, and what the program asked of it.
struct Calls {
    bool filter_for_window = false, filter_for_process = false;  // 7 on; Vista
    bool set_attribute = false, thumbnail = false, live_preview = false;

    struct Filter {
        HWND window;
        UINT message;
        DWORD action;
    };
    std::vector<Filter> window_filters, process_filters;
    struct Box {
        HWND owner;
        UINT flags;
        bool owner_visible;
    };
    std::vector<Box> boxes;
    struct Attribute {
        HWND window;
        DWORD attribute;
        BOOL value;
    };
    std::vector<Attribute> attributes;
    struct Sent {
        HWND window;
        LONG width, height;
        WORD bits;
        std::vector<DWORD> pixels;
        POINT offset;
    };
    std::vector<Sent> thumbnails, live_previews;
    std::vector<HWND> invalidated;
};
Calls calls;

BOOL WINAPI FakeFilterForWindow(HWND window, UINT message, DWORD action, void*) {
    calls.window_filters.push_back({window, message, action});
    return TRUE;
}

BOOL WINAPI FakeFilterForProcess(UINT message, DWORD action) {
    calls.process_filters.push_back({nullptr, message, action});
    return TRUE;
}

int WINAPI FakeMessageBox(HWND owner, LPCWSTR, LPCWSTR, UINT flags) {
    calls.boxes.push_back({owner, flags, ::IsWindowVisible(owner) != FALSE});
    return IDOK;
}

HRESULT WINAPI FakeSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    if (size != sizeof(BOOL)) return E_INVALIDARG;
    calls.attributes.push_back({window, attribute, *static_cast<const BOOL*>(value)});
    return S_OK;
}

Calls::Sent Read(HWND window, HBITMAP bitmap, POINT offset) {
    DIBSECTION dib{};
    Calls::Sent sent{window, 0, 0, 0, {}, offset};
    if (::GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib) return sent;
    sent.width = dib.dsBm.bmWidth;
    sent.height = dib.dsBm.bmHeight;
    sent.bits = dib.dsBm.bmBitsPixel;
    const auto* pixels = static_cast<const DWORD*>(dib.dsBm.bmBits);
    if (pixels && sent.bits == 32) sent.pixels.assign(pixels, pixels + sent.width * sent.height);
    return sent;
}

HRESULT WINAPI FakeSetIconicThumbnail(HWND window, HBITMAP bitmap, DWORD) {
    calls.thumbnails.push_back(Read(window, bitmap, {}));
    return S_OK;
}

HRESULT WINAPI FakeSetIconicLivePreviewBitmap(HWND window, HBITMAP bitmap, POINT* offset, DWORD) {
    calls.live_previews.push_back(Read(window, bitmap, offset ? *offset : POINT{-1, -1}));
    return S_OK;
}

HRESULT WINAPI FakeInvalidateIconicBitmaps(HWND window) {
    calls.invalidated.push_back(window);
    return S_OK;
}

FARPROC LookUpRecorded(const char* module, const char* name) {
    const auto is = [&](const char* m, const char* n) { return !lstrcmpiA(module, m) && !std::strcmp(name, n); };
    if (is("user32.dll", "MessageBoxW")) return AsFarProc(FakeMessageBox);
    if (is("user32.dll", "ChangeWindowMessageFilterEx"))
        return calls.filter_for_window ? AsFarProc(FakeFilterForWindow) : nullptr;
    if (is("user32.dll", "ChangeWindowMessageFilter"))
        return calls.filter_for_process ? AsFarProc(FakeFilterForProcess) : nullptr;
    if (is("dwmapi.dll", "DwmSetWindowAttribute"))
        return calls.set_attribute ? AsFarProc(FakeSetWindowAttribute) : nullptr;
    if (is("dwmapi.dll", "DwmSetIconicThumbnail"))
        return calls.thumbnail ? AsFarProc(FakeSetIconicThumbnail) : nullptr;
    if (is("dwmapi.dll", "DwmSetIconicLivePreviewBitmap"))
        return calls.live_preview ? AsFarProc(FakeSetIconicLivePreviewBitmap) : nullptr;
    if (is("dwmapi.dll", "DwmInvalidateIconicBitmaps"))
        return calls.thumbnail ? AsFarProc(FakeInvalidateIconicBitmaps) : nullptr;
    return LookUpSystemFunction(module, name);
}

class TaskbarTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        calls = {};
        lookup = LookUpRecorded;
    }
    // Windows 7 on: every call there.
    static void OnWindows7() {
        calls.filter_for_window = calls.filter_for_process = true;
        calls.set_attribute = calls.thumbnail = calls.live_preview = true;
    }
};

// The list can be neither read nor created: the box of the start, shown while the form is made.
TEST_F(TaskbarTest, TheStartUpBoxComesToTheFrontWithTheTaskbarButtonWhileItIsOpen) {
    ErrorBoxWatcher real_boxes;  // where the box is not the fake one
    platform.before_create = [] { throw std::runtime_error("Disk gone"); };
    MakeForm(nullptr);
    const HWND program = application->handle();
    ASSERT_EQ(calls.boxes.size(), 1u) << real_boxes.boxes() << " boxes not through the lookup";
    EXPECT_EQ(calls.boxes[0].owner, program);
    EXPECT_EQ(calls.boxes[0].flags, UINT{MB_OK | MB_ICONERROR | MB_SETFOREGROUND});
    EXPECT_TRUE(calls.boxes[0].owner_visible) << "no taskbar button while the box is open";
    EXPECT_FALSE(::IsWindowVisible(program)) << "the taskbar button stayed once the box had closed";

    // Once the program shows, a box is as it always was, and leaves the button as it was.
    application->ShowMainForm(SW_SHOWNORMAL);
    PumpFor(std::chrono::milliseconds(50));
    application->ShowError(u"Later");
    ASSERT_EQ(calls.boxes.size(), 2u);
    EXPECT_EQ(calls.boxes[1].owner, program);
    EXPECT_EQ(calls.boxes[1].flags, UINT{MB_OK | MB_ICONERROR});
    EXPECT_TRUE(calls.boxes[1].owner_visible);
    EXPECT_TRUE(::IsWindowVisible(program));
}

TEST_F(TaskbarTest, ExplorersWordIsLetInFromLowerIntegrityWhereWindowsHasTheCall) {
    const UINT taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
    const struct {
        const char* windows;
        bool for_window, for_process;
        size_t window_calls, process_calls;
    } cases[] = {
        {"7 on: for the form", true, true, 1, 0},
        {"Vista: for the process", false, true, 0, 1},
        {"before Vista: nothing", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        calls = {};
        calls.filter_for_window = c.for_window;
        calls.filter_for_process = c.for_process;
        CreateForm();
        ASSERT_EQ(calls.window_filters.size(), c.window_calls);
        ASSERT_EQ(calls.process_filters.size(), c.process_calls);
        for (const auto& filter : calls.window_filters) {
            EXPECT_EQ(filter.window, form->handle());
            EXPECT_EQ(filter.message, taskbar_created);
            EXPECT_EQ(filter.action, 1u);  // MSGFLT_ALLOW
        }
        for (const auto& filter : calls.process_filters) {
            EXPECT_EQ(filter.message, taskbar_created);
            EXPECT_EQ(filter.action, 1u);  // MSGFLT_ADD
        }
        CloseForm();
    }
}

// A DIB's pixel (blue, green, red, alpha) as a colour.
COLORREF AsColor(DWORD pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

bool Holds(const std::vector<DWORD>& pixels, COLORREF color) {
    return std::any_of(pixels.begin(), pixels.end(), [&](DWORD pixel) { return AsColor(pixel) == color; });
}

// The panel's sunken edge the right way up: the shadow along the top, the highlight along the
// bottom; the first row of the pixels is the top one, as the window manager reads them.
void ExpectUpright(const Calls::Sent& sent) {
    ASSERT_EQ(sent.pixels.size(), static_cast<size_t>(sent.width * sent.height));
    const int middle = sent.width / 2;
    EXPECT_EQ(AsColor(sent.pixels[middle]), ::GetSysColor(COLOR_BTNSHADOW)) << "not top-down";
    EXPECT_EQ(AsColor(sent.pixels[(sent.height - 1) * sent.width + middle]), ::GetSysColor(COLOR_BTNHIGHLIGHT))
        << "not top-down";
}

TEST_F(TaskbarTest, TheTaskbarsThumbnailIsTheReadingFittedToTheSizeAsked) {
    OnWindows7();
    CreateForm();
    const HWND program = application->handle();
    RECT panel{};
    ::GetClientRect(form->Panel1().handle(), &panel);
    ASSERT_GT(panel.right, panel.bottom);
    const struct {
        const char* asked;
        SIZE largest;
        bool exact;  // unscaled: the panel's own pixels
    } cases[] = {
        {"the panel's own size", {panel.right, panel.bottom}, true},
        {"wider and higher: as wide", {panel.right * 2, panel.bottom * 5}, false},
        {"a flat strip: as high", {panel.right * 3, panel.bottom / 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        calls.thumbnails.clear();
        ::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(c.largest.cy, c.largest.cx));
        ASSERT_EQ(calls.thumbnails.size(), 1u);
        const Calls::Sent& sent = calls.thumbnails[0];
        EXPECT_EQ(sent.window, program);
        EXPECT_EQ(sent.bits, 32);
        EXPECT_LE(sent.width, c.largest.cx);
        EXPECT_LE(sent.height, c.largest.cy);
        EXPECT_TRUE(sent.width == c.largest.cx || sent.height == c.largest.cy) << "not fitted";
        // The panel's shape, to the pixel that rounding takes.
        EXPECT_LE(std::abs(sent.width * panel.bottom - sent.height * panel.right), panel.right);
        ASSERT_EQ(sent.pixels.size(), static_cast<size_t>(sent.width * sent.height));
        EXPECT_TRUE(std::all_of(sent.pixels.begin(), sent.pixels.end(),
                                [](DWORD pixel) { return (pixel >> 24) == 0xFF; }))
            << "pixels left transparent";
        // The idle reading: the button face, and the reading "0." drawn on it.
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        EXPECT_TRUE(Holds(sent.pixels, face));
        if (c.exact) {
            EXPECT_TRUE(Holds(sent.pixels, ::GetSysColor(COLOR_WINDOWTEXT))) << "no reading drawn";
            ExpectUpright(sent);
        }
        const auto differing = std::count_if(sent.pixels.begin(), sent.pixels.end(),
                                             [&](DWORD pixel) { return AsColor(pixel) != face; });
        EXPECT_GT(differing, sent.width * sent.height / 50) << "no reading drawn";
    }
}

// The window manager keeps the pictures it was given: they are out of date at each change of the
// reading, and the next one asked for shows the reading of the moment.
TEST_F(TaskbarTest, ThePicturesAreAskedForAgainAsTheReadingChanges) {
    OnWindows7();
    const std::string title = "Watched for the taskbar " + std::to_string(::GetCurrentProcessId());
    CreateForm((title + "\r\n").c_str());
    const HWND program = application->handle();
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(calls.invalidated.empty()) << "out of date while nothing changed";

    const support::UniqueWindow watched = support::HiddenWindow(title);
    ASSERT_TRUE(watched);
    ASSERT_TRUE(PumpUntil([&] { return form->IsWatchedWindowOpen(); }));
    ASSERT_TRUE(PumpUntil([&] { return calls.invalidated.size() >= 2; })) << "the pictures never out of date";
    EXPECT_TRUE(std::all_of(calls.invalidated.begin(), calls.invalidated.end(),
                            [&](HWND window) { return window == program; }));
    RECT panel{};
    ::GetClientRect(form->Panel1().handle(), &panel);
    ::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(panel.bottom, panel.right));
    ASSERT_EQ(calls.thumbnails.size(), 1u);
    EXPECT_TRUE(Holds(calls.thumbnails[0].pixels, ::GetSysColor(COLOR_WINDOW))) << "not the watching colour";
}

TEST_F(TaskbarTest, ThePeekPreviewIsTheReadingAtFullSizeWhereTheFormStands) {
    OnWindows7();
    CreateForm();
    const HWND program = application->handle(), panel = form->Panel1().handle();
    ::SendMessageW(program, kWmDwmSendIconicLivePreviewBitmap, 0, 0);
    ASSERT_EQ(calls.live_previews.size(), 1u);
    const Calls::Sent& sent = calls.live_previews[0];
    RECT client{}, frame{};
    ::GetClientRect(panel, &client);
    ::GetWindowRect(program, &frame);
    POINT at{0, 0};
    ::ClientToScreen(panel, &at);
    EXPECT_EQ(sent.window, program);
    EXPECT_EQ(sent.width, client.right);
    EXPECT_EQ(sent.height, client.bottom);
    EXPECT_EQ(sent.offset.x, at.x - frame.left);
    EXPECT_EQ(sent.offset.y, at.y - frame.top);
    EXPECT_TRUE(Holds(sent.pixels, ::GetSysColor(COLOR_BTNFACE)));
    EXPECT_TRUE(Holds(sent.pixels, ::GetSysColor(COLOR_WINDOWTEXT)));
    ExpectUpright(sent);
}

TEST_F(TaskbarTest, TheApplicationWindowSuppliesItsPicturesOnlyWhereWindowsHasTheCalls) {
    const struct {
        const char* windows;
        bool set_attribute, thumbnail, live_preview;
        size_t attributes, thumbnails, live_previews;
    } cases[] = {
        {"7 on", true, true, true, 2, 1, 1},
        {"Vista: no iconic pictures", true, false, false, 0, 0, 0},
        {"a thumbnail without its live preview", true, true, false, 2, 1, 0},
        {"no desktop window manager (2000, XP)", false, false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        calls = {};
        calls.set_attribute = c.set_attribute;
        calls.thumbnail = c.thumbnail;
        calls.live_preview = c.live_preview;
        CreateForm();
        const HWND program = application->handle();
        EXPECT_EQ(::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(120, 200)), 0);
        EXPECT_EQ(::SendMessageW(program, kWmDwmSendIconicLivePreviewBitmap, 0, 0), 0);
        ASSERT_EQ(calls.attributes.size(), c.attributes);
        if (c.attributes) {
            EXPECT_EQ(calls.attributes[0].window, program);
            EXPECT_EQ(calls.attributes[0].attribute, 7u);  // DWMWA_FORCE_ICONIC_REPRESENTATION
            EXPECT_EQ(calls.attributes[0].value, TRUE);
            EXPECT_EQ(calls.attributes[1].window, program);
            EXPECT_EQ(calls.attributes[1].attribute, 10u);  // DWMWA_HAS_ICONIC_BITMAP
            EXPECT_EQ(calls.attributes[1].value, TRUE);
        }
        EXPECT_EQ(calls.thumbnails.size(), c.thumbnails);
        EXPECT_EQ(calls.live_previews.size(), c.live_previews);
        EXPECT_TRUE(::IsWindow(form->handle()));
        CloseForm();
    }
}

}  // namespace
}  // namespace zub::test
