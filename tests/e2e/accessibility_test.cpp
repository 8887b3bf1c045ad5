// The reading as a screen reader meets it, from another process: an accessibility client
// (Microsoft Active Accessibility) reads the name of the object with the keyboard focus and
// of its children, and a WinEvent hook hears the program's change events for the focus: none
// while it counts, one when a measurement ends, whose object it reads as the event arrives.
//
// First: mingw-w64's import library of oleacc gives IID_IAccessible and the other ids of
// oleacc.h as calls of oleacc.dll, so a client linked with it would read an id from the bytes
// of a jump. With initguid.h before oleacc.h, the ids are defined in this file instead.
#include <initguid.h>

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

// COM for this thread, the client's.
class ComScope {
public:
    ComScope() { ::CoInitialize(nullptr); }
    ~ComScope() { ::CoUninitialize(); }
};

std::wstring Taken(BSTR text) {
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : L"(none)";
    ::SysFreeString(text);
    return taken;
}

VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// What a client reads of one object.
struct Read {
    std::wstring name, value, description;
    LONG role = 0, state = 0;
};

// The name alone, as a screen reader reads it on an event.
std::optional<std::wstring> ReadName(IAccessible* object, VARIANT child) {
    BSTR text = nullptr;
    if (!object || FAILED(object->get_accName(child, &text))) return std::nullopt;
    return Taken(text);
}

std::optional<Read> ReadObject(IAccessible* object) {
    const auto name = ReadName(object, Self());
    if (!name) return std::nullopt;
    Read read;
    read.name = *name;
    BSTR text = nullptr;
    read.value = SUCCEEDED(object->get_accValue(Self(), &text)) ? Taken(text) : L"(no value)";
    text = nullptr;
    read.description = SUCCEEDED(object->get_accDescription(Self(), &text)) ? Taken(text) : L"(none)";
    VARIANT role{}, state{};
    if (SUCCEEDED(object->get_accRole(Self(), &role)) && role.vt == VT_I4) read.role = role.lVal;
    if (SUCCEEDED(object->get_accState(Self(), &state)) && state.vt == VT_I4) read.state = state.lVal;
    return read;
}

// The client object of a window, as a screen reader gets it on that window's focus event.
IAccessible* ClientObject(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    narrow.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// The object with the keyboard focus and the objects of its children, each read in full.
struct FocusRead {
    HWND focus = nullptr;
    std::optional<Read> object;
    bool focus_is_self = false;  // get_accFocus of the object says the object itself
    std::vector<Read> children;
};

FocusRead ReadFocus(DWORD thread) {
    FocusRead read;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return read;
    read.focus = info.hwndFocus;
    IAccessible* object = ClientObject(info.hwndFocus);
    if (!object) return read;
    read.object = ReadObject(object);
    VARIANT focus{};
    read.focus_is_self = SUCCEEDED(object->get_accFocus(&focus)) && focus.vt == VT_I4 && focus.lVal == CHILDID_SELF;
    LONG count = 0;
    if (SUCCEEDED(object->get_accChildCount(&count)) && count > 0) {
        std::vector<VARIANT> children(static_cast<std::size_t>(count));
        LONG obtained = 0;
        if (SUCCEEDED(::AccessibleChildren(object, 0, count, children.data(), &obtained))) {
            for (LONG i = 0; i < obtained; ++i) {
                VARIANT& child = children[static_cast<std::size_t>(i)];
                // A child window comes as its window object, whose client is what is read.
                // Wine's standard client object gives plain child ids instead: the child
                // window of that number, in the order the system keeps them.
                HWND window = nullptr;
                if (child.vt == VT_I4) {
                    window = ::GetWindow(info.hwndFocus, GW_CHILD);
                    for (LONG n = 1; window && n < child.lVal; ++n) window = ::GetWindow(window, GW_HWNDNEXT);
                }
                if (child.vt == VT_DISPATCH && child.pdispVal) {
                    IAccessible* accessible = nullptr;
                    if (SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&accessible)))) {
                        ::WindowFromAccessibleObject(accessible, &window);
                        accessible->Release();
                    }
                }
                ::VariantClear(&child);
                if (!window) continue;
                if (IAccessible* client = ClientObject(window)) {
                    if (const auto child_read = ReadObject(client)) read.children.push_back(*child_read);
                    client->Release();
                }
            }
        }
    }
    object->Release();
    return read;
}

