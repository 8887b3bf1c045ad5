#include "shell/accessible_reading.h"

#include <oleacc.h>

#include <new>

#include "core/stopwatch.h"
#include "core/texts.h"
#include "shell/wide_text.h"

namespace zub {
namespace {

// Not in headers that stop before Windows 8 and 10 1709.
constexpr GUID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kAccPropServicesInterface = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kAccIdentityInterface = {0x7852b78d, 0x1cfd, 0x41c1, {0xa6, 0x15, 0x9c, 0x0c, 0x85, 0x96, 0x0b, 0x5f}};
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLiveSettingPolite = 1;
constexpr DWORD kProviderFromAccessibleDefault = 0;  // UIA_PFIA_DEFAULT
constexpr int kNotificationActionCompleted = 2;       // NotificationKind_ActionCompleted
// Queued behind what the screen reader is saying: the page has MostRecent supersede the
// earlier ones from the program, and NVDA cancels its speech for it as for ImportantMostRecent.
constexpr int kNotificationAll = 2;                   // NotificationProcessing_All
constexpr std::wstring_view kEndActivity = L"ZUBWatch.MeasurementEnded";

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The DLLs two screen readers load into every program, JAWS's and Dolphin's: neither is known
// to speak a Win32 program's UI Automation notifications; both speak the focus's name change.
constexpr const wchar_t* kReadersIgnoringNotifications[] = {L"jhook.dll", L"dolwinhk.dll"};

// The whole seconds of a caption, in words.
std::wstring Seconds(std::string_view caption) {
    const std::string_view seconds = WholeSecondsOf(caption);
    return std::wstring(seconds.begin(), seconds.end()) + std::wstring(Wide(texts::kSecondsUtf16));
}

}  // namespace

std::wstring ReadingInWords(std::string_view caption, ReadingState state) {
    const std::u16string_view word = state == ReadingState::kCounting ? texts::kCountingUtf16
                                     : state == ReadingState::kEnded  ? texts::kEndedUtf16
                                                                      : texts::kWaitingUtf16;
    return Seconds(caption) + std::wstring(Wide(texts::kWordSeparatorUtf16)) + std::wstring(Wide(word));
}

std::wstring EndInWords(std::string_view caption) {
    return std::wstring(Wide(texts::kEndedUtf16)) + std::wstring(Wide(texts::kWordSeparatorUtf16)) + Seconds(caption);
}

// The calls the objects need, found once oleacc is loaded.
struct AccessibleReading::Calls {
    HRESULT(WINAPI* create_standard)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* lresult_from_object)(REFIID, WPARAM, IUnknown*) = nullptr;
    HRESULT(WINAPI* co_initialize)(void*) = nullptr;
    void(WINAPI* co_uninitialize)() = nullptr;
    HRESULT(WINAPI* co_create_instance)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;
    HRESULT(WINAPI* co_disconnect_object)(IUnknown*, DWORD) = nullptr;
    BSTR(WINAPI* sys_alloc_string_len)(const OLECHAR*, UINT) = nullptr;
    void(WINAPI* sys_free_string)(BSTR) = nullptr;
    HRESULT(WINAPI* provider_from_accessible)(IAccessible*, long, DWORD, IUnknown**) = nullptr;
    HRESULT(WINAPI* raise_notification)(IUnknown*, int, int, BSTR, BSTR) = nullptr;
};

// The reading's object: the system's standard object of the window's client, with the
// reading's name, description, role and state in place of its own, and no value. Once
// disconnected (its window gone) it answers every call that it is. Its identity (window,
// object, child), by which the system matches it to the live region's property and to
// events, is the standard object's, where the standard object has one (not on 2000, nor Wine's).
// No C++ exception leaves a call: the system's stubs would pass it on to the client.
class ReadingObject final : public IAccessible, public IAccIdentity {
public:
    ReadingObject(const AccessibleReading& owner, IAccessible* standard)
        : owner_(&owner), standard_(standard), has_identity_(HasIdentity(standard)) {}

