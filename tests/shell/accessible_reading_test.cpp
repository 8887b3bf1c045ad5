// The reading a screen reader meets, on each Windows, through what Wine lacks: the UI
// Automation notification (10 1709 on), the polite live region (8 on), the focused object's
// name change before them, and the screen readers that ignore the notification. The calls are
// handed in through the FunctionLookup seam and recorded with their arguments, and with what
// a client reads of the object at the moment each event is raised.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "shell/panel.h"
#include "tests/shell/form_fixture.h"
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
    std::wstring name;  // the object's name when it was raised
};
struct WinEvent {
    DWORD event;
    HWND window;
    LONG object, child;
    bool loaded;        // anything of the accessibility DLLs looked up before it was raised
    std::wstring name;  // what a client that asks on the event reads as the object's name
};
// A CoUninitialize, and where it came.
struct Uninitialized {
    bool window_there;  // the window it was taken for still existed
    bool loop_ended;    // the test's message loop had returned
};

const wchar_t* const kAccessibilityModules[] = {L"oleacc.dll", L"ole32.dll", L"oleaut32.dll",
                                                L"uiautomationcore.dll"};

// The Windows a test hands the panel: which calls it has, and what each was called with.
struct FakeWindows {
    bool has_oleacc = true;
    bool has_provider_from_accessible = true;  // Windows 8 on
    bool has_notification = true;              // 10 1709 on
    bool has_prop_services = true;
    bool standard_has_identity = true;         // not on 2000
    bool screen_reader = false;                // SPI_GETSCREENREADER
    const wchar_t* hook_in_process = nullptr;  // a screen reader's DLL loaded into the program
    HRESULT notification_result = S_OK;
    HRESULT co_initialize_result = S_OK;

    Panel* panel = nullptr;         // whose objects a client asks for at each event
    HWND window = nullptr;          // the window COM is taken for
    bool loop_ended = false;
    std::vector<std::string> looked_up;  // "module!name", in order
    int co_initialized = 0;
    int com_held = 0;  // the real CoInitialize's successes not yet undone
    std::vector<Uninitialized> uninitialized;

    FakePropServices properties;
    Counted<IUnknown> provider;
    IAccessible* wrapped = nullptr;  // what the provider was made from, held as the proxy would
    long wrapped_child = -1;
    DWORD wrapped_flags = 99;
    std::vector<Notification> notifications;
    std::vector<WinEvent> events;

    bool Loaded() const {
        for (const std::string& call : looked_up)
            for (const wchar_t* module : kAccessibilityModules)
                if (call.rfind(std::string(module, module + wcslen(module)) + "!", 0) == 0) return true;
        return false;
    }
    int LookUps(const std::string& call) const {
        int found = 0;
        for (const std::string& looked : looked_up) found += looked == call;
        return found;
    }
};
FakeWindows* windows = nullptr;

VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

std::wstring Taken(BSTR text) {
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : L"(none)";
    ::SysFreeString(text);
    return taken;
}

std::wstring NameOf(IAccessible* object) {
    BSTR name = nullptr;
    return object && SUCCEEDED(object->get_accName(Self(), &name)) ? Taken(name) : L"(no name)";
}

