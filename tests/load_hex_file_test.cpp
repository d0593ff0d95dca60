#include "hex/load_hex_file.h"
#include "support/reference_text.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct loaded {
    int status;
    std::string output;
    memory_image image;
};

class LoadHexFile : public ::testing::Test {
protected:
    void TearDown() override { remove_tree(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Loads content (written to a file called name) over image and collects
    // what the loader printed.
    loaded load(const std::string& content, memory_image image = {}, const std::string& name = "x.hex")
    {
        write_file(path(name), content);
        ::testing::internal::CaptureStdout();
        const int status = load_hex_file(open_hex_file(path(name).c_str()), path(name).c_str(), image);
        std::fflush(stdout);
        return {status, ::testing::internal::GetCapturedStdout(), image};
    }

    std::string directory = make_scratch_directory();
};

struct load_case {
    const char* what;
    std::string content;
    std::map<std::size_t, std::uint8_t> bytes; // every other location stays 0
};

const std::string record_41_at_0 = ":0100000041BE\n";
const std::string end_record = ":00000001FF\n";

TEST_F(LoadHexFile, StoresTheBytesOfWellFormedFiles)
{
    const load_case cases[] = {
        {"empty file", "", {}},
        {"no record lines", "hello\n\n  :0100000041BE\n", {}},
        {"data record", record_41_at_0, {{0, 0x41}}},
        {"lower case digits", ":01000000"
                              "41be\n",
         {{0, 0x41}}},
        {"address reduced to 14 bits", ":014000005A65\n", {{0, 0x5A}}},
        {"bytes past the end dropped", hex_record(0x3FFE, 0, {1, 2, 3, 4}) + "\n", {{0x3FFE, 1}, {0x3FFF, 2}}},
        {"zero byte count", ":00001000F0\n", {}},
        {"end record stops reading", record_41_at_0 + end_record + "garbage\n:0100010042BC\n", {{0, 0x41}}},
        {"end record checksum not tested", ":00000001FE\n:0100000041BF\n", {}},
        {"no end record", hex_record(0x10, 0, {0xAB}) + "\n", {{0x10, 0xAB}}},
        {"CR LF and trailing text", ":0100000041BE\r\n:0100010042BC trailing\r\n", {{0, 0x41}, {1, 0x42}}},
        {"lone CR line ends", ":01007000E1AE\r:01007100E2AC\r:00000001FF\r", {{0x70, 0xE1}, {0x71, 0xE2}}},
        {"CR CR LF: a line end, then an empty line", ":0100000041BE\r\r\n:0100010042BC\n", {{0, 0x41}, {1, 0x42}}},
        {"lone CR in the text after a checksum", ":0100000041BE trailing\r:0100010042BC\n", {{0, 0x41}, {1, 0x42}}},
        {"lone CR inside a comment line", "; comment\r:0100010042BC\n", {{1, 0x42}}},
        {"no final line feed", ":0100000041BE", {{0, 0x41}}},
        {"later record replaces earlier", record_41_at_0 + hex_record(0, 0, {0x99}) + "\n", {{0, 0x99}}},
        {"unknown type stored as data", hex_record(0x20, 0x06, {0x77}) + "\n", {{0x20, 0x77}}},
    };
    for (const load_case& c : cases) {
        memory_image expected{};
        for (const auto& [location, value] : c.bytes) {
            expected[location] = value;
        }
        const loaded result = load(c.content);
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_EQ(result.output, "") << c.what;
        EXPECT_EQ(result.image, expected) << c.what;
    }
}

TEST_F(LoadHexFile, AddressRecordsSetTheUpperAddressAndStartRecordsStoreNothing)
{
    const load_case cases[] = {
        {"linear address above 64 KiB", ":020000040001F9\n" + hex_record(0x0010, 0, {0x11}) + "\n", {{0x10, 0x11}}},
        {"segment address", hex_record(0, 0x02, {0x00, 0x40}) + "\n" + hex_record(0x0010, 0, {0x22}) + "\n",
         {{0x410, 0x22}}},
        {"segment address wraps past the image", hex_record(0, 0x02, {0x03, 0xFF}) + "\n" + hex_record(0x0020, 0, {0x33}) + "\n",
         {{(0x3FF0 + 0x20) & 0x3FFF, 0x33}}},
        {"linear address replaces an earlier segment address",
         hex_record(0, 0x02, {0x01, 0x00}) + "\n" + hex_record(0, 0x04, {0x00, 0x00}) + "\n" +
             hex_record(0x0010, 0, {0x66}) + "\n",
         {{0x10, 0x66}}},
        {"segment address replaces an earlier linear address",
         hex_record(0, 0x04, {0x00, 0x01}) + "\n" + hex_record(0, 0x02, {0x01, 0x00}) + "\n" +
             hex_record(0x0010, 0, {0x67}) + "\n",
         {{0x1010, 0x67}}},
        {"short address record changes nothing", hex_record(0, 0x02, {0x40}) + "\n" + hex_record(0x0010, 0, {0x44}) + "\n",
         {{0x10, 0x44}}},
        {"start linear address after data", record_41_at_0 + ":0400000500000100F6\n", {{0, 0x41}}},
        {"start segment address", hex_record(0, 0x03, {0x12, 0x34, 0x56, 0x78}) + "\n", {}},
        {"extended linear address record not data", ":020000040000FA\n", {}},
    };
    for (const load_case& c : cases) {
        memory_image prefilled{};
        prefilled.fill(0x5A);
        memory_image expected = prefilled;
        for (const auto& [location, value] : c.bytes) {
            expected[location] = value;
        }
        const loaded result = load(c.content, prefilled);
        EXPECT_EQ(result.status, 0) << c.what;
        EXPECT_EQ(result.image, expected) << c.what;
    }
}

TEST_F(LoadHexFile, EachFileStartsWithoutAnUpperAddress)
{
    const loaded first = load(hex_record(0, 0x02, {0x00, 0x40}) + "\n", {}, "first.hex");
    const loaded second = load(hex_record(0x0010, 0, {0x55}) + "\n", first.image, "second.hex");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.image[0x10], 0x55);
    EXPECT_EQ(second.image[0x410], 0x00);
}

TEST_F(LoadHexFile, SecondFileReplacesOverlappingBytesOnly)
{
    const loaded first = load(hex_record(0, 0, {1, 2, 3, 4}) + "\n");
    const loaded second = load(hex_record(2, 0, {9, 9, 9}) + "\n", first.image);
    EXPECT_EQ(second.image[0], 1);
    EXPECT_EQ(second.image[1], 2);
    EXPECT_EQ(second.image[2], 9);
    EXPECT_EQ(second.image[4], 9);
}

struct failure_case {
    const char* what;
    std::string content;
    const char* message; // with %s for the file name and %d for the line
    int line;
};

TEST_F(LoadHexFile, ReportsTheRecordThatFailsWithItsLine)
{
    const std::string bad_checksum = "ERROR: Bad checksum in file '%s' at line %d\r\n";
    const std::string too_short = "ERROR: Record too short in file '%s' at line %d\r\n";
    const failure_case cases[] = {
        {"checksum one too small after blank and text lines", "\nsome text\n:0100000041BD\n", bad_checksum.c_str(), 3},
        {"non-hex character caught by checksum", ":01000000G1BE\n", bad_checksum.c_str(), 1},
        {"checksum of an address record", ":020000040001F8\n", bad_checksum.c_str(), 1},
        {"checksum of a start record", ":0400000500000100F7\n", bad_checksum.c_str(), 1},
        {"record ends before its type", ":0100000\n", too_short.c_str(), 1},
        {"record ends before its checksum", ":0100000041\n", too_short.c_str(), 1},
        {"one checksum digit at the end of the file", ":0100000041B", too_short.c_str(), 1},
        {"CR LF in place of the last checksum digit", ":0100000041B\r\n", too_short.c_str(), 1},
        {"lone CR in place of the last checksum digit", ":0100000041B\r:0100000041BE\n", too_short.c_str(), 1},
        {"lone CR inside the data", ":0100000041\rBE\n", too_short.c_str(), 1},
        {"lone CRs count as lines", "\r\r:0100000041BD\n", bad_checksum.c_str(), 3},
        {"CR LF counts as one line", "text\r\n:0100000041BD\r\n", bad_checksum.c_str(), 2},
        {"CR CR LF counts as two lines", "\r\r\n:0100000041BD\n", bad_checksum.c_str(), 3},
        {"lone CR splits a comment line", "; comment\r text\n:0100000041BD\n", bad_checksum.c_str(), 3},
        {"line feed inside the checksum", ":0100000041B\nE\n", too_short.c_str(), 1},
        // The short record would read the checksum of the longer line before it
        // if what an earlier line left behind were taken for its text.
        {"short record after a longer one", ":0100000041BE\n:01000000\n", too_short.c_str(), 2},
        {"byte count larger than the line", ":FF00000041BE\n", too_short.c_str(), 1},
        {"start record cut short", ":04000005000001\n", too_short.c_str(), 1},
    };
    for (const failure_case& c : cases) {
        const loaded result = load(c.content);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.message, path("x.hex").c_str(), c.line);
        EXPECT_EQ(result.status, -1) << c.what;
        EXPECT_EQ(result.output, expected) << c.what;
    }
}

