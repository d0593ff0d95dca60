// The loader against the line-at-a-time model: on random and adversarial files
// both must leave the same image, return the same status and print the same
// message, line number included.

#include "hex/load_hex_file.h"
#include "support/line_model.h"
#include "support/reference_text.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What one loader run leaves behind: the final image, the returned status and everything it
// printed to standard output.
struct loader_result {
    memory_image image;
    int status;
    std::string message;
};

loader_result run_loader(const std::string& name, const memory_image& start)
{
    // The image starts as a copy of start, so the loader and the model begin from the same
    // contents.
    loader_result result{start, 0, ""};
    testing::internal::CaptureStdout();
    result.status = load_hex_file(open_hex_file(name.c_str()), name.c_str(), result.image);
    result.message = testing::internal::GetCapturedStdout();
    return result;
}

// The first differing location, or image_size when the images agree.
std::size_t first_difference(const memory_image& left, const memory_image& right)
{
    std::size_t location = 0;
    while (location < image_size && left[location] == right[location]) {
        ++location;
    }
    return location;
}

// Writes content into a named pipe once a reader has opened it. It gives up
// when stop is set, so a run that never opens the pipe cannot hang the test.
void feed_pipe(const std::string& path, const std::string& content, const std::atomic<bool>& stop)
{
    int fd = -1;
    // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open. The loop
    // retries each millisecond and stops if stop is set.
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (stop) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Clears O_NONBLOCK, so each write blocks until the reader drains the pipe instead of failing
    // once the pipe is full.
    fcntl(fd, F_SETFL, 0);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t got = write(fd, content.data() + written, content.size() - written);
        // A reader that closes early makes write fail (with SIGPIPE ignored), and the writer then
        // stops instead of spinning.
        if (got <= 0) {
            break;
        }
        written += static_cast<std::size_t>(got);
    }
    close(fd);
}

