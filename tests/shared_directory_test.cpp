// Names that other users put in shared directories such as /tmp. A run follows
// a symbolic link, and replaces an existing output, only where the system
// would let the caller open that name for writing; and its temporary is
// always a new file, never a name that exists. Each row builds a small tree,
// runs the real binary as root or as an unprivileged user, and compares every
// file, directory and link in the tree afterwards.

#include "support/good_inputs.h"
#include "support/platform.h"
#include "support/reference_text.h"
#include "support/requirements.h"
#include "support/run_program.h"
#include "support/scratch.h"
#include "support/snapshot.h"
#include "support/users.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel stores any number as an owner; no account needs to exist.
constexpr uid_t directory_owner = 4343;    // owns the sticky directories
constexpr uid_t other_user = 4242;         // puts names into them

enum class owner { caller, directory_owner, other_user };

struct tree_entry {
    std::string name;    // relative to the tree
    owner by;
    const char* link_to; // a symbolic link to this; null: a file anyone may write
    bool hard = false;   // instead a hard link to link_to (relative to the tree), so of its owner
    mode_t mode = 0666;  // of a file
};

struct shared_case {
    const char* what;
    std::string directory; // holds the first input, and so the output prog.mif
    std::vector<tree_entry> entries;
    const char* written; // the file the MIF lands in; null: the run is refused
    bool root_only = false; // written only by root: as another user the run is refused
};

// shared/ is sticky and everyone may write it, as /tmp; guarded/ is sticky
// but only its owner and group may write it; plain/ and home/ belong to the
// caller. home/victim.mif is the caller's file that a planted link aims at.
const std::vector<shared_case> shared_cases = {
    {"another user's link to an existing file", "shared",
     {{"shared/prog.mif", owner::other_user, "../home/victim.mif"}}, nullptr},
    {"another user's link to a missing name", "shared",
     {{"shared/prog.mif", owner::other_user, "../home/created.mif"}}, nullptr},
    {"the caller's own link", "shared", {{"shared/prog.mif", owner::caller, "../home/victim.mif"}},
     "home/victim.mif"},
    {"the directory owner's link", "shared", {{"shared/prog.mif", owner::directory_owner, "../home/victim.mif"}},
     "home/victim.mif"},
    {"the caller's link to another user's link", "shared",
     {{"shared/prog.mif", owner::caller, "hop.mif"}, {"shared/hop.mif", owner::other_user, "../home/victim.mif"}},
     nullptr},
    {"another user's link in a sticky directory not everyone may write", "guarded",
     {{"guarded/prog.mif", owner::other_user, "../home/victim.mif"}}, "home/victim.mif"},
    {"another user's link in an ordinary directory", "plain",
     {{"plain/prog.mif", owner::other_user, "../home/victim.mif"}}, "home/victim.mif"},
    {"another user's file at the output name", "shared", {{"shared/prog.mif", owner::other_user, nullptr}}, nullptr},
    {"the caller's own file at the output name", "shared", {{"shared/prog.mif", owner::caller, nullptr}},
     "shared/prog.mif"},
    {"a hard link to the caller's file: the name is replaced, not the file", "shared",
     {{"shared/prog.mif", owner::caller, "home/victim.mif", true}}, "shared/prog.mif"},
    {"the caller's link to another user's file in a shared directory", "plain",
     {{"plain/prog.mif", owner::caller, "../shared/theirs.mif"}, {"shared/theirs.mif", owner::other_user, nullptr}},
     nullptr},
    {"the caller's own read-only file in the caller's directory", "plain",
     {{"plain/prog.mif", owner::caller, nullptr, false, 0444}}, "plain/prog.mif", true},
};

const std::string victim_text = "the caller's own file, which no planted name may change\n";
const std::string planted_text = "a file its owner put here\n";

const char* const no_links_on_windows =
    "the Windows build follows no symbolic links itself, and Windows has no sticky directories or file owners";
const char* const why_root = "to make the links and files of other users that these rows plant";

class OutputSafetyInSharedDirectories : public ::testing::Test {
protected:
    void TearDown() override { remove_tree(tree); }

    std::string path(const std::string& name) const { return tree + "/" + name; }

    uid_t uid_of(owner who) const
    {
        return who == owner::caller ? caller : who == owner::directory_owner ? directory_owner : other_user;
    }

