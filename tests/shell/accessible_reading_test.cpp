// The end of a measurement said once, on each Windows, through what Wine lacks: the UI
// Automation notification (10 1709 on), the polite live region (8 on), and the plain
// WinEvent before them. The calls are handed in through the FunctionLookup seam and
// recorded with their arguments.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/panel.h"

namespace zub {
namespace {

constexpr GUID kLiveSetting = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr GUID kAccIdentity = {0x7852b78d, 0x1cfd, 0x41c1, {0xa6, 0x15, 0x9c, 0x0c, 0x85, 0x96, 0x0b, 0x5f}};
constexpr GUID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};

// A small COM object for the fakes: a reference count and IUnknown.
template <typename Interface>
class Counted : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    LONG references = 1;
};

struct SetProperty {
    HWND window;
    DWORD object, child;
    GUID property;
    VARIANT value;
};

// The property service of Windows 8 on, or one that refuses as Wine's does.
class FakePropServices : public Counted<IAccPropServices> {
public:
    HRESULT set_result = S_OK;
    std::vector<SetProperty> set;
    int cleared = 0;

    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                          VARIANT value) override {
        set.push_back({window, object, child, property, value});
        return set_result;
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND, DWORD, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND, DWORD, DWORD, const MSAAPROPID*, int) override {
        ++cleared;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
        return E_NOTIMPL;
    }
};

struct Notification {
    IUnknown* provider;
    int kind, processing;
    std::wstring text, activity;
};
struct WinEvent {
    DWORD event;
    HWND window;
    LONG object, child;
};

// The Windows a test hands the panel: which calls it has, and what each was called with.
struct FakeWindows {
    bool has_oleacc = true;
    bool has_provider_from_accessible = true;  // Windows 8 on
    bool has_notification = true;              // 10 1709 on
    bool has_prop_services = true;
    HRESULT notification_result = S_OK;

    FakePropServices properties;
    Counted<IUnknown> provider;
    IAccessible* wrapped = nullptr;  // what the provider was made from, held as the proxy would
    long wrapped_child = -1;
    DWORD wrapped_flags = 99;
    std::vector<Notification> notifications;
    std::vector<WinEvent> events;
};
FakeWindows* windows = nullptr;

HRESULT WINAPI FakeProviderFromAccessible(IAccessible* accessible, long child, DWORD flags, IUnknown** provider) {
    accessible->AddRef();
    if (windows->wrapped) windows->wrapped->Release();
    windows->wrapped = accessible;
    windows->wrapped_child = child;
    windows->wrapped_flags = flags;
    windows->provider.AddRef();
    *provider = &windows->provider;
    return S_OK;
}
HRESULT WINAPI FakeRaiseNotification(IUnknown* provider, int kind, int processing, BSTR text, BSTR activity) {
    windows->notifications.push_back({provider, kind, processing, text, activity});
    return windows->notification_result;
}
HRESULT WINAPI FakeCoCreateInstance(REFCLSID type, IUnknown* outer, DWORD context, REFIID id, void** object) {
    if (type != kAccPropServicesClass) return ::CoCreateInstance(type, outer, context, id, object);
    if (!windows->has_prop_services) return REGDB_E_CLASSNOTREG;
    windows->properties.AddRef();
    *object = static_cast<IAccPropServices*>(&windows->properties);
    return S_OK;
}
void WINAPI FakeNotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    windows->events.push_back({event, window, object, child});
}

FARPROC Found(void* function) { return reinterpret_cast<FARPROC>(function); }

FARPROC FakeLookUp(const char* module, const char* name) {
    const std::string call = name;
    if (call == "UiaProviderFromIAccessible")
        return windows->has_provider_from_accessible ? Found(reinterpret_cast<void*>(FakeProviderFromAccessible)) : nullptr;
    if (call == "UiaRaiseNotificationEvent")
        return windows->has_notification ? Found(reinterpret_cast<void*>(FakeRaiseNotification)) : nullptr;
    if (call == "CoCreateInstance") return Found(reinterpret_cast<void*>(FakeCoCreateInstance));
    if (call == "NotifyWinEvent") return Found(reinterpret_cast<void*>(FakeNotifyWinEvent));
    if (!windows->has_oleacc && std::string(module) == "oleacc.dll") return nullptr;
    return LookUpSystemFunction(module, name);
}