// Random image contents, so that a byte the loader failed to store shows.
memory_image random_image(std::mt19937& random)
{
    memory_image image{};
    for (std::uint8_t& byte : image) {
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

// Each test gets a fresh scratch directory when the fixture is built, and TearDown removes it
// whether the test passed or failed.
class LoaderAgreement : public testing::Test {
protected:
    // The tests write into named pipes: a reader that stops early must fail an
    // assertion, not end the test program by SIGPIPE without a message.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { remove_tree(directory); }

    // Writes content to one file and runs both the model and the loader on it from the same start
    // image. It then compares their status, their message and the first location where the images
    // differ.
    void expect_agreement(const std::string& content, const std::string& label, const memory_image& start = {})
    {
        const std::string name = directory + "/input.hex";
        write_file(name, content);
        const model_result expected = model_load_hex_file(name, start);
        const loader_result actual = run_loader(name, start);
        EXPECT_EQ(actual.status, expected.status) << label;
        EXPECT_EQ(actual.message, expected.message) << label;
        const std::size_t difference = first_difference(actual.image, expected.image);
        // On a mismatch, the failure names the first differing location, which points straight at
        // the byte in question.
        EXPECT_EQ(difference, image_size) << label << ": images differ first at location " << difference;
    }

    std::string directory = make_scratch_directory();
};

std::string repeated(char c, std::size_t count)
{
    return std::string(count, c);
}

struct adversarial_case {
    const char* label;
    std::string content;
};

TEST_F(LoaderAgreement, OnAdversarialFiles)
{
    const std::string data_record = hex_record(0x0010, 0x00, {0x11, 0x22, 0x33, 0x44}); // 17 characters
    const std::string full_record = hex_record(0x3F80, 0x00, std::vector<std::uint8_t>(255, 0xA5));
    std::string bad_checksum = data_record;
    // Swapping the last digit between '0' and '1' always changes it, so the checksum is sure to
    // fail.
    bad_checksum.back() = bad_checksum.back() == '0' ? '1' : '0';
    std::vector<std::uint8_t> thirty_two(32);
    for (std::size_t i = 0; i < thirty_two.size(); ++i) {
        // The values climb by 7 from 0x9E and wrap in a byte, so the 32 data bytes are not all
        // alike.
        thirty_two[i] = static_cast<std::uint8_t>(0x9E + 7 * i);
    }
    const std::string record_32 = hex_record(0x0200, 0x00, thirty_two);
    std::string record_32_bad_checksum = record_32;
    record_32_bad_checksum.back() = record_32_bad_checksum.back() == '0' ? '1' : '0';
    std::string record_32_stranger = record_32;
    // Index 40 falls inside the 64 data digits that start at index 9, so a non-hex character sits
    // in the middle of the data.
    record_32_stranger[40] = 'G';
    // Runs of 32- and 16-byte records over several read blocks, as toolchains
    // write them, with a failing record at their end: its line number counts
    // them.
    std::string run_lf;
    std::string run_crlf;
    std::string run_16;
    // In each round, one byte of thirty_two changes, so neighbouring records differ. The 16-bit
    // cast keeps only the low bits of i * 32, so the addresses wrap, and many of them lie past
    // 3FFF and fold.
    for (unsigned i = 0; i < 3000; ++i) {
        thirty_two[i % 32] = static_cast<std::uint8_t>(i);
        const std::string record = hex_record(static_cast<std::uint16_t>(i * 32), 0x00, thirty_two);
        run_lf += record + "\n";
        run_crlf += record + "\r\n";
        const std::vector<std::uint8_t> sixteen(thirty_two.begin() + 16, thirty_two.end());
        // The 16-byte records reuse the last half of thirty_two and switch between LF and CR LF on
        // each line.
        run_16 += hex_record(static_cast<std::uint16_t>(i * 16), 0x00, sixteen) + (i % 2 == 0 ? "\n" : "\r\n");
    }
    // A count field one too large, its checksum unchanged, in a long run.
    std::string count_too_large_32 = record_32;
    // Index 2 is the count's low digit, so a count of 20 becomes 21. The record then claims one
    // more byte than its text holds.
    count_too_large_32[2] = '1';
    // The first 16-byte record of the run without its line end; its count of 10 becomes 11.
    std::string count_too_large_16 = run_16.substr(0, run_16.find('\n'));
    count_too_large_16[2] = '1';
    // Records at 0x3000 with all-0x5A data, used later with their colon swapped for another
    // character.
    const std::string not_at_run_start_32 = hex_record(0x3000, 0x00, std::vector<std::uint8_t>(32, 0x5A));
    const std::string not_at_run_start_16 = hex_record(0x3000, 0x00, std::vector<std::uint8_t>(16, 0x5A));
    const adversarial_case cases[] = {
        {"empty file", ""},
        {"colon alone", ":\n"},
        {"record cut before its type", ":0000000\n"},
        {"end record of bare fields", ":00000001"},
        {"huge count with a short text", ":FF00000000\n"},
        {"huge count, text up to the checksum's first digit", full_record.substr(0, full_record.size() - 1) + "\n"},
        {"255 data bytes", full_record + "\n"},
        {"bad checksum on line 3", "\n" "text\n" + bad_checksum + "\n"},
        {"no final line feed", data_record},
        {"CR LF line ends", data_record + "\r\n" + hex_record(0x20, 0, {1}) + "\r\n"},
        {"lone CRs end lines", data_record + "\r" + bad_checksum + "\r"},
        {"CR CR LF", data_record + "\r\r\n" + bad_checksum + "\n"},
        {"lone CR inside a comment line", "; note\r" + bad_checksum + "\n"},
        {"lone CR after a checksum, before text", data_record + "\r;\r\n" + bad_checksum + "\n"},
        {"lone CR inside a record's fields", data_record.substr(0, 11) + "\r" + data_record.substr(11) + "\n"},
        {"CR LF in place of the checksum's last digit", data_record.substr(0, data_record.size() - 1) + "\r\n"},
        {"lone CR in place of the checksum's last digit", data_record.substr(0, data_record.size() - 1) + "\r" + data_record},
        {"lone CR at the file's end", data_record + "\r"},
        {"CR as the 1023rd character, then LF", repeated('y', 1022) + "\r\n" + bad_checksum + "\n"},
        {"CR as the 1023rd character, then CR LF", repeated('y', 1022) + "\r\r\n" + bad_checksum + "\n"},
        {"lone CR as the 1023rd character", repeated('y', 1022) + "\r" + bad_checksum + "\n"},
        {"CR LF after 1023 characters", repeated('y', 1023) + "\r\n" + bad_checksum + "\n"},
        {"lone CR in a long line", repeated('y', 700) + "\r" + repeated('z', 1023) + bad_checksum + "\n"},
        {"NUL inside a record", ":04001000" + std::string(1, '\0') + "1223344" + "\n"},
        {"NUL before a record", std::string(1, '\0') + "\n" + data_record + "\n"},
        {"0x1A before, inside and after records", "\x1A\n" + data_record + "\x1A\n" + ":\x1A" "0000000\n"},
        {"bytes above 127 in fields", ":0\x80\xFF" "00000" "\xC3\xA9" "00\n"},
        {"record right after a 1023-character piece", repeated('x', 1023) + data_record + "\n" + bad_checksum + "\n"},
        {"record split by a piece boundary", repeated('x', 1015) + data_record + "\n" + bad_checksum + "\n"},
        {"record starting a piece of a long line", data_record + repeated(' ', 1023 - data_record.size()) + bad_checksum},
        {"line feed as the 1024th character", repeated('y', 1023) + "\n" + bad_checksum + "\n"},
        {"line feed as the 1023rd character", repeated('y', 1022) + "\n" + bad_checksum + "\n"},
        {"lines after the end record", ":00000001FF\n" + bad_checksum + "\n"},
        {"end record with a bad checksum", data_record + "\n:00000001FE\n" + bad_checksum + "\n"},
        {"extended segment then extended linear address", hex_record(0, 0x02, {0x01, 0x00}) + "\n" +
                                                               hex_record(0, 0x04, {0x00, 0x00}) + "\n" + data_record + "\n"},
        {"upper address records then data", hex_record(0, 0x04, {0x00, 0x01}) + "\n" + hex_record(0x3FFE, 0x00, {1, 2, 3, 4}) +
                                                 "\n" + hex_record(0, 0x02, {0x10, 0x00}) + "\n" + data_record + "\n"},
        {"segment value from decoded bytes, no carry between them", ":0200000200G0FC\n" + data_record + "\n"},
        {"upper address record with one byte", hex_record(0, 0x04, {0x7F}) + "\n" + data_record + "\n"},
        {"start address records", hex_record(0, 0x05, {0, 0, 1, 0}) + "\n" + hex_record(0, 0x03, {0, 0, 1, 0}) + "\n"},
        {"other record types are data", hex_record(0x100, 0x07, {9, 8, 7}) + "\n" + hex_record(0x4000, 0xFF, {6}) + "\n"},
        {"lower-case digits", ":0400100011aabbccaa\n"},
        {"32-byte records, LF and CR LF", record_32 + "\n" + hex_record(0x0240, 0x00, thirty_two) + "\r\n" + record_32 + "\n"},
        {"32-byte record ending at the image's end", hex_record(0x3FE0, 0x00, thirty_two) + "\n" + bad_checksum + "\n"},
        {"32-byte record running past the image's end", hex_record(0x3FF0, 0x00, thirty_two) + "\n" + bad_checksum + "\n"},
        {"32-byte record with a bad checksum", record_32 + "\n" + record_32_bad_checksum + "\n" + data_record + "\n"},
        {"32-byte record with a stranger in its data", record_32_stranger + "\n" + bad_checksum + "\n"},
        {"32-byte record with a line feed in its data", record_32.substr(0, 30) + "\n" + record_32.substr(31) + "\n"},
        {"32-byte record, CR and text after it", record_32 + "\r;\n" + record_32 + " \n" + bad_checksum + "\n"},
        {"32-byte record without a line end", record_32 + "\n" + record_32},
        {"32-byte record, CR at the file's end", record_32 + "\r"},
        {"a long run of 32-byte records, LF, then a bad checksum", run_lf + record_32_bad_checksum + "\n"},
        {"a long run of 32-byte records, CR LF, then a bad checksum", run_crlf + record_32_bad_checksum + "\r\n"},
        {"a long run of 16-byte records, then a bad checksum", run_16 + record_32_bad_checksum + "\n"},
        {"a count field of 21 in a long run of 32-byte records", run_lf + count_too_large_32 + "\n" + run_lf},
        {"a count field of 11 in a long run of 16-byte records", run_16 + count_too_large_16 + "\r\n" + run_16},
        {"runs of 16- and 32-byte records in turn", run_16 + run_lf + run_16 + data_record + "\n" + run_crlf},
        // Within a run, a line that would be an ordinary record but for its
        // first character is text and stores nothing; the records after it
        // keep the run going but leave its locations alone.
        {"a 32-byte record behind another first character, within a run",
         run_lf + ";" + not_at_run_start_32.substr(1) + "\n" + run_lf.substr(0, 20 * (record_32.size() + 1))},
        {"a 16-byte record behind another first character, within a run",
         run_16 + "*" + not_at_run_start_16.substr(1) + "\r\n" + run_16.substr(0, 40 * (record_32.size() + 1))},
    };
    // Each case runs on a zero image, which is the default start in expect_agreement.
    for (const adversarial_case& c : cases) {
        expect_agreement(c.content, c.label);
    }
}

// Line ends of every kind where a piece of up to 1023 characters ends at the
// first read block's end, and around it: the CR of a CR LF can be the block's
// last character, its LF the next read's first.
TEST_F(LoaderAgreement, OnLineEndsAtTheReadBlocksEnd)
{
    // A record whose checksum fails, so both readers print a message. Its line number shows
    // whether they counted the line ends the same way.
    const std::string bad_record = ":0100000041BF\n";
    // With these starts and line lengths from 1020 to 1023, the first line-end character falls at
    // offsets 65528 through 65539.
    for (std::size_t piece_start = 64508; piece_start <= 64516; ++piece_start) {
        std::string prefix;
        // The prefix is built from lines of at most 100 characters, LF included, so it is exactly
        // piece_start long. When only one character remains, that line is a bare LF.
        while (prefix.size() < piece_start) {
            const std::size_t length = std::min<std::size_t>(100, piece_start - prefix.size());
            prefix += repeated('x', length - 1) + "\n";
        }
        for (const std::size_t line_length : {std::size_t{1020}, std::size_t{1021}, std::size_t{1022}, std::size_t{1023}}) {
            for (const std::string line_end : {"\n", "\r\n", "\r", "\r\r\n"}) {
                expect_agreement(prefix + repeated('y', line_length) + line_end + bad_record,
                                 "a line of " + std::to_string(line_length) + " characters at " +
                                     std::to_string(piece_start) + ", " +
                                     (line_end == "\n" ? "LF" : line_end == "\r" ? "CR" : line_end == "\r\n" ? "CR LF" : "CR CR LF"));
            }
        }
    }
}

// A failing record's bytes are already in the image when its checksum fails;
// the run discards such an image, but the loader's callers see it as it is.
TEST_F(LoaderAgreement, FailingRecordLeavesItsBytesStored)
{
    // Flipping the last checksum digit makes the record at 0x100 fail after its two data bytes are
    // already decoded.
    std::string record = hex_record(0x0100, 0x00, {0xDE, 0xAD});
    record.back() = record.back() == '0' ? '1' : '0';
    const std::string name = directory + "/bad.hex";
    write_file(name, record + "\n");
    const loader_result actual = run_loader(name, memory_image{});
    EXPECT_EQ(actual.status, -1);
    // Both bytes are present even though the status is -1.
    EXPECT_EQ(actual.image[0x100], 0xDE);
    EXPECT_EQ(actual.image[0x101], 0xAD);
}

// Random files built from the pieces that go wrong in practice.
struct file_maker {
    std::mt19937 random;
    // Given per mille: 60 means a 6% chance per line.
    unsigned damage_per_mille; // chance of a damaged record or junk line

    unsigned below(unsigned bound) { return static_cast<unsigned>(random() % bound); }
    bool chance(unsigned per_mille) { return below(1000) < per_mille; }

    std::string record()
    {
        // Six of the thirteen entries are type 0, so data records are the most common. Types 3, 5,
        // 6 and 0x81 are mixed in as well.
        static const unsigned types[] = {0, 0, 0, 0, 0, 0, 2, 3, 4, 4, 5, 6, 0x81};
        const unsigned type = types[below(sizeof types / sizeof types[0])];
        // A 5% chance of any count up to 255. Otherwise, half of the records carry 32 bytes and
        // the rest fewer than 20.
        const unsigned count = chance(50) ? below(256) : chance(500) ? 32 : below(20);
        std::vector<std::uint8_t> data(count);
        for (std::uint8_t& byte : data) {
            byte = static_cast<std::uint8_t>(random());
        }
        std::string text = hex_record(below(0x10000), type, data);
        // One record in five is written in lower case, and the colon is unchanged by that.
        if (chance(200)) {
            for (char& c : text) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return text;
    }

    std::string junk(std::size_t length, bool line_ends = true)
    {
        static const char alphabet[] = ":0123456789ABCDEFabcdefG \t\x1A\x7F\x80\xFF\r\n";
        // sizeof counts the terminating NUL. Taking 1 off drops only that NUL; taking 3 off also
        // drops the trailing CR and LF, so the junk stays on one line.
        const std::size_t choices = sizeof alphabet - (line_ends ? 1 : 3);
        std::string text(length, ' ');
        for (char& c : text) {
            // One character in fifty is a NUL, which never comes from the alphabet itself.
            c = chance(20) ? '\0' : alphabet[below(static_cast<unsigned>(choices))];
        }
        return text;
    }

    void damage(std::string& text)
    {
        switch (below(4)) {
        // Keeps a random shorter prefix, possibly an empty one.
        case 0: text.resize(below(static_cast<unsigned>(text.size()))); break;             // cut short
        // The index starts at 1, so the colon is never flipped; a flipped low bit turns '0' into
        // '1' or ':' into ';' and similar pairs.
        case 1: text[1 + below(static_cast<unsigned>(text.size() - 1))] ^= 0x01; break;  // a flipped bit
        case 2: text.insert(below(static_cast<unsigned>(text.size())), 1, '\0'); break; // a NUL
        default: text.back() = text.back() == '0' ? '1' : '0'; break;                     // bad checksum
        }
    }

    std::string line_end()
    {
        const unsigned pick = below(20);
        // Out of twenty picks: 13 are LF, 3 are CR LF, and 1 each is a trailing comment, a lone CR
        // or CR CR LF. The last pick is nothing at all, which joins the next record onto this
        // line.
        return pick < 13 ? "\n" : pick < 16 ? "\r\n" : pick < 17 ? " ; note\n" : pick < 18 ? "\r" : pick < 19 ? "\r\r\n" : "";
    }

    // Well-formed records only, so that a reader takes the whole file.
    std::string clean_file(unsigned lines)
    {
        std::string text;
        for (unsigned line = 0; line < lines; ++line) {
            // Three lines in ten end in CR LF; the rest end in LF.
            text += record() + (chance(300) ? "\r\n" : "\n");
        }
        return text;
    }

    std::string file(unsigned lines)
    {
        std::string text;
        for (unsigned line = 0; line < lines; ++line) {
            if (chance(damage_per_mille)) {
                // One junk line in ten is 1000 to 3199 characters long, so it spans several
                // pieces.
                text += junk(chance(100) ? 1000 + below(2200) : below(40)) + line_end();
                continue;
            }
            if (chance(30)) {
                // Pushes the next record to a piece boundary, just before it, or over it.
                static const unsigned pushes[] = {1000, 1013, 1020, 1022, 1023, 1023, 1023, 1024, 2046};
                // Leaves out line ends, so the junk and the record after it share one line,
                // placing the record at or across a piece boundary.
                text += junk(pushes[below(sizeof pushes / sizeof pushes[0])], false);
            }
            std::string next = record();
            if (chance(damage_per_mille)) {
                damage(next);
            }
            // The last line has a 30% chance of no line end, so the file ends inside a record.
            text += next + (line + 1 == lines && chance(300) ? "" : line_end());
        }
        if (chance(100)) {
            // In one file in ten, an end record goes in at any offset, even in the middle of a
            // line.
            text.insert(below(static_cast<unsigned>(text.size()) + 1), ":00000001FF\n");
        }
        return text;
    }
};

TEST_F(LoaderAgreement, OnRandomFiles)
{
    // A fixed seed makes every round repeat exactly, so a failing round number reproduces.
    file_maker maker{std::mt19937(20261212), 0};
    for (int round = 0; round < 1500; ++round) {
        // Rounds cycle through no damage, rare damage and frequent damage.
        maker.damage_per_mille = round % 3 == 0 ? 0 : round % 3 == 1 ? 2 : 60;
        // Every fiftieth round builds 4000 to 7999 lines, which spans many read blocks; the other
        // rounds build 1 to 60 lines.
        const unsigned lines = round % 50 == 0 ? 4000 + maker.below(4000) : 1 + maker.below(60);
        const memory_image start = random_image(maker.random);
        expect_agreement(maker.file(lines), "random file " + std::to_string(round), start);
        // Stops after the first round that disagrees, so one fault does not flood the output.
        if (HasFailure()) {
            break;
        }
    }
}

// Named pipes and the like cannot be mapped or sized; they must load as they
// do with plain stream reads.
TEST_F(LoaderAgreement, ReadsFromANamedPipe)
{
    file_maker maker{std::mt19937(7), 0};
    const std::string content = maker.clean_file(3000); // larger than a pipe's buffer
    const std::string regular = directory + "/regular.hex";
    const std::string pipe = directory + "/pipe.hex";
    write_file(regular, content);
    // The model reads a regular file with the same content, since the loader's pipe can be read
    // only once.
    const model_result expected = model_load_hex_file(regular, memory_image{});
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    // The writer blocks until run_loader opens the pipe for reading.
    std::thread writer(feed_pipe, pipe, content, std::cref(stop));
    const loader_result actual = run_loader(pipe, memory_image{});
    // Setting stop lets a writer that never saw a reader leave its retry loop, so join returns.
    stop = true;
    writer.join();
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.message, expected.message);
    EXPECT_EQ(first_difference(actual.image, expected.image), image_size);
}

TEST_F(LoaderAgreement, ReadsStandardInput)
{
    const std::string content = hex_record(0x10, 0, {0xC0, 0xFF, 0xEE}) + "\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Saves the real standard input so it can be restored after the read end of the pipe takes its
    // place.
    const int saved_input = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    // Closing the write end after writing lets the loader see end of file.
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fds[1]);
    });
    // The loader reaches the redirected pipe through /dev/stdin.
    const loader_result actual = run_loader("/dev/stdin", memory_image{});
    writer.join();
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    EXPECT_EQ(actual.status, 0);
    EXPECT_EQ(actual.message, "");
    EXPECT_EQ(actual.image[0x10], 0xC0);
    EXPECT_EQ(actual.image[0x12], 0xEE);
}

