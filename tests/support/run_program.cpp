#include "support/run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

std::string orvane_binary()
{
    const char* configured = std::getenv("ORVANE_TEST_BINARY");
    return configured != nullptr && *configured != '\0' ? configured : ORVANE_BINARY;
}

namespace {

const char* launcher()
{
    const char* configured = std::getenv("ORVANE_TEST_LAUNCHER");
    return configured != nullptr && *configured != '\0' ? configured : nullptr;
}

// A launcher from qemu-user (qemu-aarch64-static and the like) runs the file
// that follows its options and gives it the argv[0] that follows -0.
bool launcher_is_qemu()
{
    return std::strncmp(launcher(), "qemu-", 5) == 0 || std::strstr(launcher(), "/qemu-") != nullptr;
}

// argv for the run: [wrapper,] [launcher,] program path, arguments. Wine has
// no way to set the program's argv[0]: the tests that need one copy the
// binary there.
std::vector<std::string> command_for(const std::vector<std::string>& arguments, const run_options& options)
{
    std::vector<std::string> command = options.wrapper;
    if (launcher() == nullptr) {
        command.push_back(options.program_path.empty() ? orvane_binary() : options.program_path);
    } else if (launcher_is_qemu() && !options.program_path.empty()) {
        command.insert(command.end(), {launcher(), "-0", options.program_path, orvane_binary()});
    } else {
        const std::string program = options.program_path.empty() ? orvane_binary() : options.program_path;
        command.insert(command.end(), {launcher(), program});
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

[[noreturn]] void exec_child(const std::vector<std::string>& command, const run_options& options, int output_fd)
{
    dup2(output_fd, STDOUT_FILENO);
    close(output_fd);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) {
        _exit(126);
    }
    // A test program that writes into named pipes ignores SIGPIPE, and exec
    // would pass that on; the program under test starts as a shell starts it.
    std::signal(SIGPIPE, SIG_DFL);
    if (options.file_size_limit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.file_size_limit, options.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!options.wrapper.empty()) {
        // LeakSanitizer stops with an error in a process that is traced, so
        // a build with it checks for leaks only in the runs that are not.
        const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
        const std::string without_leak_check =
            std::string(sanitizer_options != nullptr ? sanitizer_options : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", without_leak_check.c_str(), 1);
    }
    if (options.before_exec) {
        options.before_exec();
    }
    std::vector<std::string> words = command;
    for (std::string& word : words) {
        const std::size_t pid_mark = word.find("{pid}");
        if (pid_mark != std::string::npos) {
            word.replace(pid_mark, 5, std::to_string(getpid()));
        }
    }
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    if (!options.wrapper.empty()) {
        execvp(options.wrapper.front().c_str(), argv.data());
    } else if (launcher() != nullptr) {
        execvp(launcher(), argv.data());
    } else {
        execv(orvane_binary().c_str(), argv.data());
    }
    _exit(127);
}

std::string read_all(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

} // namespace

std::string program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= directories.size();) {
        std::size_t end = directories.find(':', start);
        end = end == std::string::npos ? directories.size() : end;
        const std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

bool under_launcher()
{
    return launcher() != nullptr;
}

bool under_qemu()
{
    return launcher() != nullptr && launcher_is_qemu();
}

started_run start_orvane(const std::vector<std::string>& arguments, const run_options& options)
{
    const std::vector<std::string> command = command_for(arguments, options);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-1, -1};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        exec_child(command, options, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    return {child, pipe_fds[0]};
}

program_result finish_orvane(const started_run& run)
{
    if (run.pid < 0) {
        return {"could not start the run", -1};
    }
    program_result result{read_all(run.output_fd), -1};
    close(run.output_fd);
    int wait_status = 0;
    while (waitpid(run.pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
    return result;
}

program_result run_orvane(const std::vector<std::string>& arguments, const run_options& options)
{
    return finish_orvane(start_orvane(arguments, options));
}
