// DLLs beside the program: a DLL placed beside ZUBW.exe under a system DLL's name is never
// loaded, neither when the program starts, nor when its first measurement ends, nor when an
// accessibility client first asks for its objects; the sound is still played by the system's
// winmm, and the objects made by the system's oleacc, which no end loads for nobody.
//
// Wine takes its own DLLs first where Windows would look in the program's folder first:
// this test runs with native-first load order for the planted names (see CMakeLists.txt), so
// Wine searches as Windows does, and with winmm's trace written to the file ZUB_TRACE names.
#include <gtest/gtest.h>

#include <initguid.h>  // before oleacc.h: its ids defined here (accessibility_test.cpp tells why)

#include <windows.h>

#include <oleacc.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/e2e/driver.h"

namespace zub::e2e {
namespace {

// winmm itself, a DLL winmm imports, and those this system loads by name when a sound plays:
// the audio device layer and its drivers; the taskbar's pictures' dwmapi; and the screen
// reader's oleacc and uiautomationcore, loaded when a client first asks. None of them is a
// known DLL on every Windows.
const char* const kPlantedNames[] = {"winmm.dll",     "msacm32.dll", "mmdevapi.dll", "winealsa.drv",
                                     "winepulse.drv", "dwmapi.dll",  "oleacc.dll",   "uiautomationcore.dll"};

// A tenth of a second of silence: a sound file that winmm opens and plays.
std::string SilentWave() {
    const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t samples = 800;  // 8 kHz, 8 bits, mono
    return "RIFF" + u32(36 + samples) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) +
           u16(8) + "data" + u32(samples) + std::string(samples, char(0x80));
}

// Paths here are ASCII: Windows compares them without regard to case.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The full paths, in lower case, of the DLLs a process has loaded.
std::vector<std::string> LoadedModules(DWORD process_id) {
    std::vector<std::string> modules;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_id);
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    for (BOOL more = ::Module32First(snapshot, &module); more; more = ::Module32Next(snapshot, &module))
        modules.push_back(Lower(module.szExePath));
    ::CloseHandle(snapshot);
    return modules;
}

bool HasModule(DWORD process_id, const std::string& path) {
    const auto modules = LoadedModules(process_id);
    return std::find(modules.begin(), modules.end(), Lower(path)) != modules.end();
}

std::string SystemFolder() {
    char path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length < MAX_PATH ? length : 0);
}

// The Windows path of the Unix file the environment variable names (Wine's Z: is the Unix root).
std::string TraceFile() {
    const char* unix_path = std::getenv("ZUB_TRACE");
    if (!unix_path) return {};
    std::string path = std::string("Z:") + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

TEST(PlantedDlls, AreNotLoadedAtStartUpNorByTheFirstEndNorByTheFirstClient) {
    const std::string trace = TraceFile();
    ASSERT_FALSE(trace.empty()) << "run through CTest: ZUB_TRACE names the trace file";
    const std::string title = UniqueTitle("ZUB Watch e2e planted");
    ProgramUnderTest program;
    ASSERT_TRUE(program.WriteWatchList(title + "\r\n"));
    ASSERT_TRUE(WriteFileBytes(program.folder() + "\\ZUBW.wav", SilentWave()));
    std::string planted = ProgramPath();
    planted.replace(planted.size() - std::strlen("ZUBW.exe"), std::string::npos, "planted_dll.dll");
    for (const char* name : kPlantedNames)
        ASSERT_TRUE(::CopyFileA(planted.c_str(), (program.folder() + "\\" + name).c_str(), FALSE)) << name;
    const auto marked = [&] {
        std::string names;
        for (const char* name : kPlantedNames) {
            const std::string mark = program.folder() + "\\" + name + ".loaded";
            if (::GetFileAttributesA(mark.c_str()) != INVALID_FILE_ATTRIBUTES) names += std::string(" ") + name;
        }
        return names;
    };
    const std::string system_winmm = SystemFolder() + "\\winmm.dll";
    const std::string system_oleacc = SystemFolder() + "\\oleacc.dll";

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitUntilFormShown());
    EXPECT_EQ(marked(), "") << "loaded at start-up";
    EXPECT_FALSE(HasModule(program.process_id(), system_winmm)) << "winmm is loaded before any sound";

    const COLORREF idle = ::GetSysColor(COLOR_BTNFACE), watching = ::GetSysColor(COLOR_WINDOW);
    {
        TitledWindow watched(title);
        ASSERT_TRUE(WaitUntil([&] { return program.PanelBackground() == watching; }))
            << "the measurement did not start";
    }
    // Back in the idle colour: the measurement has ended, and its sound has started.
    ASSERT_TRUE(WaitUntil([&] { return program.PanelBackground() == idle; })) << "the measurement did not end";
    EXPECT_TRUE(WaitUntil([&] { return HasModule(program.process_id(), system_winmm); }))
        << "the system's winmm is not loaded after the first sound";
    // The system's winmm traces the sound it is asked for (a planted one would write no trace):
    // ZUBW.wav, with no module and exactly SND_FILENAME | SND_ASYNC.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string text = Lower(ReadFileBytes(trace).value_or(""));
        return text.find("trace:winmm:") != std::string::npos && text.find("fdwsound=00020001") != std::string::npos &&
               text.find("zubw.wav") != std::string::npos;
    })) << "no sound of ZUBW.wav in winmm's trace " << trace;
    // What the system loads for the sound is loaded by the time it has played (only a wait: a
    // sound that never finishes is no fault here).
    WaitUntil([&] { return Lower(ReadFileBytes(trace).value_or("")).find("done playing") != std::string::npos; });
    EXPECT_EQ(marked(), "") << "loaded by the first sound";
    EXPECT_FALSE(HasModule(program.process_id(), system_oleacc)) << "oleacc loaded at an end no client hears";

    // A client asks for the object with the focus: the system's oleacc makes it.
    ::CoInitialize(nullptr);
    IAccessible* object = nullptr;
    EXPECT_EQ(::AccessibleObjectFromWindow(program.Form(), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                           reinterpret_cast<void**>(&object)),
              S_OK);
    if (object) object->Release();
    ::CoUninitialize();
    EXPECT_TRUE(HasModule(program.process_id(), system_oleacc)) << "the system's oleacc is not loaded for a client";
    EXPECT_EQ(marked(), "") << "loaded for the first client";
    EXPECT_EQ(program.Close(), 0u);
}

}  // namespace
}  // namespace zub::e2e