TEST_F(LoadHexFile, AnEndRecordNeedsOnlyItsTypeField)
{
    EXPECT_EQ(load(":00000001\n:0100000041BF\n").status, 0);
    EXPECT_EQ(load(":00000001").status, 0);
}

// Lines longer than 1023 characters are read as several pieces, each counted
// as a line, a CR LF counting as one character; a piece that does not start
// with ':' is skipped.
TEST_F(LoadHexFile, CountsLongLinesInPiecesOf1023Characters)
{
    const std::string filler(1023, 'x');
    const struct {
        const char* what;
        std::string content;
        int status;
        int line;
        std::uint8_t byte_at_0;
    } cases[] = {
        {"record starting the second piece", filler + ":0100000041BE\n", 0, 0, 0x41},
        {"bad record in the second piece", filler + ":0100000041BF\n", -1, 2, 0},
        {"trailing text spilling into a second piece", ":0100000041BE" + std::string(1500, 'Z') + "\n:01000000\n", -1, 3,
         0},
        {"record cut by the piece boundary", std::string(1018, 'y') + ":0100000041BE\n", 0, 0, 0},
        {"1022 characters and a line feed make one piece", std::string(1022, 'y') + "\n:0100000041BF\n", -1, 2, 0},
        {"1022 characters and CR LF make one piece", std::string(1022, 'y') + "\r\n:0100000041BF\n", -1, 2, 0},
        {"1022 characters and a lone CR make one piece", std::string(1022, 'y') + "\r:0100000041BF\n", -1, 2, 0},
        {"1023 characters, then CR LF as a piece of its own", std::string(1023, 'y') + "\r\n:0100000041BF\n", -1, 3,
         0},
        {"a lone CR starts the count anew", std::string(500, 'y') + "\r" + std::string(1023, 'z') + ":0100000041BF\n", -1,
         3, 0},
    };
    for (const auto& c : cases) {
        const loaded result = load(c.content);
        EXPECT_EQ(result.status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(result.image[0], c.byte_at_0) << c.what;
        } else {
            const std::string expected_line = "line " + std::to_string(c.line) + "\r\n";
            EXPECT_NE(result.output.find(expected_line), std::string::npos) << c.what << ": " << result.output;
        }
    }
}