// What a client gets for a window's answer to WM_GETOBJECT, as oleacc hands it over.
IAccessible* ObjectFrom(LRESULT answer, WPARAM wparam = 0) {
    IAccessible* object = nullptr;

    if (answer <= 0 ||
        FAILED(::ObjectFromLresult(answer, __uuidof(IAccessible), wparam, reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

// A client's reading of a name: the object asked for, read, and let go.
std::wstring NameFrom(LRESULT answer) {
    IAccessible* const object = ObjectFrom(answer);
    const std::wstring name = NameOf(object);
    if (object) object->Release();
    return object ? name : L"(no object)";
}

// The identity asked for as a client does, the interface and then the string: the string's
// result, or the interface's where the object has none.
HRESULT IdentityOf(IAccessible* object) {
    IAccIdentity* identity = nullptr;
    const HRESULT asked = object->QueryInterface(kAccIdentity, reinterpret_cast<void**>(&identity));
    if (FAILED(asked)) return asked;
    BYTE* string = nullptr;
    DWORD size = 0;
    const HRESULT result = identity->GetIdentityString(CHILDID_SELF, &string, &size);
    ::CoTaskMemFree(string);
    identity->Release();
    return result;
}

// The system's standard object, with or without the identity the standard object of
// Windows XP on has; each call handed to it.
class FakeStandard final : public IAccessible, public IAccIdentity {
public:
    FakeStandard(IAccessible* real, bool identity) : real_(real), identity_(identity) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = nullptr;
        if (id == kAccIdentity && identity_)
            *object = static_cast<IAccIdentity*>(this);
        else if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = --references_;
        if (left == 0) {
            real_->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetIdentityString(DWORD, BYTE** identity, DWORD* size) override {
        *identity = static_cast<BYTE*>(::CoTaskMemAlloc(4));
        *size = 4;
        return *identity ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return real_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
        return real_->GetTypeInfo(i, l, t);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
        return real_->GetIDsOfNames(r, n, c, l, d);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                     UINT* a) override {
        return real_->Invoke(d, r, l, f, p, v, e, a);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return real_->get_accParent(p); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* c) override { return real_->get_accChildCount(c); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** o) override { return real_->get_accChild(c, o); }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT c, BSTR* t) override { return real_->get_accName(c, t); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* t) override { return real_->get_accValue(c, t); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* t) override {
        return real_->get_accDescription(c, t);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT c, VARIANT* r) override { return real_->get_accRole(c, r); }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT c, VARIANT* s) override { return real_->get_accState(c, s); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* t) override { return real_->get_accHelp(c, t); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, LONG* t) override {
        return real_->get_accHelpTopic(f, c, t);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* t) override {
        return real_->get_accKeyboardShortcut(c, t);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* f) override { return real_->get_accFocus(f); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* s) override { return real_->get_accSelection(s); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT c, BSTR* t) override {
        return real_->get_accDefaultAction(c, t);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG f, VARIANT c) override { return real_->accSelect(f, c); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT c) override {
        return real_->accLocation(x, y, w, h, c);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG d, VARIANT s, VARIANT* e) override {
        return real_->accNavigate(d, s, e);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* c) override { return real_->accHitTest(x, y, c); }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT c) override { return real_->accDoDefaultAction(c); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR t) override { return real_->put_accName(c, t); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR t) override { return real_->put_accValue(c, t); }

private:
    ~FakeStandard() = default;
    LONG references_ = 1;
    IAccessible* real_;
    const bool identity_;
};

HRESULT WINAPI FakeCreateStandard(HWND window, LONG object, REFIID id, void** made) {
    IAccessible* real = nullptr;
    const HRESULT result =
        ::CreateStdAccessibleObject(window, object, __uuidof(IAccessible), reinterpret_cast<void**>(&real));
    if (FAILED(result)) return result;
    FakeStandard* const standard = new FakeStandard(real, windows->standard_has_identity);
    const HRESULT asked = standard->QueryInterface(id, made);
    standard->Release();
    return asked;
}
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
    windows->notifications.push_back({provider, kind, processing, text, activity, NameOf(windows->wrapped)});
    return windows->notification_result;
}
HRESULT WINAPI FakeCoCreateInstance(REFCLSID type, IUnknown* outer, DWORD context, REFIID id, void** object) {
    if (type != kAccPropServicesClass) return ::CoCreateInstance(type, outer, context, id, object);
    if (!windows->has_prop_services) return REGDB_E_CLASSNOTREG;
    windows->properties.AddRef();
    *object = static_cast<IAccPropServices*>(&windows->properties);
    return S_OK;
}
HRESULT WINAPI FakeCoInitialize(void*) {
    ++windows->co_initialized;
    if (FAILED(windows->co_initialize_result)) return windows->co_initialize_result;
    if (SUCCEEDED(::CoInitialize(nullptr))) ++windows->com_held;
    return windows->co_initialize_result;
}
void WINAPI FakeCoUninitialize() {
    windows->uninitialized.push_back({::IsWindow(windows->window) != FALSE, windows->loop_ended});
    if (windows->com_held > 0) {
        --windows->com_held;
        ::CoUninitialize();
    }
}
void WINAPI FakeNotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    windows->events.push_back({event, window, object, child, windows->Loaded(), L"(not asked)"});
    // A client hears it and asks for the object it names.
    if (windows->panel && object == OBJID_CLIENT)
        windows->events.back().name = NameFrom(windows->panel->AnswerGetObject(window, 0, OBJID_CLIENT));
}
BOOL WINAPI FakeSystemParametersInfo(UINT action, UINT number, void* parameter, UINT flags) {
    if (action != SPI_GETSCREENREADER) return ::SystemParametersInfoW(action, number, parameter, flags);
    *static_cast<BOOL*>(parameter) = windows->screen_reader;
    return TRUE;
}
HMODULE WINAPI FakeGetModuleHandle(LPCWSTR name) {
    if (name && windows->hook_in_process && ::lstrcmpiW(name, windows->hook_in_process) == 0)
        return ::GetModuleHandleW(nullptr);
    return ::GetModuleHandleW(name);
}