    void make_directory(const std::string& name, mode_t mode, uid_t uid)
    {
        ASSERT_EQ(mkdir(path(name).c_str(), 0700), 0) << name;
        ASSERT_EQ(chown(path(name).c_str(), uid, uid), 0) << name;
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0) << name;
    }

    void make_file(const std::string& name, const std::string& content, uid_t uid, mode_t mode)
    {
        write_file(path(name), content);
        ASSERT_EQ(chown(path(name).c_str(), uid, uid), 0) << name;
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0) << name;
    }

    void build_tree(const shared_case& c)
    {
        remove_tree(tree);
        ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
        ASSERT_EQ(chmod(tree.c_str(), 0755), 0); // the unprivileged user must reach it
        make_directory("shared", 01777, directory_owner);
        make_directory("guarded", 01775, directory_owner);
        make_directory("plain", 0755, caller);
        make_directory("home", 0755, caller);
        make_file("home/victim.mif", victim_text, caller, 0644);
        make_file("home/data.hex", "", caller, 0644);
        make_file(c.directory + "/prog.hex", good_prog, caller, 0644);
        for (const tree_entry& entry : c.entries) {
            const uid_t uid = uid_of(entry.by);
            if (entry.link_to == nullptr) {
                make_file(entry.name, planted_text, uid, entry.mode);
            } else if (entry.hard) {
                ASSERT_EQ(link(path(entry.link_to).c_str(), path(entry.name).c_str()), 0) << entry.name;
            } else {
                ASSERT_EQ(symlink(entry.link_to, path(entry.name).c_str()), 0) << entry.name;
                ASSERT_EQ(lchown(path(entry.name).c_str(), uid, uid), 0) << entry.name;
            }
        }
    }

    // Every row runs twice: from the tree, naming the first input
    // <directory>/prog.hex, and from within the directory, naming it by its
    // bare name, whose directory is the working directory.
    void run_table()
    {
        for (const shared_case& c : shared_cases) {
            for (const bool bare_name : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", run as uid " + std::to_string(caller) +
                             (bare_name ? ", bare names in " + c.directory : ""));
                run_row(c, bare_name);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }

    void run_row(const shared_case& c, bool bare_name)
    {
        build_tree(c);
        if (HasFatalFailure()) {
            return;
        }
        auto expected_files = snapshot(tree);
        run_options options;
        options.directory = bare_name ? path(c.directory) : tree;
        if (caller != 0) {
            options.before_exec = become_unprivileged_user;
        }
        const std::string prefix = bare_name ? "" : c.directory + "/";
        const std::string data = bare_name ? "../home/data.hex" : "home/data.hex";
        const program_result result = run_orvane({prefix + "prog.hex", data}, options);

        const std::string output = prefix + "prog.mif";
        const std::string converting = "Converting '" + prefix + "prog.hex'+'" + data + "' to '" + output + "'...";
        const char* written = c.root_only && caller != 0 ? nullptr : c.written;
        if (written == nullptr) {
            EXPECT_EQ(result.output, converting + "\nError: Can't create file `" + output + "`.\n");
            EXPECT_EQ(result.status, 255);
        } else {
            EXPECT_EQ(result.output, converting + "   Done!\n");
            EXPECT_EQ(result.status, 0);
            expected_files[written] = mif_of_good_prog();
        }
        EXPECT_EQ(snapshot_difference(expected_files, snapshot(tree)), "");
    }

    std::string tree = make_scratch_directory();
    uid_t caller = 0;
};

TEST_F(OutputSafetyInSharedDirectories, LinksAndFilesOfOthersRunAsRoot)
{
    if (on_windows()) {
        GTEST_SKIP() << no_links_on_windows;
    }
    ORVANE_END_TEST_IF_UNMET(need_root(why_root));
    caller = 0;
    run_table();
}

TEST_F(OutputSafetyInSharedDirectories, LinksAndFilesOfOthersRunAsAnUnprivilegedUser)
{
    if (on_windows()) {
        GTEST_SKIP() << no_links_on_windows;
    }
    ORVANE_END_TEST_IF_UNMET(need_root(why_root));
    caller = unprivileged_user;
    ASSERT_EQ(chmod(tree.c_str(), 0755), 0);
    // The build may sit where that user cannot go (under /root, say): the
    // user runs a copy of the binary from a directory anyone may enter.
    const std::string binary_directory = make_scratch_directory();
    const std::string binary = binary_directory + "/orvane";
    write_file(binary, read_file(orvane_binary()));
    ASSERT_EQ(chmod(binary_directory.c_str(), 0755), 0);
    ASSERT_EQ(chmod(binary.c_str(), 0755), 0);
    const std::string configured_binary = std::getenv("ORVANE_TEST_BINARY") ? std::getenv("ORVANE_TEST_BINARY") : "";
    setenv("ORVANE_TEST_BINARY", binary.c_str(), 1);
    const unmet_need unprivileged = need_unprivileged_user(tree);
    if (unprivileged.reason.empty()) {
        run_table();
    }
    setenv("ORVANE_TEST_BINARY", configured_binary.c_str(), 1);
    remove_tree(binary_directory);
    ORVANE_END_TEST_IF_UNMET(unprivileged);
}

