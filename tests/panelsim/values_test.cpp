// The strict reading of values on the command line and in scripts, and the plot's tick numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "panelsim/svg_plot.h"
#include "values/arguments.h"

using namespace panel::files;
using namespace panel::values;
using namespace panel::panelsim;

namespace {

// Table-driven tests for three functions that turn text into numbers or numbers into text.
// ReadValue and ReadWhole return the number or throw a ValueProblem, whose kind the tests compare
// exactly; TickLabel picks the digits of an axis label from the tick step. Each table row is
// independent, and its failure message carries the text or value tried, so one bad row does not
// hide the others.
TEST(ReadValue, TakesDecimalNumbersAndNanInfInAnyCase) {
    // The last row fixes the underflow rule: 1e-400 is too small for a double and is taken as 0,
    // while a number too large, such as 1e999, is refused in the next test.
    struct Case { const char* text; double value; } cases[] = {
        {"45000", 45000}, {"-12.5", -12.5}, {"+3", 3}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"2.5E-2", 0.025},
        {"inf", INFINITY}, {"Inf", INFINITY}, {"INF", INFINITY}, {"+inf", INFINITY}, {"-inf", -INFINITY}, {"-INF", -INFINITY},
        {"1e-400", 0}};
    for (const Case& c : cases) EXPECT_EQ(ReadValue(c.text), c.value) << c.text;
    // NaN compares unequal even to itself, so these spellings cannot share the EXPECT_EQ table
    // above.
    for (const char* text : {"nan", "NaN", "NAN", "-nan", "+nan"}) EXPECT_TRUE(std::isnan(ReadValue(text))) << text;
}

// The kind says what is wrong; the words, naming the value, are the user's.
TEST(ReadValue, RefusesAnythingElseSayingWhy) {
    constexpr ErrorKind Empty = ErrorKind::EmptyValue, NotNumber = ErrorKind::NotANumber, Range = ErrorKind::OutOfRange;
    // Several rows are forms that the C library's strtod accepts, such as 0x1p4, infinity and
    // nan(1), or would read in part, such as 45k. Spaces on either side are refused too.
    struct Case { const char* text; ErrorKind why; } cases[] = {
        {"", Empty}, {"0x7530", NotNumber}, {"0x1p4", NotNumber}, {"45k", NotNumber}, {" 3", NotNumber}, {"3 ", NotNumber},
        {".", NotNumber}, {"-", NotNumber}, {"1e", NotNumber}, {"1.2.3", NotNumber}, {"1e5.0", NotNumber},
        {"infinity", NotNumber}, {"nan(1)", NotNumber}, {"1e999", Range}, {"-1e999", Range}};
    for (const Case& c : cases) {
        try {
            ReadValue(c.text);
            // Reached only when nothing was thrown. ADD_FAILURE lets the loop go on to the
            // remaining rows.
            ADD_FAILURE() << "'" << c.text << "' was taken";
        } catch (const ValueProblem& problem) {
            EXPECT_EQ(problem.kind(), c.why) << c.text << ": " << problem.what();
            // The message must hold the value in single quotes, as '45k'. The empty text is left
            // out, having no value to name.
            if (*c.text) EXPECT_NE(std::string(problem.what()).find(std::string("'") + c.text + "'"), std::string::npos) << problem.what();
        }
    }
}

TEST(ReadWhole, TakesDigitsWithinTheRangeOnly) {
    // Both bounds are inclusive: 16 passes with a maximum of 16, and 17 is refused below.
    EXPECT_EQ(ReadWhole("16", 1, 16), 16);
    EXPECT_EQ(ReadWhole("0001", 1, 16), 1);
    // A sign, a point or an exponent makes the text no number here, even where the value would
    // fit: +2 and 1e1 are refused. Empty text and the eleven-digit 99999999999 also give
    // NotANumber, not EmptyValue or OutOfRange.
    const struct { const char* text; ErrorKind why; } cases[] = {
        {"0", ErrorKind::OutOfRange}, {"17", ErrorKind::OutOfRange}, {"-1", ErrorKind::NotANumber}, {"+2", ErrorKind::NotANumber},
        {"2.0", ErrorKind::NotANumber}, {"1e1", ErrorKind::NotANumber}, {"", ErrorKind::NotANumber},
        {"99999999999", ErrorKind::NotANumber}};
    for (const auto& c : cases) {
        try {
            ReadWhole(c.text, 1, 16);
            ADD_FAILURE() << "'" << c.text << "' was taken";
        } catch (const ValueProblem& problem) {
            EXPECT_EQ(problem.kind(), c.why) << c.text << ": " << problem.what();
        }
    }
}

TEST(TickLabel, ShowsAsManyDigitsAsTellTicksApart) {
    // The step sets the decimals: with 0.0005, 30000.001 is padded to 30000.0010 so that
    // neighbours line up. Rounding residue must vanish, so 1e-17 by 0.5 reads 0, and very large
    // values go to exponent form.
    struct Case { double value, step; const char* text; } cases[] = {
        {30000.0015, 0.0005, "30000.0015"}, {30000.001, 0.0005, "30000.0010"}, {20000, 2000, "20000"},
        {0.0010000000000000002, 0.0002, "0.0010"}, {-5, 5, "-5"}, {1e-17, 0.5, "0"}, {2.5, 0.5, "2.5"},
        {3e20, 1e20, "3e+20"}};
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.value, c.step), c.text) << c.value << " by " << c.step;
}

}  // namespace
