// The converter's images against an independent Intel HEX reader. A seeded
// generator writes pairs of files in the shapes toolchains produce and a few
// they rarely do (overlapping records, data past 0x3FFF and past the end of
// the memory, 02 and 04 upper address records, a start address record, both
// cases of digits, LF and CR LF); the reader (Python's intelhex package) says
// which bytes each data record holds at which address; the test maps each
// record into the 16384-byte memory as the tool documents it (start address
// modulo 16384, bytes past the last location dropped, later records over
// earlier ones, the second file over the first) and compares every location
// of the MIF the real binary wrote.
//
// ORVANE_DIFFERENTIAL_SEED=<number> repeats a run; the seed is printed with
// every failure.

#include "support/reference_text.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char peer_python[] = "/usr/bin/python3";
constexpr int pair_count = 48;
constexpr unsigned long default_seed = 20261212;

unsigned long differential_seed()
{
    const char* configured = std::getenv("ORVANE_DIFFERENTIAL_SEED");
    return configured != nullptr && *configured != '\0' ? std::strtoul(configured, nullptr, 0) : default_seed;
}

// --- the generator -----------------------------------------------------------

struct generator {
    std::mt19937 random;
    std::vector<unsigned> data_addresses; // of this file so far, for overlaps

    unsigned uniform(unsigned low, unsigned high)
    {
        return std::uniform_int_distribution<unsigned>(low, high)(random);
    }
};

std::vector<std::uint8_t> random_bytes(generator& g, unsigned count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(g.uniform(0, 255));
    }
    return bytes;
}

unsigned data_address(generator& g)
{
    const unsigned choice = g.uniform(0, 99);
    if (choice < 35 || g.data_addresses.empty()) {
        return g.uniform(0, 0xFFFF);
    }
    if (choice < 55) {
        return 0x4000 * g.uniform(0, 3) + g.uniform(0x3FE0, 0x3FFF); // runs past the last location
    }
    if (choice < 85) {
        const unsigned earlier = g.data_addresses[g.uniform(0, static_cast<unsigned>(g.data_addresses.size() - 1))];
        return (earlier + g.uniform(0, 16) + 0x10000 - 8) & 0xFFFF; // overlaps an earlier record
    }
    return g.uniform(0, 0xFF);
}