FARPROC Found(void* function) { return reinterpret_cast<FARPROC>(function); }

FARPROC FakeLookUp(const char* module, const char* name) {
    windows->looked_up.push_back(std::string(module) + "!" + name);
    const std::string call = name;
    if (!windows->has_oleacc && std::string(module) == "oleacc.dll") return nullptr;
    if (call == "CreateStdAccessibleObject") return Found(reinterpret_cast<void*>(FakeCreateStandard));
    if (call == "UiaProviderFromIAccessible")
        return windows->has_provider_from_accessible ? Found(reinterpret_cast<void*>(FakeProviderFromAccessible)) : nullptr;
    if (call == "UiaRaiseNotificationEvent")
        return windows->has_notification ? Found(reinterpret_cast<void*>(FakeRaiseNotification)) : nullptr;
    if (call == "CoCreateInstance") return Found(reinterpret_cast<void*>(FakeCoCreateInstance));
    if (call == "CoInitialize") return Found(reinterpret_cast<void*>(FakeCoInitialize));
    if (call == "CoUninitialize") return Found(reinterpret_cast<void*>(FakeCoUninitialize));
    if (call == "NotifyWinEvent") return Found(reinterpret_cast<void*>(FakeNotifyWinEvent));
    if (call == "SystemParametersInfoW") return Found(reinterpret_cast<void*>(FakeSystemParametersInfo));
    if (call == "GetModuleHandleW") return Found(reinterpret_cast<void*>(FakeGetModuleHandle));
    return LookUpSystemFunction(module, name);
}

