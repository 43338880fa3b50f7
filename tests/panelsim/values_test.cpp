// The strict reading of values on the command line and in scripts, and the plot's tick numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "arguments.h"
#include "svg_plot.h"

namespace {

TEST(ReadValue, TakesDecimalNumbersAndNanInfInAnyCase) {
    struct Case { const char* text; double value; } cases[] = {
        {"45000", 45000}, {"-12.5", -12.5}, {"+3", 3}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"2.5E-2", 0.025},
        {"inf", INFINITY}, {"Inf", INFINITY}, {"INF", INFINITY}, {"+inf", INFINITY}, {"-inf", -INFINITY}, {"-INF", -INFINITY},
        {"1e-400", 0}};
    for (const Case& c : cases) EXPECT_EQ(ReadValue(c.text), c.value) << c.text;
    for (const char* text : {"nan", "NaN", "NAN", "-nan", "+nan"}) EXPECT_TRUE(std::isnan(ReadValue(text))) << text;
}

TEST(ReadValue, RefusesAnythingElseSayingWhy) {
    struct Case { const char* text; const char* why; } cases[] = {
        {"", "empty"}, {"0x7530", "not a number"}, {"0x1p4", "not a number"}, {"45k", "not a number"},
        {" 3", "not a number"}, {"3 ", "not a number"}, {".", "not a number"}, {"-", "not a number"}, {"1e", "not a number"},
        {"1.2.3", "not a number"}, {"1e5.0", "not a number"}, {"infinity", "not a number"}, {"nan(1)", "not a number"},
        {"1e999", "out of range"}, {"-1e999", "out of range"}};
    for (const Case& c : cases) {
        try {
            ReadValue(c.text);
            ADD_FAILURE() << "'" << c.text << "' was taken";
        } catch (const ValueProblem& problem) {
            EXPECT_NE(std::string(problem.what()).find(c.why), std::string::npos) << c.text << ": " << problem.what();
        }
    }
}

TEST(ReadWhole, TakesDigitsWithinTheRangeOnly) {
    EXPECT_EQ(ReadWhole("16", 1, 16), 16);
    EXPECT_EQ(ReadWhole("0001", 1, 16), 1);
    for (const char* text : {"0", "17", "-1", "+2", "2.0", "1e1", "", "99999999999"})
        EXPECT_THROW(ReadWhole(text, 1, 16), ValueProblem) << text;
}

TEST(TickLabel, ShowsAsManyDigitsAsTellTicksApart) {
    struct Case { double value, step; const char* text; } cases[] = {
        {30000.0015, 0.0005, "30000.0015"}, {30000.001, 0.0005, "30000.0010"}, {20000, 2000, "20000"},
        {0.0010000000000000002, 0.0002, "0.0010"}, {-5, 5, "-5"}, {1e-17, 0.5, "0"}, {2.5, 0.5, "2.5"},
        {3e20, 1e20, "3e+20"}};
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.value, c.step), c.text) << c.value << " by " << c.step;
}

}  // namespace

#include <sstream>

#include "command_line.h"

namespace {

// A command still on the older Arguments reader gets its words as typed and the same error style.
TEST(CommandLine, WordsCommandsGetTheirWordsAndTheOneErrorStyle) {
    CommandLine line;
    std::vector<std::string> seen;
    line.addWords("view", "view MODULE.gau", [&](const std::vector<std::string>& words, std::ostream&, std::ostream&) -> int {
        seen = words;
        if (words.size() > 1) ParseWhole(words[1], 1, 9, "--port");
        if (words.size() > 2) throw PanelError(words[2] + ": No such file or directory");
        return 0;
    });
    std::ostringstream out, err;
    EXPECT_EQ(line.run({"view", "V.gau", "3"}, out, err, false), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"V.gau", "3"}));
    EXPECT_EQ(line.run({"view", "V.gau", "x"}, out, err, false), 2);
    EXPECT_EQ(line.run({"view", "V.gau", "3", "gone.gau"}, out, err, false), 1);
    EXPECT_EQ(err.str(), "panelsim view: --port: 'x' is not a whole number from 1 to 9\n"
                         "panelsim view: gone.gau: No such file or directory\n");
}

}  // namespace
