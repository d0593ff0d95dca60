/*
 * Compares the volume and file index that identify_file reports for each name; a name it cannot
 * identify makes the answer false.
 */
#include "output/same_file.h"

#include "output/file_system.h"

bool same_file(const std::string& first, const std::string& second)
{
    file_identity first_identity{};
    file_identity second_identity{};
    if (identify_file(first, first_identity) != 0 || identify_file(second, second_identity) != 0) {
        return false;
    }
    // Both fields must match, because an index tells files apart only within one volume.
    return first_identity.volume == second_identity.volume && first_identity.index == second_identity.index;
}
