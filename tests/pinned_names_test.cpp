// The pinned names are read-only once the run is ready to be confined. The
// filter allows rename and unlink on their addresses alone, whatever those
// hold: a stray write that could still change what lies there could point
// the rename at any name. In a child process, a write into either name must
// work before the run is confined (so the test tests something real) and end
// the process with SIGSEGV after.

#include "output/pinned_names.h"
#include "sandbox/sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a child that pins the names, is confined or not, and writes one byte
// into the first character of one of them ended: its wait status.
int write_into_pinned_name(bool confined, const char* pinned_names::*name)
{
    const pid_t child = fork();
    if (child == 0) {
        pinned_names pinned{};
        if (pin_names("./.orvane-1-0.tmp", "prog.mif", pinned) < 0) {
            _exit(2);
        }
        if (confined) {
            confine_run("./", pinned, {});
        }
        // The system's own action, not a sanitizer's report: the process ends
        // by the signal the fault raises.
        std::signal(SIGSEGV, SIG_DFL);
        *const_cast<volatile char*>(pinned.*name) = 'x';
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(PinnedNames, AWriteIntoEitherEndsAConfinedRun)
{
    const struct {
        const char* what;
        const char* pinned_names::*name;
    } names[] = {
        {"the temporary", &pinned_names::temporary},
        {"the final name", &pinned_names::final_name},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        const int before = write_into_pinned_name(false, n.name);
        EXPECT_TRUE(WIFEXITED(before) && WEXITSTATUS(before) == 0) << "wait status " << before;
        const int after = write_into_pinned_name(true, n.name);
        EXPECT_TRUE(WIFSIGNALED(after) && WTERMSIG(after) == SIGSEGV) << "wait status " << after;
    }
}

} // namespace
