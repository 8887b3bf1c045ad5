// The program and the taskbar, where Windows does what Wine never shows: the start-up box that
// must be found, Explorer's word let in to an elevated program, and the pictures of the
// program's taskbar button. The lookup hands out fakes that record the calls; every other call
// is the real one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "shell/screen_scale.h"
#include "shell/taskbar.h"
#include "tests/support/hidden_window.h"

namespace zub::test {
namespace {

// The taskbar's request for the peek's picture (WM_DWMSENDICONICLIVEPREVIEWBITMAP), Windows 7's.
constexpr UINT kWmDwmSendIconicLivePreviewBitmap = 0x0326;

// What the Windows under test has, and what the program asked of it.
struct Calls {
    bool filter_for_window = false, filter_for_process = false;  // 7 on; Vista
    bool set_attribute = false, thumbnail = false, live_preview = false;
    // Vista and 7 with the desktop window manager's composition off (the Basic theme, Remote
    // Desktop): DwmSetWindowAttribute refuses every attribute.
    bool composition_off = false;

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

constexpr HRESULT kDwmCompositionDisabled = static_cast<HRESULT>(0x80263001);  // DWM_E_COMPOSITIONDISABLED

HRESULT WINAPI FakeSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    if (size != sizeof(BOOL)) return E_INVALIDARG;
    if (calls.composition_off) return kDwmCompositionDisabled;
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

// The window manager keeps the pictures it was given, and asks again only for the ones it was
// told are out of date: told once the seconds or the colour of the reading change, never for
// its half-second marker alone, and only where a picture was handed out since it was last told.
TEST_F(TaskbarTest, ANewPictureIsAskedForOnlyWhereOneWasHandedOutAndTheSecondsOrColourChanged) {
    OnWindows7();
    CreateForm();
    const HWND program = application->handle();
    Panel& panel = form->Panel1();
    // No message is pumped between the steps: the form's ticks change nothing meanwhile.
    const struct {
        const char* step;
        bool picture_first;  // the taskbar asks for a thumbnail before the change
        void (*change)(Panel&);
        size_t invalidated;  // in all, after the step
    } steps[] = {
        {"the seconds, no picture handed out", false, [](Panel& p) { p.set_caption("1 "); }, 0},
        {"the colour, no picture handed out", false, [](Panel& p) { p.set_color(clWindow); }, 0},
        {"a picture, then the marker alone", true, [](Panel& p) { p.set_caption("1."); }, 0},
        {"then the seconds", false, [](Panel& p) { p.set_caption("2 "); }, 1},
        {"the seconds again, no picture since", false, [](Panel& p) { p.set_caption("3 "); }, 1},
        {"a picture, then the marker alone again", true, [](Panel& p) { p.set_caption("3."); }, 1},
        {"then the colour", false, [](Panel& p) { p.set_color(clBtnFace); }, 2},
        {"a picture, then the seconds", true, [](Panel& p) { p.set_caption("4 "); }, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.picture_first) {
            const size_t before = calls.thumbnails.size();
            ::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(40, 100));
            ASSERT_EQ(calls.thumbnails.size(), before + 1);
        }
        s.change(panel);
        EXPECT_EQ(calls.invalidated.size(), s.invalidated);
    }
    EXPECT_TRUE(std::all_of(calls.invalidated.begin(), calls.invalidated.end(),
                            [&](HWND window) { return window == program; }));
}

// A measurement as it runs: the picture the taskbar was given goes out of date when watching
// starts, and no other is asked for while nobody takes a new one, whatever the ticks show.
TEST_F(TaskbarTest, AMeasurementAsksForANewPictureOnlyOnceTheLastOneWasTaken) {
    OnWindows7();
    const std::string title = "Watched for the taskbar " + std::to_string(::GetCurrentProcessId());
    CreateForm((title + "\r\n").c_str());
    const HWND program = application->handle();
    RECT panel{};
    ::GetClientRect(form->Panel1().handle(), &panel);
    const auto take_a_thumbnail = [&] {
        ::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(panel.bottom, panel.right));
    };
    take_a_thumbnail();
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(calls.invalidated.empty()) << "out of date while nothing changed";