std::string Describe(const FocusRead& read) {
    if (!read.object) return "no object for the focus";
    std::string text = "focus: \"" + Narrow(read.object->name) + "\" = \"" + Narrow(read.object->value) +
                       "\" (" + Narrow(read.object->description) + ") role " + std::to_string(read.object->role) +
                       " state " + std::to_string(read.object->state);
    for (const Read& child : read.children)
        text += "; child \"" + Narrow(child.name) + "\" = \"" + Narrow(child.value) + "\"";
    return text;
}

// The focus on the form, read; the name of its object and of each child is the reading in
// these words, which no value repeats.
void ExpectReadInWords(ProgramUnderTest& program, const std::wstring& words) {
    const DWORD thread = ::GetWindowThreadProcessId(program.Form(), nullptr);
    FocusRead read;
    const bool read_so = WaitUntil([&] {
        read = ReadFocus(thread);
        return read.object && read.object->name == words;
    });
    EXPECT_TRUE(read_so) << Describe(read) << " (expected the name " << Narrow(words) << ")";
    if (!read.object) return;
    EXPECT_EQ(read.focus, program.Form());
    EXPECT_EQ(read.object->value, L"(no value)") << Describe(read);
    EXPECT_EQ(read.object->description, L"経過時間") << Describe(read);
    // Static text's role and state (read-only); the client with the focus says so.
    EXPECT_EQ(read.object->role, ROLE_SYSTEM_STATICTEXT) << Describe(read);
    EXPECT_TRUE(read.object->state & STATE_SYSTEM_READONLY) << Describe(read);
    EXPECT_TRUE(read.object->state & STATE_SYSTEM_FOCUSED) << Describe(read);
    EXPECT_TRUE(read.focus_is_self) << Describe(read);
    // The panel, the form's one child: the same words, never the bare caption.
    ASSERT_EQ(read.children.size(), 1u) << Describe(read);
    EXPECT_EQ(read.children[0].name, words) << Describe(read);
    EXPECT_EQ(read.children[0].value, L"(no value)") << Describe(read);
}

// Starts the program with one watched title and waits for its form.
bool StartWatching(ProgramUnderTest& program, const std::string& title) {
    return program.WriteWatchList(title + "\r\n") && program.Start() && program.WaitUntilFormShown();
}

TEST(Accessibility, TheFocusedObjectTellsTheReadingInWordsIdleWatchingAndFrozen) {
    ComScope com;
    const std::string title = UniqueTitle("ZUB Watch e2e heard");
    ProgramUnderTest program;
    ASSERT_TRUE(StartWatching(program, title));
    ASSERT_TRUE(BringToFront(program.Form(), program.Application()));

    ExpectReadInWords(program, L"0 秒、待機中");
    {
        TitledWindow watched(title);
        ASSERT_TRUE(program.WaitForReading("2 "));
        ExpectReadInWords(program, L"2 秒、計測中");
        ASSERT_TRUE(program.WaitForReading("3 "));
    }
    ASSERT_TRUE(WaitUntil([&] { return program.Reading() == "3."; })) << program.Reading().value_or("(none)");
    ExpectReadInWords(program, L"3 秒、計測終了");
    // What other programs read of the panel stays the caption.
    EXPECT_EQ(program.Reading(), "3.");
    EXPECT_EQ(program.Close(), 0u);
}