class AccessibleReadingTest : public testing::Test {
protected:
    void SetUp() override { windows = &fake; }
    void TearDown() override {
        Forget();
        windows = nullptr;
    }
    void Forget() {
        if (fake.wrapped) fake.wrapped->Release();
        fake.wrapped = nullptr;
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

// Each Windows and screen reader, what it takes of the end: the notification where UI
// Automation has it and the reader hears it, else the live region's event, else the focused
// object's name change; always one, never two, and the name already the end when it comes.
// Until a client has asked or a screen reader runs, nothing but user32's event.
TEST_F(AccessibleReadingTest, TheEndIsSaidOnceTheBestWayEachWindowsHasTheNameTellingItFirst) {
    enum class Said { kNotification, kLiveRegion, kNameChange };
    const struct {
        const char* windows;
        bool client_asked, screen_reader;
        const wchar_t* hook;
        bool provider_from_accessible, notification, prop_services;
        HRESULT set_property_result, notification_result;
        Said said;
    } cases[] = {
        {"10 1709 on", true, false, nullptr, true, true, true, S_OK, S_OK, Said::kNotification},
        {"10 1709 on, a screen reader runs, no client has asked", false, true, nullptr, true, true, true, S_OK, S_OK,
         Said::kNotification},
        {"10 1709 on, no client has asked, no screen reader", false, false, nullptr, true, true, true, S_OK, S_OK,
         Said::kNameChange},
        {"10 1709 on, a screen reader that ignores the notification", true, true, L"jhook.dll", true, true, true, S_OK,
         S_OK, Said::kNameChange},
        {"10 1709 on, another that ignores it", true, true, L"DOLWINHK.DLL", true, true, true, S_OK, S_OK,
         Said::kNameChange},
        {"10 1709 on, the notification refused", true, false, nullptr, true, true, true, S_OK, E_FAIL,
         Said::kLiveRegion},
        {"8 to 10 1703", true, false, nullptr, true, false, true, S_OK, S_OK, Said::kLiveRegion},
        {"8 on, the property refused (as Wine does)", true, false, nullptr, true, false, true, E_NOTIMPL, S_OK,
         Said::kNameChange},
        {"8 on, no property service", true, false, nullptr, true, false, false, S_OK, S_OK, Said::kNameChange},
        {"2000 to 7", true, false, nullptr, false, false, true, S_OK, S_OK, Said::kNameChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        Forget();
        fake = FakeWindows{};
        fake.screen_reader = c.screen_reader;
        fake.hook_in_process = c.hook;
        fake.has_provider_from_accessible = c.provider_from_accessible;
        fake.has_notification = c.notification;
        fake.has_prop_services = c.prop_services;
        fake.properties.set_result = c.set_property_result;
        fake.notification_result = c.notification_result;
        Application application(u"Accessible reading");
        {
            Panel panel(application, "0.", FakeLookUp);
            fake.panel = &panel;
            panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
            if (c.client_asked) {
                IAccessible* const object = ObjectFrom(panel.AnswerGetObject(application.handle(), 0, OBJID_CLIENT));
                ASSERT_TRUE(object);
                EXPECT_EQ(NameOf(object), L"0 秒、待機中");
                object->Release();
            }
            EXPECT_EQ(fake.Loaded(), c.client_asked) << "loaded by the time a client asks, never before";
            Measure(panel);
            EXPECT_EQ(ticks_raised, 0u) << "raised while it counted";

            // The live region: the form's client, polite, set where Windows 8 on is there.
            const bool loaded = c.client_asked || c.screen_reader;
            if (loaded && c.provider_from_accessible && c.prop_services) {
                ASSERT_EQ(fake.properties.set.size(), 1u);
                const SetProperty& set = fake.properties.set[0];
                EXPECT_EQ(set.window, application.handle());
                EXPECT_EQ(static_cast<LONG>(set.object), OBJID_CLIENT);
                EXPECT_EQ(set.child, static_cast<DWORD>(CHILDID_SELF));
                EXPECT_TRUE(set.property == kLiveSetting);
                EXPECT_EQ(set.value.vt, VT_I4);
                EXPECT_EQ(set.value.lVal, 1);  // Polite
            } else if (loaded) {
                EXPECT_TRUE(fake.properties.set.empty()) << "a live region where Windows has none";
            }

            const bool notified = c.said == Said::kNotification;
            if (loaded && c.notification && !c.hook) {
                ASSERT_EQ(fake.notifications.size(), 1u);
                const Notification& n = fake.notifications[0];
                EXPECT_EQ(n.provider, &fake.provider);
                EXPECT_EQ(n.kind, 2);        // NotificationKind_ActionCompleted
                EXPECT_EQ(n.processing, 2);  // NotificationProcessing_All: queued, cutting no speech off
                EXPECT_EQ(n.text, L"計測終了、12 秒");
                EXPECT_EQ(n.activity, L"ZUBWatch.MeasurementEnded");
                EXPECT_EQ(n.name, L"12 秒、計測終了") << "the name when the notification was raised";
                // Made from the reading's own object, itself.
                ASSERT_TRUE(fake.wrapped);
                EXPECT_EQ(fake.wrapped_child, CHILDID_SELF);
                EXPECT_EQ(fake.wrapped_flags, 0u);  // UIA_PFIA_DEFAULT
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
                                                                : DWORD{EVENT_OBJECT_NAMECHANGE});
                EXPECT_EQ(e.window, application.handle());
                EXPECT_EQ(e.object, OBJID_CLIENT);
                EXPECT_EQ(e.child, CHILDID_SELF);
                EXPECT_EQ(e.loaded, loaded) << "what was loaded when the event was raised";
                EXPECT_EQ(e.name, L"12 秒、計測終了") << "the name a client read on the event";
            }
            EXPECT_EQ(fake.co_initialized, 1) << "COM taken once, for the first client";
            fake.panel = nullptr;
        }
        // The window gone, the live region is cleared and the property service let go.
        const bool live_region = !fake.properties.set.empty() && c.set_property_result == S_OK;
        EXPECT_EQ(fake.properties.cleared, live_region ? 1 : 0);
        EXPECT_EQ(fake.properties.references, 1);
    }
}

// The libraries are loaded, and their calls looked up, once: for the first client, which may
// ask for the form's object or the panel's, each telling the reading; the next end is then
// said as a screen reader hears it.
TEST_F(AccessibleReadingTest, TheLibrariesAreLoadedOnceForTheFirstClientAndNotBefore) {
    Application application(u"Accessible reading");
    Panel panel(application, "0.", FakeLookUp);
    panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
    Measure(panel);
    EXPECT_FALSE(fake.Loaded()) << "loaded at an end that no client hears: " << fake.looked_up.back();
    EXPECT_EQ(fake.co_initialized, 0);
    ASSERT_EQ(fake.events.size(), 1u);
    EXPECT_EQ(fake.events[0].event, DWORD{EVENT_OBJECT_NAMECHANGE});

    EXPECT_EQ(NameFrom(::SendMessageW(panel.handle(), WM_GETOBJECT, 0, OBJID_CLIENT)), L"12 秒、計測終了");
    EXPECT_EQ(NameFrom(panel.AnswerGetObject(application.handle(), 0, OBJID_CLIENT)), L"12 秒、計測終了");
    EXPECT_EQ(fake.co_initialized, 1);
    EXPECT_EQ(fake.LookUps("oleacc.dll!CreateStdAccessibleObject"), 1);
    EXPECT_EQ(fake.LookUps("ole32.dll!CoInitialize"), 1);
    fake.events.clear();
    Measure(panel);
    EXPECT_EQ(fake.notifications.size(), 1u) << "the second end not said as a client hears it";
    EXPECT_TRUE(fake.events.empty());
    EXPECT_EQ(fake.co_initialized, 1);
    EXPECT_EQ(fake.LookUps("oleacc.dll!CreateStdAccessibleObject"), 1);
}

// A client may hold the reading's object after its window is gone: every call then says the
// object is disconnected, and letting it go is safe. It has no value, and its identity is
// asked for where the standard object has one, and only there.
TEST_F(AccessibleReadingTest, AnObjectHeldPastItsWindowAnswersThatItIsGone) {
    for (const bool identity : {true, false}) {
        SCOPED_TRACE(identity ? "a standard object with its identity (XP on)" : "one without (2000)");
        Forget();
        fake = FakeWindows{};
        fake.standard_has_identity = identity;
        fake.screen_reader = true;
        Application application(u"Accessible reading");
        {
            Panel panel(application, "0.", FakeLookUp);
            panel.CreateIn(application.handle(), {0, 0, 40, 20}, -10);
            Measure(panel);
            ASSERT_TRUE(fake.wrapped);
            EXPECT_EQ(NameOf(fake.wrapped), L"12 秒、計測終了");
            BSTR text = nullptr;
            ASSERT_EQ(fake.wrapped->get_accDescription(Self(), &text), S_OK);
            EXPECT_EQ(Taken(text), L"経過時間");
            text = reinterpret_cast<BSTR>(1);
            EXPECT_EQ(fake.wrapped->get_accValue(Self(), &text), DISP_E_MEMBERNOTFOUND);
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(IdentityOf(fake.wrapped), identity ? S_OK : E_NOINTERFACE);
        }
        BSTR text = nullptr;
        VARIANT role{};
        EXPECT_EQ(fake.wrapped->get_accName(Self(), &text), RPC_E_DISCONNECTED);
        EXPECT_EQ(fake.wrapped->get_accDescription(Self(), &text), RPC_E_DISCONNECTED);
        EXPECT_EQ(fake.wrapped->get_accValue(Self(), &text), RPC_E_DISCONNECTED);
        EXPECT_EQ(fake.wrapped->get_accRole(Self(), &role), RPC_E_DISCONNECTED);
        LONG count = 0;
        EXPECT_EQ(fake.wrapped->get_accChildCount(&count), RPC_E_DISCONNECTED);
        EXPECT_EQ(IdentityOf(fake.wrapped), identity ? RPC_E_DISCONNECTED : E_NOINTERFACE);
        EXPECT_EQ(fake.wrapped->Release(), 0u);
        fake.wrapped = nullptr;
    }
}

// Text that cannot be made, for want of memory, is a failed call, never an exception through
// the system's stub.
TEST_F(AccessibleReadingTest, AFailedAllocationInsideACallReturnsOutOfMemory) {
    Application application(u"Accessible reading");
    AccessibleReading reading(FakeLookUp, []() -> std::wstring { throw std::bad_alloc(); });
    IAccessible* const object = ObjectFrom(reading.Answer(application.handle(), 0, OBJID_CLIENT));
    ASSERT_TRUE(object);
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(object->get_accName(Self(), &name), E_OUTOFMEMORY);
    EXPECT_EQ(name, nullptr);
    BSTR value = nullptr;
    EXPECT_EQ(object->get_accValue(Self(), &value), DISP_E_MEMBERNOTFOUND);
    object->Release();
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
    EXPECT_EQ(fake.events[0].event, DWORD{EVENT_OBJECT_NAMECHANGE});
}

// The program's end, as WinMain has it: the form closed inside the message loop, the form
// object gone after it. COM is let go once the loop has ended, once for each success of
// CoInitialize and never without one; a WM_GETOBJECT that reaches the form once it has begun
// to close gets the default handling and loads nothing again.
class ClosingTest : public test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        windows = &fake;
        lookup = FakeLookUp;
    }
    void TearDown() override {
        FormTest::TearDown();
        windows = nullptr;
    }

