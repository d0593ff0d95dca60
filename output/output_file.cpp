#include "output/output_file.h"

#include "messages/messages.h"
#include "output/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int temporary_attempts = 100;

// The temporary a signal handler must remove; null while there is none.
const char* volatile pending_temporary = nullptr;

extern "C" void remove_temporary_and_die(int signal_number)
{
    const char* temporary = pending_temporary;
    if (temporary != nullptr) {
        remove_file(temporary);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The temporary has a short name, so a final name the file system cannot
// hold would only fail at the rename, after all the work; it is refused where
// creating the output directly would have failed.
bool name_fits_file_system(const std::string& name)
{
    if (file_name_length(name) >= PATH_MAX) {
        return false;
    }
    const long longest_component = longest_file_name(directory_of(name));
    const std::size_t component_length = file_name_length(name.substr(last_component_start(name)));
    return longest_component < 0 || component_length <= static_cast<std::size_t>(longest_component);
}

// An existing output keeps its permission bits, as it would if it were
// rewritten in place; a new one gets those of any new file. The temporary is
// always a new file: a name that exists, whatever it is, is never opened, so
// a file or link that another user put at one of these predictable names is
// neither written nor followed; the next name is tried instead.
int open_temporary(const std::string& final_name, std::string& temporary_name, pinned_names& pinned)
{
    struct stat status {};
    const int found = find_output_to_replace(final_name, status);
    if (found < 0 || (found == 0 && !name_fits_file_system(final_name))) {
        return -1;
    }
    const std::string prefix = directory_of(final_name) + ".orvane-" + std::to_string(process_number()) + "-";
    for (int attempt = 0; attempt < temporary_attempts; ++attempt) {
        temporary_name = prefix + std::to_string(attempt) + ".tmp";
        const int descriptor = create_new_file(temporary_name);
        if (descriptor >= 0 && pin_names(temporary_name, final_name, pinned) < 0) {
            remove_file(temporary_name.c_str());
            close_file(descriptor);
            return -1;
        }
        if (descriptor >= 0) {
            // Only now is the name this run's own to remove. A signal just
            // before this line leaves an empty temporary behind; the handler
            // removing a name another run or user made would be worse.
            pending_temporary = pinned.temporary;
            if (found == 1) {
                keep_permissions(descriptor, status);
            }
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// The stream gets its buffer now, in static memory: left to the first write,
// the C library would examine the file with stat to choose a size and
// allocate the buffer then, which a confined run may not do. There is one
// output at a time.
void give_buffer(std::FILE* stream)
{
    static char buffer[8192];
    std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
}

void remove_temporary(const output_file& file)
{
    remove_file(file.pinned.temporary);
    pending_temporary = nullptr;
}

} // namespace

int resolve_output_file(const std::string& name, output_file& file)
{
    file.name = name;
    file.stream = nullptr;
    file.pinned = {};
    if (follow_link(name, file.final_name) < 0) {
        print_cannot_create(name.c_str());
        return -1;
    }
    return 0;
}

int create_output_file(output_file& file)
{
    catch_termination_signals(remove_temporary_and_die); // an interrupted run leaves no temporary
    const int descriptor = open_temporary(file.final_name, file.temporary_name, file.pinned);
    if (descriptor >= 0) {
        file.stream = open_text_stream(descriptor);
        if (file.stream == nullptr) {
            close_file(descriptor);
            remove_temporary(file);
        } else {
            give_buffer(file.stream);
        }
    }
    if (file.stream == nullptr) {
        print_cannot_create(file.name.c_str());
        return -1;
    }
    return 0;
}

int commit_output_file(output_file& file, int write_status)
{
    int status = write_status;
    if (std::fflush(file.stream) != 0 || std::ferror(file.stream) != 0) {
        status = -1;
    }
    if (std::fclose(file.stream) != 0) {
        status = -1;
    }
    file.stream = nullptr;
    if (status == 0 && replace_file(file.pinned.temporary, file.pinned.final_name) != 0) {
        status = -1;
    }
    if (status != 0) {
        remove_temporary(file);
        print_could_not_write(file.name.c_str());
        return -1;
    }
    pending_temporary = nullptr;
    return 0;
}

void discard_output_file(output_file& file)
{
    std::fclose(file.stream);
    file.stream = nullptr;
    remove_temporary(file);
}