// The names of the temporary are predictable: .orvane-<pid>-<n>.tmp beside
// the output, n from 0 to 99. Another user may take them all before a run
// starts: with links to a file, links to a missing name, and files. The run's
// own process takes them here, after fork and before exec, which keeps the
// process id. No taken name may be written, followed or removed; the run uses
// a free one or fails as it would where it cannot create a file. Nor may a
// signal that arrives as the open of a taken name fails remove that name: the
// run does not own it. strace, which keeps the run's process id with -D,
// sends that signal as the open returns.
TEST_F(OutputSafetyInSharedDirectories, TemporaryIsAlwaysANewFile)
{
    if (on_windows()) {
        GTEST_SKIP() << "the Windows program under Wine has a process id of its own, so the names it will use "
                        "cannot be taken before it starts; Windows has no symbolic links for it to follow either";
    }
    constexpr int temporary_names = 100;
    const struct {
        const char* what;
        int taken; // names 0 to taken - 1
        bool done;
        bool signal_as_first_open_fails = false;
    } cases[] = {
        {"every name taken", temporary_names, false},
        {"all names but the last taken", temporary_names - 1, true},
        {"the first name taken", 1, true},
        {"the first name taken, and SIGTERM as its open fails", 1, false, true},
    };
    const std::string strace = program_on_path("strace");
    const unmet_need no_strace = need_strace("it sends the signal as the open fails");
    std::string skipped;
    const auto taken_names = [](pid_t pid, int count) {
        std::map<std::string, std::string> entries;
        for (int n = 0; n < count; ++n) {
            const std::string name = "out/.orvane-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
            entries[name] = n % 3 == 0   ? "<link to ../home/victim.mif>"
                            : n % 3 == 1 ? "<link to ../home/created-" + std::to_string(n) + ".mif>"
                                         : planted_text;
        }
        return entries;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signal_as_first_open_fails && under_launcher()) {
            skipped = std::string(c.what) + ": strace would trace the emulator";
            continue;
        }
        if (c.signal_as_first_open_fails && !no_strace.reason.empty()) {
            if (no_strace.required) {
                ADD_FAILURE() << no_strace.reason;
            }
            skipped = std::string(c.what) + ": " + no_strace.reason;
            continue;
        }
        remove_tree(tree);
        ASSERT_EQ(mkdir(tree.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(path("out").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(path("home").c_str(), 0700), 0);
        write_file(path("home/victim.mif"), victim_text);
        write_file(path("out/prog.hex"), good_prog);
        write_file(path("out/data.hex"), "");
        auto expected_files = snapshot(tree);

        run_options options;
        options.directory = path("out");
        const std::string root = tree;
        options.before_exec = [&taken_names, root, count = c.taken] {
            for (const auto& [name, entry] : taken_names(getpid(), count)) {
                const std::string link_prefix = "<link to ";
                const std::string full_name = root + "/" + name;
                if (entry.rfind(link_prefix, 0) == 0) {
                    const std::string target = entry.substr(link_prefix.size(), entry.size() - link_prefix.size() - 1);
                    symlink(target.c_str(), full_name.c_str());
                } else {
                    write_file(full_name, entry);
                }
            }
        };
        if (c.signal_as_first_open_fails) {
            options.wrapper = {strace,         "-D", "-qqq", "-o", "/dev/null", "-P", "./.orvane-{pid}-0.tmp",
                               "-e",           "trace=openat",                      "-e",
                               "inject=openat:error=EEXIST:signal=TERM"};
        }
        const started_run run = start_orvane({"prog.hex", "data.hex"}, options);
        ASSERT_GT(run.pid, 0);
        const program_result result = finish_orvane(run);

        const std::string converting = "Converting 'prog.hex'+'data.hex' to 'prog.mif'...";
        const std::string outcome = c.signal_as_first_open_fails ? ""
                                    : c.done                     ? "   Done!\n"
                                                                 : "\nError: Can't create file `prog.mif`.\n";
        EXPECT_EQ(result.output, converting + outcome);
        EXPECT_EQ(result.status, c.signal_as_first_open_fails ? 1000 + SIGTERM : c.done ? 0 : 255);
        for (const auto& entry : taken_names(run.pid, c.taken)) {
            expected_files.insert(entry);
        }
        if (c.done) {
            expected_files["out/prog.mif"] = mif_of_good_prog();
        }
        EXPECT_EQ(snapshot_difference(expected_files, snapshot(tree)), "");
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

} // namespace