// A CR that is the last character a piece may span is half of a CR LF when a
// LF follows, even where the CR ends the first 64 KiB read and its LF comes
// with the next (a piece starting at 64513). The bad record's line number
// shows whether the LF was taken for a line of its own.
TEST_F(LoadHexFile, ACrLfAcrossTheReadBlocksEndIsOneLineEnd)
{
    for (const std::size_t piece_start : {std::size_t{64512}, std::size_t{64513}, std::size_t{64514}}) {
        std::string content;
        int lines = 0;
        while (content.size() < piece_start) {
            const std::size_t length = std::min<std::size_t>(100, piece_start - content.size());
            content += std::string(length - 1, 'x') + "\n";
            ++lines;
        }
        content += std::string(1022, 'y') + "\r\n:0100000041BF\n";
        const loaded result = load(content);
        EXPECT_EQ(result.output, "ERROR: Bad checksum in file '" + path("x.hex") + "' at line " +
                                     std::to_string(lines + 2) + "\r\n")
            << "piece at " << piece_start;
    }
}

TEST_F(LoadHexFile, ReportsFilesItCannotOpenOrRead)
{
    memory_image image{};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(load_hex_file(open_hex_file(path("missing.hex").c_str()), path("missing.hex").c_str(), image), -1);
    EXPECT_EQ(load_hex_file(open_hex_file(directory.c_str()), directory.c_str(), image), -1);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Can't open file `" + path("missing.hex") +
                                                            "`.\r\n" + "ERROR: Could not read file '" + directory +
                                                            "' after line 0\r\n");
}