    void Disconnect() {
        owner_ = nullptr;
        if (standard_) standard_->Release();
        standard_ = nullptr;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (id == kAccIdentityInterface && has_identity_)
            *object = static_cast<IAccIdentity*>(this);
        else if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible))
            *object = static_cast<IAccessible*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&references_);
        if (left == 0) {
            Disconnect();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IAccIdentity
    HRESULT STDMETHODCALLTYPE GetIdentityString(DWORD child, BYTE** identity, DWORD* size) override {
        return Forward([&](IAccessible* s) {
            IAccIdentity* const standard_identity = StandardIdentity(s);
            if (!standard_identity) return E_NOTIMPL;
            const HRESULT result = standard_identity->GetIdentityString(child, identity, size);
            standard_identity->Release();
            return result;
        });
    }

    // IDispatch: no type information; clients call IAccessible itself.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return count ? S_OK : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible: the reading's own, as static text has them (name, role, read-only state),
    // the reading in words as the name, what it is as the description, and no value: a
    // screen reader that reads both would say the reading twice.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child)) return Forward([&](IAccessible* s) { return s->get_accName(child, name); });
        return Text(name, [this] { return owner_->words_(); });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        if (!IsSelf(child)) return Forward([&](IAccessible* s) { return s->get_accDescription(child, text); });
        return Text(text, [] { return std::wstring(Wide(texts::kReadingDescriptionUtf16)); });
    }
    // A push button's way, by the page of return values: the property is not there.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!IsSelf(child)) return Forward([&](IAccessible* s) { return s->get_accValue(child, value); });
        if (!value) return E_POINTER;
        *value = nullptr;
        return standard_ ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child) || !role) return Forward([&](IAccessible* s) { return s->get_accRole(child, role); });
        if (!standard_) return RPC_E_DISCONNECTED;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_STATICTEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const HRESULT result = Forward([&](IAccessible* s) { return s->get_accState(child, state); });
        if (result == S_OK && IsSelf(child) && state->vt == VT_I4) state->lVal |= STATE_SYSTEM_READONLY;
        return result;
    }

    // The rest as the standard object has them: place, parent, children, focus.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Forward([&](IAccessible* s) { return s->get_accParent(parent); });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return Forward([&](IAccessible* s) { return s->get_accChildCount(count); });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return Forward([&](IAccessible* s) { return s->get_accChild(child, object); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
        return Forward([&](IAccessible* s) { return s->get_accHelp(child, text); });
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return Forward([&](IAccessible* s) { return s->get_accHelpTopic(file, child, topic); });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return Forward([&](IAccessible* s) { return s->get_accKeyboardShortcut(child, text); });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return Forward([&](IAccessible* s) { return s->get_accFocus(focus); });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return Forward([&](IAccessible* s) { return s->get_accSelection(selection); });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
        return Forward([&](IAccessible* s) { return s->get_accDefaultAction(child, text); });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return Forward([&](IAccessible* s) { return s->accSelect(flags, child); });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT child) override {
        return Forward([&](IAccessible* s) { return s->accLocation(x, y, width, height, child); });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return Forward([&](IAccessible* s) { return s->accNavigate(direction, start, end); });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return Forward([&](IAccessible* s) { return s->accHitTest(x, y, child); });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return Forward([&](IAccessible* s) { return s->accDoDefaultAction(child); });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return Forward([&](IAccessible* s) { return s->put_accName(child, name); });
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return Forward([&](IAccessible* s) { return s->put_accValue(child, value); });
    }