    static LRESULT CALLBACK AfterEachMessage(int code, WPARAM wparam, LPARAM lparam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
        if (code == HC_ACTION && message->message == WM_DESTROY && closing_) {
            const LRESULT answer = ::SendMessageW(closing_->form_, WM_GETOBJECT, 0, OBJID_CLIENT);
            closing_->answers_after_destroy_.push_back(answer);
            if (IAccessible* const object = ObjectFrom(answer)) object->Release();
        }
        return ::CallNextHookEx(nullptr, code, wparam, lparam);
    }

    FakeWindows fake;
    HWND form_ = nullptr;
    std::vector<LRESULT> answers_after_destroy_;  // after each window's WM_DESTROY
    static inline ClosingTest* closing_ = nullptr;
};

TEST_F(ClosingTest, ComIsLetGoAfterTheMessageLoopAndTheClosingFormAnswersNoMore) {
    const struct {
        const char* what;
        HRESULT co_initialize;
        std::size_t uninitialized;
    } cases[] = {
        {"COM taken", S_OK, 1},
        {"COM already taken on the thread", S_FALSE, 1},
        {"COM refused: the thread has another apartment", RPC_E_CHANGED_MODE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeWindows{};
        fake.co_initialize_result = c.co_initialize;
        MakeForm("");
        form_ = fake.window = form->handle();
        const LRESULT answer = ::SendMessageW(form_, WM_GETOBJECT, 0, OBJID_CLIENT);
        if (SUCCEEDED(c.co_initialize)) EXPECT_EQ(NameFrom(answer), L"0 秒、待機中");
        else if (IAccessible* const object = ObjectFrom(answer)) object->Release();
        ASSERT_EQ(fake.co_initialized, 1);

        answers_after_destroy_.clear();
        closing_ = this;
        const HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, AfterEachMessage, nullptr, ::GetCurrentThreadId());
        ASSERT_TRUE(hook);
        ::PostMessageW(form_, WM_CLOSE, 0, 0);
        application->Run(SW_SHOWNORMAL);
        fake.loop_ended = true;
        ::UnhookWindowsHookEx(hook);
        closing_ = nullptr;
        EXPECT_FALSE(::IsWindow(form_));
        // The form's WM_DESTROY and its windows' (the panel's among them).
        ASSERT_GE(answers_after_destroy_.size(), 2u);
        for (const LRESULT late : answers_after_destroy_) EXPECT_EQ(late, 0) << "answered once closing";
        EXPECT_EQ(fake.co_initialized, 1) << "loaded again while closing";
        CloseForm();
        ASSERT_EQ(fake.uninitialized.size(), c.uninitialized) << "CoUninitialize for each success of CoInitialize";
        for (const Uninitialized& u : fake.uninitialized) {
            EXPECT_FALSE(u.window_there) << "CoUninitialize inside DestroyWindow";
            EXPECT_TRUE(u.loop_ended) << "CoUninitialize before the message loop had ended";
        }
        EXPECT_EQ(fake.com_held, 0);
    }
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