// The change events of one process's objects, heard by an out-of-context hook on a thread of
// its own, made before the process starts: Wine sends a process's events only to hooks that
// were there when it started, and a hook filtered by process hears nothing. As each event
// arrives, the hook reads the name of the object it names, as a screen reader does.
class EventLog {
public:
    EventLog() {
        thread_ = std::thread([this] { Run(); });
        WaitUntil([&] { return ready(); });
    }
    ~EventLog() {
        ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void set_program(DWORD process_id, HWND focus) {
        const std::lock_guard<std::mutex> lock(mutex_);
        process_id_ = process_id;
        focus_ = focus;
    }
    struct Event {
        DWORD event;
        HWND window;
        LONG object, child;
        std::wstring name;  // read when it arrived
    };
    // The name, value and live region changes of the process's windows' clients, and of the
    // focused window's own object (a screen reader takes a window's event as its client's).
    // The panel's own object is not among them: Windows raises its name change at every
    // caption, and a screen reader speaks that for the focus alone.
    std::vector<Event> changes() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    bool ready() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return hooked_;
    }
    void Run() {
        log_ = this;
        thread_id_ = ::GetCurrentThreadId();
        ComScope com;
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue, for WM_QUIT
        const HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_END, nullptr, Heard, 0, 0,
                                                     WINEVENT_OUTOFCONTEXT);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            hooked_ = hook != nullptr;
        }
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) ::DispatchMessageW(&message);
        if (hook) ::UnhookWinEvent(hook);
    }
    static void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (event != EVENT_OBJECT_NAMECHANGE && event != EVENT_OBJECT_VALUECHANGE &&
            event != EVENT_OBJECT_LIVEREGIONCHANGED)
            return;
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        {
            const std::lock_guard<std::mutex> lock(log_->mutex_);
            if (!process || process != log_->process_id_) return;
            if (object != OBJID_CLIENT && !(object == OBJID_WINDOW && window == log_->focus_)) return;
        }
        IAccessible* named = nullptr;
        VARIANT named_child{};
        std::wstring name = L"(no object)";
        if (SUCCEEDED(::AccessibleObjectFromEvent(window, static_cast<DWORD>(object), static_cast<DWORD>(child),
                                                  &named, &named_child))) {
            name = ReadName(named, named_child).value_or(L"(no name)");
            ::VariantClear(&named_child);
            named->Release();
        }
        const std::lock_guard<std::mutex> lock(log_->mutex_);
        log_->events_.push_back({event, window, object, child, name});
    }

    static inline thread_local EventLog* log_ = nullptr;
    mutable std::mutex mutex_;
    std::thread thread_;
    DWORD thread_id_ = 0;
    DWORD process_id_ = 0;
    HWND focus_ = nullptr;
    bool hooked_ = false;
    std::vector<Event> events_;
};

std::string Describe(const std::vector<EventLog::Event>& events) {
    std::string text;
    for (const auto& e : events)
        text += " event " + std::to_string(e.event) + " object " + std::to_string(e.object) + " \"" + Narrow(e.name) +
                "\";";
    return text;
}

// Two measurements, heard by a hook alone: the first before any client has asked for an
// object, the second after the hook's own reading of the first end has loaded them.
TEST(Accessibility, NothingIsRaisedForTheFocusWhileItCountsAndEachEndEventNamesTheEnd) {
    EventLog log;
    const std::string title = UniqueTitle("ZUB Watch e2e announced");
    ProgramUnderTest program;
    ASSERT_TRUE(StartWatching(program, title));
    log.set_program(program.process_id(), program.Form());
    for (const char* frozen : {"5.", "2."}) {
        SCOPED_TRACE(frozen);
        const std::string seconds(frozen, std::strlen(frozen) - 1);
        const std::wstring ended = std::wstring(seconds.begin(), seconds.end()) + L" 秒、計測終了";
        {
            TitledWindow watched(title);
            ASSERT_TRUE(program.WaitForReading("1 "));
            log.Clear();
            // Seconds of counting: the reading changes twice a second, the events never.
            ASSERT_TRUE(program.WaitForReading(seconds + " "));
            EXPECT_TRUE(log.changes().empty()) << "events while counting:" << Describe(log.changes());
        }
        ASSERT_TRUE(WaitUntil([&] { return program.Reading() == frozen; })) << program.Reading().value_or("(none)");
        // Before any client, the one way there is: the focus's name change. After it, where
        // the UI Automation notification is taken (10 1709 on), no event at all.
        const bool first = frozen == std::string("5.");
        if (first) {
            EXPECT_TRUE(WaitUntil([&] { return !log.changes().empty(); })) << "nothing raised at the end";
        }
        // Once at most: a moment more brings no second one.
        EXPECT_TRUE(HoldsFor([&] { return log.changes().size() <= 1; }, Duration(1000))) << Describe(log.changes());
        const auto changes = log.changes();
        ASSERT_LE(changes.size(), 1u) << Describe(changes);
        if (changes.empty()) continue;
        // For the form's client, the object with the focus, named the end in words.
        EXPECT_EQ(changes[0].window, program.Form());
        EXPECT_EQ(changes[0].object, OBJID_CLIENT);
        EXPECT_EQ(changes[0].child, CHILDID_SELF);
        if (first) {
            EXPECT_EQ(changes[0].event, DWORD{EVENT_OBJECT_NAMECHANGE});
        }
        EXPECT_EQ(changes[0].name, ended) << Describe(changes);
    }
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
}  // namespace zub::e2e