private:
    ~ReadingObject() = default;

    static IAccIdentity* StandardIdentity(IAccessible* standard) {
        IAccIdentity* identity = nullptr;
        const HRESULT result = standard->QueryInterface(kAccIdentityInterface, reinterpret_cast<void**>(&identity));
        return SUCCEEDED(result) ? identity : nullptr;
    }
    static bool HasIdentity(IAccessible* standard) {
        IAccIdentity* const identity = StandardIdentity(standard);
        if (identity) identity->Release();
        return identity != nullptr;
    }
    template <typename Call>
    HRESULT Forward(Call call) {
        return standard_ ? call(standard_) : RPC_E_DISCONNECTED;
    }
    // A text made by `make`, as a string the client frees.
    template <typename Make>
    HRESULT Text(BSTR* text, Make make) const noexcept {
        if (!owner_) return RPC_E_DISCONNECTED;
        if (!text) return E_POINTER;
        *text = nullptr;
        try {
            const std::wstring words = make();
            *text = owner_->calls_->sys_alloc_string_len(words.data(), static_cast<UINT>(words.size()));
            return *text ? S_OK : E_OUTOFMEMORY;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    LONG references_ = 1;
    const AccessibleReading* owner_;
    IAccessible* standard_;
    const bool has_identity_;
};

AccessibleReading::AccessibleReading(FunctionLookup lookup, std::function<std::wstring()> words)
    : lookup_(lookup), words_(std::move(words)), calls_(std::make_unique<Calls>()) {}

AccessibleReading::~AccessibleReading() {
    Disconnect();
    // Each success of CoInitialize undone once, never inside DestroyWindow: CoUninitialize may
    // run a modal loop that drops the window's messages.
    const Calls& c = *calls_;
    if (com_initialized_ && c.co_uninitialize) c.co_uninitialize();
    com_initialized_ = false;
}

bool AccessibleReading::Load() {
    if (!loaded_) {
        loaded_ = true;
        LoadSystemAccessibilityLibraries();
        Calls& c = *calls_;
        c.create_standard = Find<decltype(c.create_standard)>("oleacc.dll", "CreateStdAccessibleObject");
        c.lresult_from_object = Find<decltype(c.lresult_from_object)>("oleacc.dll", "LresultFromObject");
        c.co_initialize = Find<decltype(c.co_initialize)>("ole32.dll", "CoInitialize");
        c.co_uninitialize = Find<decltype(c.co_uninitialize)>("ole32.dll", "CoUninitialize");
        c.co_create_instance = Find<decltype(c.co_create_instance)>("ole32.dll", "CoCreateInstance");
        c.co_disconnect_object = Find<decltype(c.co_disconnect_object)>("ole32.dll", "CoDisconnectObject");
        c.sys_alloc_string_len = Find<decltype(c.sys_alloc_string_len)>("oleaut32.dll", "SysAllocStringLen");
        c.sys_free_string = Find<decltype(c.sys_free_string)>("oleaut32.dll", "SysFreeString");
        // Windows 8 on (by its page), and 10 1709 on.
        c.provider_from_accessible =
            Find<decltype(c.provider_from_accessible)>("uiautomationcore.dll", "UiaProviderFromIAccessible");
        c.raise_notification = Find<decltype(c.raise_notification)>("uiautomationcore.dll", "UiaRaiseNotificationEvent");
        // Marshalling the objects to clients needs COM on this thread, the window's.
        if (c.co_initialize) {
            const HRESULT result = c.co_initialize(nullptr);
            com_initialized_ = SUCCEEDED(result);  // S_FALSE too: each success is undone once
        }
    }
    const Calls& c = *calls_;
    return c.create_standard && c.lresult_from_object && c.sys_alloc_string_len;
}

ReadingObject* AccessibleReading::ObjectFor(HWND window) {
    for (const Served& served : served_)
        if (served.window == window) return served.object;
    if (!window || !Load()) return nullptr;
    IAccessible* standard = nullptr;
    if (FAILED(calls_->create_standard(window, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&standard))) ||
        !standard)
        return nullptr;
    served_.push_back({window, new ReadingObject(*this, standard)});
    if (window == announced_) MakeLiveRegion(window);
    return served_.back().object;
}

// Microsoft's pattern for a Win32 live region: the LiveSetting property set once through
// IAccPropServices (Windows 8 on), then EVENT_OBJECT_LIVEREGIONCHANGED at each change.
// Windows 7 takes the property too, but no screen reader there knows live regions: only
// where UiaProviderFromIAccessible is (Windows 8 on, by its page) is the region made.
void AccessibleReading::MakeLiveRegion(HWND window) {
    if (!calls_->co_create_instance || !calls_->provider_from_accessible) return;
    if (!properties_ && FAILED(calls_->co_create_instance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER,
                                                          kAccPropServicesInterface,
                                                          reinterpret_cast<void**>(&properties_))))
        properties_ = nullptr;
    if (!properties_) return;
    VARIANT polite{};
    polite.vt = VT_I4;
    polite.lVal = kLiveSettingPolite;
    live_region_ =
        SUCCEEDED(properties_->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty,
                                           polite));
}

