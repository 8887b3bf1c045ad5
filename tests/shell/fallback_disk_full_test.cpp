// A disk that fills during the fallback write, for real: ctest runs this program under a
// file size limit of 10 bytes (prlimit --fsize=10, SIGXFSZ ignored), so the 46 bytes of the
// built-in watch list are cut short by the system itself. The program says so in its error
// box, leaves no cut-short file that would be read as the user's list next time, and runs on.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/texts.h"
#include "form_fixture.h"
#include "shell/handles.h"

namespace zub::test {
namespace {

// True when a write of 46 bytes to a new file is refused or cut short here.
bool WritesAreCutShort(const std::string& scratch) {
    DWORD written = 0;
    BOOL ok = FALSE;
    {
        const UniqueFile file(::CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        if (!file) return false;
        ok = ::WriteFile(file.get(), std::string(46, 'x').data(), 46, &written, nullptr);
    }
    ::DeleteFileA(scratch.c_str());
    return !ok || written < 46;
}

class FallbackDiskFull : public FormTest {};

TEST_F(FallbackDiskFull, IsReportedAndLeavesNoCutShortFile) {
    if (!WritesAreCutShort(folder.File("scratch")))
        GTEST_SKIP() << "needs a file size limit below 46 bytes: ctest runs it under prlimit --fsize=10";

    ErrorBoxWatcher boxes;
    CreateForm(nullptr);
    EXPECT_EQ(boxes.text(), std::string(texts::kStreamWriteError) + ".");
    EXPECT_EQ(::GetFileAttributesA(watch_list_file().c_str()), INVALID_FILE_ATTRIBUTES)
        << "a cut-short watch list was left: " << ReadFileBytes(watch_list_file()).value_or("").size() << " bytes";
    EXPECT_EQ(form->watch_list().titles(),
              (std::vector<std::string_view>{texts::kBuiltInTitle1, texts::kBuiltInTitle2}));

    const double start = form->StartTime();
    EXPECT_TRUE(PumpUntil([&] { return form->StartTime() != start; })) << "the ticks stopped";
    EXPECT_EQ(boxes.boxes(), 1);
}

}  // namespace
}  // namespace zub::test
