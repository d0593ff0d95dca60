// An input typed at a terminal ends with one Ctrl-D, as it does for cat or
// any filter: once an input has reported its end, the run reads it no more.
// A run that read again would wait for a second Ctrl-D that a user has no
// reason to type.

#include "support/good_inputs.h"
#include "support/platform.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const std::string typed_data = ":0100010042BC\n:00000001FF\n";

bool write_all(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Whether the run's output closes (the run ended) within milliseconds.
bool ends_within(int output, int milliseconds)
{
    pollfd watched{output, POLLIN, 0};
    while (poll(&watched, 1, milliseconds) > 0) {
        char buffer[256];
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got <= 0) {
            return true;
        }
    }
    return false;
}

TEST(TerminalInput, OneCtrlDEndsAnInputTypedAtATerminal)
{
    if (on_windows()) {
        GTEST_SKIP() << "Windows has no terminal devices to read as a file";
    }
    ORVANE_END_TEST_IF_UNMET(need_terminal());
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminal_name = ptsname(terminal);
    const std::string directory = make_scratch_directory();
    write_file(directory + "/prog.hex", good_prog);

    run_options options;
    options.directory = directory;
    options.before_exec = [terminal_name] {
        const int typed = open(terminal_name.c_str(), O_RDWR);
        if (typed < 0 || dup2(typed, STDIN_FILENO) < 0) {
            _exit(125);
        }
        close(typed);
    };
    const started_run run = start_orvane({"prog.hex", "/dev/stdin"}, options);
    ASSERT_GE(run.pid, 0);
    // Typed as a user types it, the end of input at the start of a line.
    termios settings{};
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    const std::string end_of_input(1, static_cast<char>(settings.c_cc[VEOF]));
    ASSERT_TRUE(write_all(terminal, typed_data + end_of_input));

    const bool ended = ends_within(run.output_fd, 10000);
    if (!ended) {
        write_all(terminal, end_of_input); // a second one, so that the run ends
    }
    const program_result result = finish_orvane(run);
    close(terminal);
    EXPECT_TRUE(ended) << "the run waited for a second end of input";
    EXPECT_EQ(result.status, 0);
    memory_image image{};
    image[0] = 0x41;
    image[1] = 0x42;
    EXPECT_TRUE(read_file(directory + "/prog.mif") == expected_mif(image)) << "prog.mif is not the MIF";
    remove_tree(directory);
}

} // namespace