LRESULT AccessibleReading::Answer(HWND window, WPARAM wparam, LPARAM lparam) {
    // A server no longer answers once it begins to close down (the WM_GETOBJECT page).
    if (closed_) return 0;
    // The object's number is a DWORD in lParam, sign-extended on 64-bit Windows or not.
    if (static_cast<LONG>(static_cast<DWORD>(lparam)) != OBJID_CLIENT) return 0;
    ReadingObject* const object = ObjectFor(window);
    if (!object) return 0;
    const LRESULT result = calls_->lresult_from_object(__uuidof(IAccessible), wparam, static_cast<IAccessible*>(object));
    return result > 0 ? result : 0;
}

void AccessibleReading::AnnounceEnd(std::wstring_view words) {
    if (!announced_ || closed_) return;
    // Nothing loaded for nobody: with no client yet and no screen reader, user32's event.
    ReadingObject* const object = loaded_ || ScreenReaderRuns() ? ObjectFor(announced_) : nullptr;
    // One announcement, never two: where UI Automation takes the notification, the WinEvents
    // that would make the same screen reader speak again are not raised. Where a screen
    // reader that ignores it runs, the focus's name change alone, which each of them speaks.
    const bool ignored = NotificationsIgnored();
    if (object && !ignored && RaiseNotification(object, words)) return;
    Notify(live_region_ && !ignored ? EVENT_OBJECT_LIVEREGIONCHANGED : EVENT_OBJECT_NAMECHANGE, announced_);
}

bool AccessibleReading::ScreenReaderRuns() const {
    // In user32 since Windows 95 and 2000; looked up all the same, as the tests see it.
    const auto parameters = Find<BOOL(WINAPI*)(UINT, UINT, void*, UINT)>("user32.dll", "SystemParametersInfoW");
    BOOL runs = FALSE;
    return parameters && parameters(SPI_GETSCREENREADER, 0, &runs, 0) && runs;
}

bool AccessibleReading::NotificationsIgnored() const {
    const auto module = Find<HMODULE(WINAPI*)(LPCWSTR)>("kernel32.dll", "GetModuleHandleW");
    if (!module) return false;
    for (const wchar_t* hook : kReadersIgnoringNotifications)
        if (module(hook)) return true;
    return false;
}

bool AccessibleReading::RaiseNotification(ReadingObject* object, std::wstring_view words) const {
    const Calls& c = *calls_;
    if (!c.provider_from_accessible || !c.raise_notification || !c.sys_free_string) return false;
    IUnknown* provider = nullptr;
    if (FAILED(c.provider_from_accessible(object, CHILDID_SELF, kProviderFromAccessibleDefault, &provider)) ||
        !provider)
        return false;
    const BSTR text = c.sys_alloc_string_len(words.data(), static_cast<UINT>(words.size()));
    const BSTR activity = c.sys_alloc_string_len(kEndActivity.data(), static_cast<UINT>(kEndActivity.size()));
    const HRESULT result =
        text && activity
            ? c.raise_notification(provider, kNotificationActionCompleted, kNotificationAll, text, activity)
            : E_OUTOFMEMORY;
    c.sys_free_string(text);
    c.sys_free_string(activity);
    provider->Release();
    return SUCCEEDED(result);
}

void AccessibleReading::Notify(DWORD event, HWND window) const {
    // In user32 since Windows 98 and 2000; looked up all the same, as the tests see it.
    const auto notify = Find<void(WINAPI*)(DWORD, HWND, LONG, LONG)>("user32.dll", "NotifyWinEvent");
    if (notify) notify(event, window, OBJID_CLIENT, CHILDID_SELF);
}

void AccessibleReading::Disconnect() {
    closed_ = true;
    const Calls& c = *calls_;
    for (const Served& served : served_) {
        served.object->Disconnect();
        // Clients in other processes hold it through COM's stubs: they are cut off now.
        if (c.co_disconnect_object) c.co_disconnect_object(static_cast<IAccessible*>(served.object), 0);
        served.object->Release();
    }
    served_.clear();
    if (properties_) {
        if (live_region_) {
            GUID live_setting = kLiveSettingProperty;
            properties_->ClearHwndProps(announced_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &live_setting, 1);
        }
        properties_->Release();
        properties_ = nullptr;
    }
    live_region_ = false;
}

}  // namespace zub