class AccessibleReadingTest : public testing::Test {
protected:
    void SetUp() override { windows = &fake; }
    void TearDown() override {
        if (fake.wrapped) fake.wrapped->Release();
        windows = nullptr;
    }

    // A measurement of twelve seconds on the panel, tick by tick as the stopwatch makes it:
    // the colour, then the caption; at the end the idle colour, then the frozen caption.
    void Measure(Panel& panel) {
        for (int half = 0; half <= 24; ++half) {
            panel.set_color(clWindow);
            panel.set_font_color(clWindowText);
            panel.set_caption(std::to_string(half / 2) + (half % 2 ? "." : " "));
        }
        ticks_raised = fake.notifications.size() + fake.events.size();
        panel.set_color(clBtnFace);
        panel.set_caption("12.");
    }

    FakeWindows fake;
    std::size_t ticks_raised = 0;
};

// Each Windows, what it takes of the end: the notification where UI Automation has it, else
// the live region's event, else the value's; always one, never two.
TEST_F(AccessibleReadingTest, TheEndIsSaidOnceTheBestWayEachWindowsHas) {
    enum class Said { kNotification, kLiveRegion, kValueChange };
    const struct {
        const char* windows;
        bool provider_from_accessible, notification, prop_services;
        HRESULT set_property_result, notification_result;
        Said said;
    } cases[] = {
        {"10 1709 on", true, true, true, S_OK, S_OK, Said::kNotification},
        {"10 1709 on, the notification refused", true, true, true, S_OK, E_FAIL, Said::kLiveRegion},
        {"8 to 10 1703", true, false, true, S_OK, S_OK, Said::kLiveRegion},
        {"8 on, the property refused (as Wine does)", true, false, true, E_NOTIMPL, S_OK, Said::kValueChange},
        {"8 on, no property service", true, false, false, S_OK, S_OK, Said::kValueChange},
        {"2000 to 7", false, false, true, S_OK, S_OK, Said::kValueChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        fake = FakeWindows{};
        fake.has_provider_from_accessible = c.provider_from_accessible;
        fake.has_notification = c.notification;
        fake.has_prop_services = c.prop_services;
        fake.properties.set_result = c.set_property_result;
        fake.notification_result = c.notification_result;
        Application application(u"Accessible reading");
        {
            Panel panel(application, "0.", FakeLookUp);
            panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
            Measure(panel);
            EXPECT_EQ(ticks_raised, 0u) << "raised while it counted";

            // The live region: the form's client, polite, set where Windows 8 on is there.
            if (c.provider_from_accessible && c.prop_services) {
                ASSERT_EQ(fake.properties.set.size(), 1u);
                const SetProperty& set = fake.properties.set[0];
                EXPECT_EQ(set.window, application.handle());
                EXPECT_EQ(static_cast<LONG>(set.object), OBJID_CLIENT);
                EXPECT_EQ(set.child, static_cast<DWORD>(CHILDID_SELF));
                EXPECT_TRUE(set.property == kLiveSetting);
                EXPECT_EQ(set.value.vt, VT_I4);
                EXPECT_EQ(set.value.lVal, 1);  // Polite
            } else {
                EXPECT_TRUE(fake.properties.set.empty()) << "a live region where Windows has none";
            }

            const bool notified = c.said == Said::kNotification;
            if (c.notification) {
                ASSERT_EQ(fake.notifications.size(), 1u);
                const Notification& n = fake.notifications[0];
                EXPECT_EQ(n.provider, &fake.provider);
                EXPECT_EQ(n.kind, 2);        // NotificationKind_ActionCompleted
                EXPECT_EQ(n.processing, 1);  // NotificationProcessing_ImportantMostRecent
                EXPECT_EQ(n.text, L"計測終了、12 秒");
                EXPECT_EQ(n.activity, L"ZUBWatch.MeasurementEnded");
                // Made from the reading's own object, itself.
                ASSERT_TRUE(fake.wrapped);
                EXPECT_EQ(fake.wrapped_child, CHILDID_SELF);
                EXPECT_EQ(fake.wrapped_flags, 0u);  // UIA_PFIA_DEFAULT
                VARIANT self{};
                self.vt = VT_I4;
                BSTR name = nullptr;
                ASSERT_EQ(fake.wrapped->get_accName(self, &name), S_OK);
                EXPECT_EQ(std::wstring(name), L"経過時間");
                ::SysFreeString(name);
            } else {
                EXPECT_TRUE(fake.notifications.empty());
            }
            EXPECT_EQ(fake.provider.references, 1) << "the provider is not let go";

            if (notified) {
                EXPECT_TRUE(fake.events.empty()) << "said twice: event " << fake.events[0].event;
            } else {
                ASSERT_EQ(fake.events.size(), 1u);
                const WinEvent& e = fake.events[0];
                EXPECT_EQ(e.event, c.said == Said::kLiveRegion ? DWORD{EVENT_OBJECT_LIVEREGIONCHANGED}
                                                                : DWORD{EVENT_OBJECT_VALUECHANGE});
                EXPECT_EQ(e.window, application.handle());
                EXPECT_EQ(e.object, OBJID_CLIENT);
                EXPECT_EQ(e.child, CHILDID_SELF);
            }
        }
        // The window gone, the live region is cleared and the property service let go.
        const bool live_region = !fake.properties.set.empty() && c.set_property_result == S_OK;
        EXPECT_EQ(fake.properties.cleared, live_region ? 1 : 0);
        EXPECT_EQ(fake.properties.references, 1);
        if (fake.wrapped) {
            fake.wrapped->Release();
            fake.wrapped = nullptr;
        }
    }
}

// A client may hold the reading's object after its window is gone: every call then says the
// object is disconnected, and letting it go is safe.
TEST_F(AccessibleReadingTest, AnObjectHeldPastItsWindowAnswersThatItIsGone) {
    Application application(u"Accessible reading");
    {
        Panel panel(application, "0.", FakeLookUp);
        panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
        Measure(panel);
        ASSERT_TRUE(fake.wrapped);
        VARIANT self{};
        self.vt = VT_I4;
        BSTR value = nullptr;
        ASSERT_EQ(fake.wrapped->get_accValue(self, &value), S_OK);
        EXPECT_EQ(std::wstring(value), L"12 秒、計測終了");
        ::SysFreeString(value);
        // Its identity is there to be asked for as long as the window is.
        IAccIdentity* identity = nullptr;
        ASSERT_EQ(fake.wrapped->QueryInterface(kAccIdentity, reinterpret_cast<void**>(&identity)), S_OK);
        identity->Release();
    }
    VARIANT self{};
    self.vt = VT_I4;
    BSTR text = nullptr;
    VARIANT role{};
    EXPECT_EQ(fake.wrapped->get_accName(self, &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(fake.wrapped->get_accValue(self, &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(fake.wrapped->get_accRole(self, &role), RPC_E_DISCONNECTED);
    LONG count = 0;
    EXPECT_EQ(fake.wrapped->get_accChildCount(&count), RPC_E_DISCONNECTED);
    IAccIdentity* identity = nullptr;
    ASSERT_EQ(fake.wrapped->QueryInterface(kAccIdentity, reinterpret_cast<void**>(&identity)), S_OK);
    BYTE* identity_string = nullptr;
    DWORD identity_size = 0;
    EXPECT_EQ(identity->GetIdentityString(CHILDID_SELF, &identity_string, &identity_size), RPC_E_DISCONNECTED);
    identity->Release();
    EXPECT_EQ(fake.wrapped->Release(), 0u);
    fake.wrapped = nullptr;
}

// Where oleacc is missing, the default handling answers, and the end is still raised.
TEST_F(AccessibleReadingTest, WithoutOleaccTheEndIsStillRaised) {
    fake.has_oleacc = false;
    Application application(u"Accessible reading");
    Panel panel(application, "0.", FakeLookUp);
    panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
    EXPECT_EQ(panel.AnswerGetObject(application.handle(), 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
    Measure(panel);
    EXPECT_TRUE(fake.notifications.empty());
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].event, DWORD{EVENT_OBJECT_VALUECHANGE});
}

// The words themselves, for each state and the caption's two markers.
TEST(ReadingInWords, SayTheWholeSecondsAndTheState) {
    EXPECT_EQ(ReadingInWords("0.", ReadingState::kWaiting), L"0 秒、待機中");
    EXPECT_EQ(ReadingInWords("12 ", ReadingState::kCounting), L"12 秒、計測中");
    EXPECT_EQ(ReadingInWords("12.", ReadingState::kCounting), L"12 秒、計測中");
    EXPECT_EQ(ReadingInWords("86399.", ReadingState::kEnded), L"86399 秒、計測終了");
    EXPECT_EQ(EndInWords("12."), L"計測終了、12 秒");
}

}  // namespace
}  // namespace zub