// The whole program.
class ProgramAgreement : public testing::Test {
protected:
    // The test writes into a named pipe; see LoaderAgreement.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { remove_tree(directory); }

    std::string directory = make_scratch_directory();
};

// A named pipe as the first input and /dev/null as the second: the pipe's
// records make the output, the empty device adds nothing.
TEST_F(ProgramAgreement, ConvertsANamedPipeAndDevNull)
{
    file_maker maker{std::mt19937(11), 0};
    const std::string content = maker.clean_file(2000);
    write_file(directory + "/regular.hex", content);
    // The model's image of the same content gives the expected .mif text.
    const model_result expected = model_load_hex_file(directory + "/regular.hex", memory_image{});
    ASSERT_EQ(expected.status, 0);
    ASSERT_EQ(mkfifo((directory + "/in.hex").c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread writer(feed_pipe, directory + "/in.hex", content, std::cref(stop));
    run_options options;
    options.directory = directory;
    // The program runs in the scratch directory, so the relative in.hex names the pipe.
    const program_result run = run_orvane({"in.hex", "/dev/null"}, options);
    stop = true;
    writer.join();
    // The output name comes from the first input with .hex replaced by .mif.
    EXPECT_EQ(run.output, "Converting 'in.hex'+'/dev/null' to 'in.mif'...   Done!\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(directory + "/in.mif"), expected_mif(expected.image));
}

} // namespace
