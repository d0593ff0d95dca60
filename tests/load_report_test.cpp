// What the loader reports to the browser page: the locations each file wrote
// and the bytes that folded, the sources of each location that the page
// draws, their rows and the folding line. The command line passes no report;
// the conversion tests show its output unchanged.

#include "hex/load_hex_file.h"
#include "hex/load_report.h"
#include "support/reference_text.h"
#include "support/scratch.h"
#include "web/folding_line.h"
#include "web/location_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using location_range = std::pair<std::size_t, std::size_t>; // first and last location

// One table row: the hex text to load, the inclusive location ranges the report should mark as
// written, and the count of bytes expected to fold.
struct report_case {
    const char* what;
    std::string content;
    std::vector<location_range> written;
    unsigned long long folded_bytes;
};

// Builds an extended linear address record (type 4) whose two data bytes hold upper high byte
// first; for example, upper 0x0001 gives the bytes 00 01, which places later data at 0x10000 and
// up.
std::string linear_address(unsigned upper)
{
    return hex_record(0, 4, {static_cast<std::uint8_t>(upper >> 8U), static_cast<std::uint8_t>(upper)}) + "\n";
}

// A type 0 record of count bytes, each 0x5A, starting at address.
std::string data_at(unsigned address, std::size_t count)
{
    return hex_record(address, 0, std::vector<std::uint8_t>(count, 0x5A)) + "\n";
}

load_report load_with_report(const std::string& directory, const std::string& content, int& status)
{
    const std::string path = directory + "/x.hex";
    write_file(path, content);
    memory_image image{};
    load_report report;
    report.folded_bytes = 99; // the loader starts each report afresh
    // Marking every location as written means any location the loader fails to clear makes the
    // comparison in the test fail.
    report.written.fill(1);
    ::testing::internal::CaptureStdout();
    // Standard output is captured and then thrown away, so a message the loader prints does not
    // mix into the test's output.
    status = load_hex_file(open_hex_file(path.c_str()), path.c_str(), image, &report);
    ::testing::internal::GetCapturedStdout();
    return report;
}

TEST(LoadReport, NotesTheLocationsWrittenAndTheBytesFolded)
{
    // Folding takes an address modulo 0x4000: 0x4010 lands on 0x10, and 0x10000 from the linear
    // address lands on 0, so 16 + 1 bytes fold. Segment 0x0400 times 16 gives 0x4000, which folds
    // to 0. A record starting at 0x3FFC with 8 bytes keeps 4 of them and drops the rest without
    // counting them as folded.
    const report_case cases[] = {
        {"empty file", "", {}, 0},
        {"one record", data_at(0x10, 16), {{0x10, 0x1F}}, 0},
        {"two records apart", data_at(0, 2) + data_at(0x3FFE, 2), {{0, 1}, {0x3FFE, 0x3FFF}}, 0},
        {"bytes past the end are dropped, not folded", data_at(0x3FFC, 8), {{0x3FFC, 0x3FFF}}, 0},
        {"an address past 3FFF folds", data_at(0x4010, 4), {{0x10, 0x13}}, 4},
        {"an upper address folds every record under it", linear_address(0x0001) + data_at(0, 16) + data_at(0x20, 1),
         {{0, 0x0F}, {0x20, 0x20}}, 17},
        {"an extended segment address", hex_record(0, 2, {0x04, 0x00}) + "\n" + data_at(0, 2), {{0, 1}}, 2},
        {"address records give no location", linear_address(0x0002), {}, 0},
        {"start address records give none", hex_record(0, 5, {0, 0, 0, 0}) + "\n", {}, 0},
        {"after the end record nothing counts", ":00000001FF\n" + data_at(0x4000, 4), {}, 0},
    };
    const std::string directory = make_scratch_directory();
    for (const report_case& c : cases) {
        int status = -1;
        const load_report report = load_with_report(directory, c.content, status);
        EXPECT_EQ(status, 0) << c.what;
        load_report expected;
        // Expected starts from a cleared report, so only the ranges listed for the case are
        // marked.
        clear_load_report(expected);
        for (const location_range& range : c.written) {
            // Ranges are inclusive at both ends, so {0x10, 0x1F} marks 16 locations.
            for (std::size_t location = range.first; location <= range.second; ++location) {
                expected.written[location] = 1;
            }
        }
        EXPECT_EQ(report.written, expected.written) << c.what;
        EXPECT_EQ(report.folded_bytes, c.folded_bytes) << c.what;
    }
    remove_tree(directory);
}

TEST(LoadReport, KeepsWhatARecordThatFailsItsChecksumStored)
{
    const std::string directory = make_scratch_directory();
    int status = 0;
    // The record holds one byte at address 0x4000 with a checksum that does not match. The byte
    // still lands on location 0 and counts as folded before the load fails with status -1.
    const load_report report = load_with_report(directory, ":0140000041FF\n", status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(report.written[0], 1);
    EXPECT_EQ(report.folded_bytes, 1U);
    remove_tree(directory);
}

// Makes a report that marks the given inclusive ranges, so the source tests can build their inputs
// without going through the loader.
load_report report_of(const std::vector<location_range>& written)
{
    load_report report;
    clear_load_report(report);
    for (const location_range& range : written) {
        for (std::size_t location = range.first; location <= range.second; ++location) {
            report.written[location] = 1;
        }
    }
    return report;
}

struct rows_case {
    const char* what;
    std::vector<location_range> first;
    std::vector<location_range> second;
    const char* rows;
};

TEST(LocationSources, NameEachRunOfLocationsByItsSource)
{
    // Each row is one inclusive run of locations that share a source. For example, a first file
    // over 0-FF and a second over 80-17F give four rows, and the overlap 80-FF is named as the
    // second file over the first.
    const rows_case cases[] = {
        {"nothing given", {}, {}, "0000-3FFF no file\n"},
        {"first file everywhere", {{0, 0x3FFF}}, {}, "0000-3FFF first file\n"},
        {"one location of the second file", {}, {{0x3FFF, 0x3FFF}}, "0000-3FFE no file\n3FFF-3FFF second file\n"},
        {"the second over the first",
         {{0, 0xFF}},
         {{0x80, 0x17F}},
         "0000-007F first file\n0080-00FF second file over the first\n0100-017F second file\n0180-3FFF no file\n"},
    };
    for (const rows_case& c : cases) {
        location_sources sources;
        find_location_sources(report_of(c.first), report_of(c.second), sources);
        EXPECT_EQ(location_source_rows(sources), c.rows) << c.what;
    }
}

TEST(FoldingLine, NamesTheFileAndCountsItsBytesOnlyWhenSomethingFolds)
{
    // Zero folded bytes gives an empty line, and a count of 1 uses the singular "byte".
    EXPECT_EQ(folding_line("prog.hex", 0), "");
    EXPECT_EQ(folding_line("prog.hex", 1), "prog.hex: data past 3FFF folds onto lower locations: 1 byte.\n");
    EXPECT_EQ(folding_line("high.hex", 4096), "high.hex: data past 3FFF folds onto lower locations: 4096 bytes.\n");
}

} // namespace
