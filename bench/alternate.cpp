// Times whole commands in turn, one run of each per round, so that whatever
// else the machine does reaches every command alike; hyperfine runs each
// command's runs as one block, and on a shared machine its blocks drift
// apart by more than the small differences between two builds.
//
//   orvane_alternate ROUNDS COMMAND...
//
// Each COMMAND is one argument, a program and its arguments separated by
// spaces (no shell, no quoting), started with its output thrown away. Prints
// each command's median wall-clock time in ms, its ratio to the last
// command's (the baseline, /bin/true for instance), and the medians of the
// differences, taken round by round, to the first command and to the
// baseline.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> split_words(const std::string& command)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < command.size()) {
        const std::size_t end = std::min(command.find(' ', start), command.size());
        if (end > start) {
            words.push_back(command.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

double now_ms()
{
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// One run of the command; its wall-clock time in ms, or -1 when it could not
// be started or did not exit with status 0.
double time_run(const std::vector<std::string>& words, const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const double start = now_ms();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return now_ms() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double median_difference(const std::vector<double>& times, const std::vector<double>& reference)
{
    std::vector<double> differences;
    for (std::size_t round = 0; round < times.size(); ++round) {
        differences.push_back(times[round] - reference[round]);
    }
    return median(differences);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s ROUNDS COMMAND... BASELINE\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<std::vector<std::string>> commands;
    for (int index = 2; index < argc; ++index) {
        commands.push_back(split_words(argv[index]));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t command = 0; command < commands.size(); ++command) {
            const double time = time_run(commands[command], &actions);
            if (time < 0) {
                std::fprintf(stderr, "%s: '%s' failed\n", argv[0], argv[command + 2]);
                return 1;
            }
            times[command].push_back(time);
        }
    }
    const double baseline_median = median(times.back());
    std::printf("%d rounds: median, ratio to the last, median difference to the first and to the last\n", rounds);
    for (std::size_t command = 0; command < commands.size(); ++command) {
        std::printf("  %8.3f ms  %5.2fx  %+7.3f ms  %+7.3f ms  %s\n", median(times[command]),
                    median(times[command]) / baseline_median, median_difference(times[command], times.front()),
                    median_difference(times[command], times.back()), argv[command + 2]);
    }
    return 0;
}
