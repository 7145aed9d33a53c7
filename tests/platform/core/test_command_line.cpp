// The command-line parser shared by kelto and kelto-cli, and the option lines of --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLineOptions.h"

namespace {

// Runs ReadCommandLine over one small option table and compares the parts of its reading (option
// ids, operands, folder value, problem text) with the expected ones, then renders the same table
// through OptionHelpLines. Both tests share kTable, so a changed row can shift the expectations of
// both. The enumerators are the ids that link a table row to the options a reading reports.
enum { kFlag, kShortToo, kFolder, kHelp };

// The help row has no help text, and the expected help lines have no line for it. "a folder" is
// the wording that ends up in the problem "--folder needs a folder", while DIR shows in the name
// column.
const std::vector<CommandLineOption> kTable = {
    {kFlag, nullptr, "--flag", nullptr, nullptr, "a flag", false},
    {kShortToo, "-s", "--short", nullptr, nullptr, "one with a short name\nover two lines", false},
    {kFolder, nullptr, "--folder", "DIR", "a folder", "takes a value", false},
    {kHelp, nullptr, "--help", nullptr, nullptr, nullptr, true},
};

TEST(ReadCommandLineTest, OptionsOperandsValuesAndProblems) {
    struct Case {
        std::vector<const char*> arguments;
        DashDigit dashDigit;
        std::vector<int> options;
        std::vector<std::string> operands;
        std::string folder;
        std::string problem;
    };
    // A repeated --folder is listed twice, but its last value, b, wins. A lone - is an operand; --
    // is dropped and turns everything after it into operands.
    const Case cases[] = {
        {{"a", "--flag", "b"}, DashDigit::Option, {kFlag}, {"a", "b"}, "", ""},
        {{"-s", "--short"}, DashDigit::Option, {kShortToo, kShortToo}, {}, "", ""},
        {{"--folder", "out", "x"}, DashDigit::Option, {kFolder}, {"x"}, "out", ""},
        {{"--folder", "a", "--folder", "b"}, DashDigit::Option, {kFolder, kFolder}, {}, "b", ""},
        {{"-", "--", "--flag", "-s"}, DashDigit::Option, {}, {"-", "--flag", "-s"}, "", ""},
        {{"-5", "x"}, DashDigit::Operand, {}, {"-5", "x"}, "", ""},
        {{"-5"}, DashDigit::Option, {}, {}, "", "unknown option -5"},
        {{"--folder"}, DashDigit::Option, {}, {}, "", "--folder needs a folder"},
        {{"--folder", ""}, DashDigit::Option, {}, {}, "", "--folder needs a folder"},
        {{"--flag=1"}, DashDigit::Option, {}, {}, "", "unknown option --flag=1"},
        // --help answers alone: what follows it is not read, not even an unknown option.
        {{"x", "--help", "--bogus"}, DashDigit::Option, {kHelp}, {"x"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLineReading reading = ReadCommandLine(static_cast<int>(argv.size()), argv.data(), kTable, c.dashDigit);
        std::string described;
        for (const char* argument : c.arguments) described += std::string(argument) + " ";
        std::vector<int> ids;
        for (const auto& given : reading.options) ids.push_back(given.id);
        EXPECT_EQ(ids, c.options) << described;
        EXPECT_EQ(reading.operands, c.operands) << described;
        // Asked in every case, so a reading without --folder must give an empty value.
        EXPECT_EQ(reading.Value(kFolder), c.folder) << described;
        EXPECT_EQ(reading.problem, c.problem) << described;
    }
}

TEST(OptionHelpLinesTest, NamesInAColumnAndHelpLinesAlignedAfterThem) {
    EXPECT_EQ(OptionHelpLines(kTable),
              "  --flag            a flag\n"
              "  -s, --short       one with a short name\n"
              "                    over two lines\n"
              "  --folder DIR      takes a value\n");
}

}  // namespace