// A count field one too large in the middle of a long run of records of the
// sizes toolchains write, its checksum unchanged: the record now claims two
// characters more than its line holds, and its line end would be decoded as
// data. It must fail as too short at its own line, and store nothing.
TEST_F(LoadHexFile, ACountFieldLargerThanItsLineInALongRunIsTooShort)
{
    const struct {
        std::size_t size;
        char wrong_count_digit; // the count's first digit is '2' or '1' already
    } sizes[] = {{32, '1'}, {16, '1'}};
    for (const auto& size : sizes) {
        for (const std::string line_end : {"\n", "\r\n"}) {
            // Before the first record, at the first read block's end, later on.
            for (const std::size_t wrong_at : {std::size_t{0}, std::size_t{851}, std::size_t{2000}}) {
                std::string content;
                for (std::size_t i = 0; i < 3000; ++i) {
                    const auto address = static_cast<unsigned>(i * size.size) & 0x3FFFU;
                    std::string record = hex_record(address, 0, std::vector<std::uint8_t>(size.size, 0x11));
                    if (i == wrong_at) {
                        record = hex_record(address, 0, std::vector<std::uint8_t>(size.size, 0xEE));
                        record[2] = size.wrong_count_digit; // 20 to 21, 10 to 11
                    }
                    content += record + line_end;
                }
                const loaded result = load(content);
                const std::string where = std::to_string(size.size) + "-byte records, record " +
                                          std::to_string(wrong_at) + (line_end == "\n" ? ", LF" : ", CR LF");
                EXPECT_EQ(result.status, -1) << where;
                EXPECT_EQ(result.output, "ERROR: Record too short in file '" + path("x.hex") + "' at line " +
                                             std::to_string(wrong_at + 1) + "\r\n")
                    << where;
                EXPECT_EQ(std::count(result.image.begin(), result.image.end(), 0xEE), 0) << where << ": stored";
            }
        }
    }
}

// The loader keeps its read block from one file to the next. Here the first
// file leaves a line feed just past where the second one ends, right after a
// record and a carriage return: looking one character past what was read
// would take it for the record's line end.
TEST_F(LoadHexFile, ALineEndIsLookedForOnlyInWhatWasRead)
{
    std::vector<std::uint8_t> data(32);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(0x30 + i);
    }
    const std::string record = hex_record(0x0100, 0, data);
    const loaded first = load(std::string(76, ';') + "\n" + record_41_at_0, {}, "first.hex");
    const loaded second = load(record + "\r", first.image, "second.hex");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "");
    memory_image expected{};
    expected[0] = 0x41;
    std::copy(data.begin(), data.end(), expected.begin() + 0x100);
    EXPECT_EQ(second.image, expected);
}

} // namespace