std::string random_record(generator& g)
{
    const unsigned choice = g.uniform(0, 99);
    if (choice < 8) {
        const unsigned value = g.uniform(0, 3) == 0 ? g.uniform(0, 0xFFFF) : g.uniform(0, 3);
        return hex_record(0, 4, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    if (choice < 14) {
        const unsigned value = g.uniform(0, 0xFFFF);
        return hex_record(0, 2, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    const unsigned address = data_address(g);
    g.data_addresses.push_back(address);
    return hex_record(address, 0, random_bytes(g, g.uniform(1, 32)));
}

std::string in_case(std::string record, int letter_case, generator& g)
{
    const bool lower = letter_case == 1 || (letter_case == 2 && g.uniform(0, 1) == 0);
    if (lower) {
        for (char& c : record) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return record;
}

// One file: upper case, lower case or both mixed record by record; LF or CR LF.
std::string generate_hex_file(generator& g)
{
    g.data_addresses.clear();
    const int letter_case = static_cast<int>(g.uniform(0, 2));
    const std::string line_end = g.uniform(0, 1) == 0 ? "\n" : "\r\n";
    std::vector<std::string> records;
    const unsigned count = g.uniform(1, 40);
    for (unsigned i = 0; i < count; ++i) {
        records.push_back(random_record(g));
    }
    if (g.uniform(0, 1) == 0) {
        records.push_back(hex_record(0, 5, random_bytes(g, 4)));
    }
    records.push_back(hex_record(0, 1, {}));
    std::string text;
    for (const std::string& record : records) {
        text += in_case(record, letter_case, g) + line_end;
    }
    return text;
}

// --- the peer ----------------------------------------------------------------

struct peer_record {
    unsigned long start;
    std::vector<std::uint8_t> bytes;
};

bool peer_available()
{
    const std::string command = std::string(peer_python) + " -c 'import intelhex' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string run_peer(const std::vector<std::string>& files)
{
    std::string command = std::string(peer_python) + " " + ORVANE_PEER_SCRIPT;
    for (const std::string& file : files) {
        command += " '" + file + "'";
    }
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) {
            text.append(block, got);
        }
        pclose(pipe);
    }
    return text;
}

// The peer's answer: file name -> its data records in file order. A record
// the peer rejected is returned in errors.
std::map<std::string, std::vector<peer_record>> parse_peer(const std::string& text, std::vector<std::string>& errors)
{
    std::map<std::string, std::vector<peer_record>> files;
    std::istringstream lines(text);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "file") {
            words >> current;
            files[current];
        } else if (first == "error") {
            errors.push_back(current + ": " + line);
        } else {
            peer_record record{std::stoul(first, nullptr, 16), {}};
            std::string byte;
            while (words >> byte) {
                record.bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
            }
            files[current].push_back(record);
        }
    }
    return files;
}

// A record lands at its start address modulo the memory size; the bytes that
// would run past the last location are dropped.
void map_records(const std::vector<peer_record>& records, memory_image& image)
{
    for (const peer_record& record : records) {
        const std::size_t first = record.start % image_size;
        for (std::size_t i = 0; i < record.bytes.size() && first + i < image_size; ++i) {
            image[first + i] = record.bytes[i];
        }
    }
}

// --- reading the MIF back ----------------------------------------------------

// Parses MIF text into image; returns what is wrong with it, or "".
std::string parse_mif(const std::string& text, memory_image& image)
{
    const std::string header = "DEPTH = 16384;\nWIDTH = 8;\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT\nBEGIN\n\n";
    if (text.compare(0, header.size(), header) != 0) {
        return "header differs";
    }
    std::size_t position = header.size();
    for (unsigned line = 0; line < image_size / 16; ++line) {
        unsigned address = 0;
        int used = 0;
        if (std::sscanf(text.c_str() + position, "%4X:%n", &address, &used) != 1 || used != 5 ||
            address != line * 16) {
            return "content line " + std::to_string(line) + " has a wrong address";
        }
        position += 5;
        for (unsigned i = 0; i < 16; ++i) {
            unsigned value = 0;
            if (text[position] != ' ' || !std::isxdigit(static_cast<unsigned char>(text[position + 1])) ||
                std::sscanf(text.c_str() + position + 1, "%2X", &value) != 1) {
                return "content line " + std::to_string(line) + " has a malformed byte";
            }
            image[line * 16 + i] = static_cast<std::uint8_t>(value);
            position += 3;
        }
        if (text.compare(position, 2, ";\n") != 0) {
            return "content line " + std::to_string(line) + " does not end in ;";
        }
        position += 2;
    }
    return text.compare(position, std::string::npos, "END\n") == 0 ? "" : "END line differs";
}

std::string first_differences(const memory_image& expected, const memory_image& actual)
{
    std::string text;
    int shown = 0;
    for (std::size_t location = 0; location < image_size && shown < 8; ++location) {
        if (expected[location] != actual[location]) {
            char entry[48];
            std::snprintf(entry, sizeof entry, " [%04zX] peer %02X, tool %02X;", location, expected[location],
                          actual[location]);
            text += entry;
            ++shown;
        }
    }
    return text;
}

TEST(Differential, ImagesAgreeWithAnIndependentReader)
{
    if (!peer_available()) {
        GTEST_SKIP() << "needs " << peer_python << " with the intelhex package (Debian: python3-intelhex)";
    }
    const unsigned long seed = differential_seed();
    SCOPED_TRACE("ORVANE_DIFFERENTIAL_SEED=" + std::to_string(seed));
    generator g{std::mt19937(static_cast<std::mt19937::result_type>(seed)), {}};
    const std::string directory = make_scratch_directory();
    std::vector<std::string> files;
    for (int pair = 0; pair < pair_count; ++pair) {
        for (const char* which : {"first", "second"}) {
            files.push_back(directory + "/pair" + std::to_string(pair) + "_" + which + ".hex");
            write_file(files.back(), generate_hex_file(g));
        }
    }
    std::vector<std::string> peer_errors;
    const auto peer = parse_peer(run_peer(files), peer_errors);
    EXPECT_TRUE(peer_errors.empty()) << "the peer rejected generated records: " << ::testing::PrintToString(peer_errors);
    ASSERT_EQ(peer.size(), files.size()) << "the peer did not answer for every file";

    for (int pair = 0; pair < pair_count; ++pair) {
        const std::string stem = "pair" + std::to_string(pair);
        SCOPED_TRACE("pair " + std::to_string(pair) + " in " + directory);
        memory_image expected{};
        map_records(peer.at(files[2 * pair]), expected);
        map_records(peer.at(files[2 * pair + 1]), expected);

        const program_result result = run_orvane({stem + "_first.hex", stem + "_second.hex"}, {directory, "", RLIM_INFINITY});
        ASSERT_EQ(result.output, "Converting '" + stem + "_first.hex'+'" + stem + "_second.hex' to '" + stem +
                                     "_first.mif'...   Done!\n");
        ASSERT_EQ(result.status, 0);
        memory_image actual{};
        const std::string problem = parse_mif(read_file(directory + "/" + stem + "_first.mif"), actual);
        ASSERT_EQ(problem, "");
        ASSERT_TRUE(expected == actual) << "locations that differ:" << first_differences(expected, actual);
    }
    if (!HasFailure()) {
        remove_tree(directory);
    }
}

} // namespace
