/*
 * Tells whether two paths name one file by comparing device and inode numbers, so links and
 * different spellings still match.
 */
#include "front/same_file.h"

#include <sys/stat.h>

bool same_file(const std::string& first, const std::string& second)
{
    struct stat first_status {};
    struct stat second_status {};
    if (stat(first.c_str(), &first_status) != 0 || stat(second.c_str(), &second_status) != 0) {
        // A path stat cannot reach, such as an output not yet made, is never the same file.
        return false;
    }
    return first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
}