    const support::UniqueWindow watched = support::HiddenWindow(title);
    ASSERT_TRUE(watched);
    ASSERT_TRUE(PumpUntil([&] { return form->IsWatchedWindowOpen(); }));
    ASSERT_TRUE(PumpUntil([&] { return !calls.invalidated.empty(); })) << "the picture never out of date";
    // Counting on through more than a second: new seconds, and no picture taken since.
    PumpFor(std::chrono::milliseconds(1300));
    EXPECT_EQ(calls.invalidated.size(), 1u);
    take_a_thumbnail();
    ASSERT_EQ(calls.thumbnails.size(), 2u);
    EXPECT_TRUE(Holds(calls.thumbnails[1].pixels, ::GetSysColor(COLOR_WINDOW))) << "not the watching colour";
    EXPECT_TRUE(PumpUntil([&] { return calls.invalidated.size() >= 2; })) << "the next second asked for none";
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_EQ(calls.invalidated.size(), 2u);
}

// The attributes that ask for the application window's own thumbnail and for no peek: for the
// peek, Windows 7 and 8 would take the picture the window gives, no larger than its client,
// which is empty. The peek's request is left to the default handling.
void ExpectTheAttributesOf(HWND program) {
    const DWORD expected[] = {7, 10, 11};  // DWMWA_FORCE_ICONIC_REPRESENTATION, _HAS_ICONIC_BITMAP, _DISALLOW_PEEK
    ASSERT_EQ(calls.attributes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(calls.attributes[i].window, program);
        EXPECT_EQ(calls.attributes[i].attribute, expected[i]);
        EXPECT_EQ(calls.attributes[i].value, TRUE);
    }
}

TEST_F(TaskbarTest, TheApplicationWindowSuppliesItsThumbnailAndNoPeekOnlyWhereWindowsHasTheCalls) {
    const struct {
        const char* windows;
        bool set_attribute, thumbnail;
        bool supplies;
    } cases[] = {
        {"7 on", true, true, true},
        {"Vista: no iconic pictures", true, false, false},
        {"no desktop window manager (2000, XP)", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        calls = {};
        calls.set_attribute = c.set_attribute;
        calls.thumbnail = c.thumbnail;
        calls.live_preview = c.thumbnail;  // the peek's call is there with the thumbnail's, and stays unused
        CreateForm();
        const HWND program = application->handle();
        EXPECT_EQ(::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(120, 200)), 0);
        EXPECT_EQ(::SendMessageW(program, kWmDwmSendIconicLivePreviewBitmap, 0, 0), 0);
        if (c.supplies) ExpectTheAttributesOf(program);
        else EXPECT_TRUE(calls.attributes.empty());
        EXPECT_EQ(calls.thumbnails.size(), c.supplies ? 1u : 0u);
        EXPECT_TRUE(calls.live_previews.empty()) << "the peek's request answered";
        EXPECT_TRUE(::IsWindow(form->handle()));
        CloseForm();
    }
}

// Vista and 7 refuse the attributes while composition is off: a program started then sets
// them once composition is back, and its thumbnail is not left empty.
TEST_F(TaskbarTest, TheAttributesAreSetAgainWhenCompositionComesBack) {
    OnWindows7();
    calls.composition_off = true;
    CreateForm();
    const HWND program = application->handle();
    ::SendMessageW(program, kWmDwmCompositionChanged, 0, 0);  // switched off once more
    EXPECT_TRUE(calls.attributes.empty());
    calls.composition_off = false;
    ::SendMessageW(program, kWmDwmCompositionChanged, 0, 0);
    ExpectTheAttributesOf(program);
    ::SendMessageW(program, kWmDwmSendIconicThumbnail, 0, MAKELPARAM(120, 200));
    EXPECT_EQ(calls.thumbnails.size(), 1u);
}

}  // namespace
}  // namespace zub::test
