/*
 * Checks, with table-driven cases, how program_name_from_path takes a program's name from a path
 * and how make_output_name turns an input name into a .mif name or refuses it. Each row's input is
 * streamed into its failure message, so a failing row names itself.
 */
#include "front/command_line.h"
#include "front/output_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramName, IsTheBaseNameUpToItsFirstDot)
{
    // Both slash kinds end a directory, and the name stops at its first dot, so "a/b\\c.d/e" gives
    // "e" while ".hidden" and "dir/" give "".
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\tools\\conv.exe", "conv"}, {"./conv", "conv"},     {"my.tool.exe", "my"},
        {"/usr/bin/orvane", "orvane"},   {"orvane", "orvane"},   {"a/b\\c.d/e", "e"},
        {"dir/", ""},                    {"", ""},               {".hidden", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(program_name_from_path(path), expected) << path;
    }
}

TEST(OutputName, ReplacesTheExtensionWithMif)
{
    // The last dot is replaced wherever it lies, even inside a directory part: "old.files\\prog"
    // becomes "old.mif".
    const std::pair<const char*, const char*> cases[] = {
        {"prog.hex", "prog.mif"},        {"a.b.hex", "a.b.mif"},     {"prog.", "prog.mif"},
        {"old.files\\prog", "old.mif"},  {"x.", "x.mif"},            {"..hex", "..mif"},
        {"dir/prog.ihx", "dir/prog.mif"}, {"prog.mif", "prog.mif"},
    };
    for (const auto& [input, expected] : cases) {
        std::string output;
        EXPECT_EQ(make_output_name(input, output), 0) << input;
        EXPECT_EQ(output, expected) << input;
    }
}

TEST(OutputName, RejectsNamesWithoutAnExtension)
{
    for (const char* input : {"prog", ".hex", "", "."}) {
        // Filled beforehand, so a refusal is seen to leave the output untouched.
        std::string output = "unchanged";
        EXPECT_EQ(make_output_name(input, output), -1) << input;
        EXPECT_EQ(output, "unchanged") << input;
    }
}

TEST(OutputName, KeepsLongNamesWhole)
{
    // 5000 characters show the stem is kept whole, not cut to some length.
    const std::string stem(5000, 'n');
    std::string output;
    ASSERT_EQ(make_output_name(stem + ".hex", output), 0);
    EXPECT_EQ(output, stem + ".mif");
}

} // namespace
