// `panelsim check` on the slips a gauge's author makes that leave every record well formed: each
// fixture (tests/fixtures/author_slip_gauge.cpp) is Verrack's bitmaps under records with one
// slip, and its clean twin shows that the finding is the slip's alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "panelsim/panelsim.h"

using namespace panel::panelsim;

namespace {

struct CheckOutcome {
    int code;
    std::string out, err;
};

CheckOutcome Check(const std::vector<std::string>& modules) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), modules.begin(), modules.end());
    std::ostringstream out, err;
    const int code = RunPanelsim(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(AuthorSlips, EachIsFoundAndNamedAlone) {
    struct Case {
        const char* module;
        size_t findings;                 // lines before the summary
        std::vector<std::string> parts;  // of those lines, in order
    } cases[] = {
        {SHARED_BASE_GAUGE_PATH, 0, {}},
        {BACKWARDS_DIAL_GAUGE_PATH, 3,
         {"scale table entry 1 lies 53 degrees anticlockwise of entry 0, so the needle turns 307 degrees clockwise",
          "scale table entry 2 lies 53 degrees anticlockwise of entry 1",
          "scale table sweeps 614 degrees from entry 0 to entry 2, more than a whole turn"}},
        {UNENDED_CHILDREN_GAUGE_PATH, 1,
         {"children list at RVA 0x", "its null end at RVA 0x", "is a word of ImageElement at RVA 0x",
          "(root), not an entry of its own"}},
        {BORROWED_NEEDLE_GAUGE_PATH, 1,
         {"its 135 by 21 bitmap reaches 124 pixels from the pivot, past its tip 70 pixels out"}},
        {ZERO_WIDTH_GAUGE_PATH, 1,
         {"GaugeRecord at RVA 0x", ": defaultSize 0: a panel.cfg line without a width would draw the gauge at its "
                                   "bitmap's own size; give the width the gauge should have on a panel"}},
        {UNLISTED_VARIABLE_GAUGE_PATH, 1,
         {"NeedleElement at RVA 0x", ": source.id: variable 1520 is not in " VARIABLE_TABLE_PATH
                                     ", the table of the variables the gauges read: correct the number, or add its "
                                     "line there (number, kind, low, high, unit, name)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const CheckOutcome run = Check({"--variables", VARIABLE_TABLE_PATH, c.module});
        EXPECT_EQ(run.code, c.findings ? 1 : 0) << run.out;
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = run.out.find(part, at);
            ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" in\n" << run.out;
        }
        EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.findings + 1) << run.out;
    }
}

// Warnings, not findings: Windows moves all but the first module that a panel loads at a base,
// and the modules are built to be moved; a bitmap copied from another gauge still draws. Each of
// two modules at one base, and each of two holding a bitmap byte for byte, is warned of, naming
// the other, in whichever order they are given, and neither is called clean (the fixture is
// Verrack's dial face and needle at Verrack's base).
TEST(AuthorSlips, ModulesGivenTogetherWithTheSameBaseOrBitmapsAreWarnedOf) {
    for (const auto& order : {std::vector<std::string>{VERRACK_PATH, OSTLIN_PATH, SHARED_BASE_GAUGE_PATH},
                              std::vector<std::string>{SHARED_BASE_GAUGE_PATH, OSTLIN_PATH, VERRACK_PATH}}) {
        const CheckOutcome together = Check(order);
        EXPECT_EQ(together.code, 0) << together.out;
        for (const auto& [module, other] : {std::pair<std::string, std::string>{"Verrack.gau", "SharedBaseGauge.gau"},
                                            std::pair<std::string, std::string>{"SharedBaseGauge.gau", "Verrack.gau"}}) {
            const std::string lines[] = {
                module + ": warning: bitmap 200 is byte for byte the same as " + other +
                    "'s bitmap 200: one of the two gauges has the other's artwork; a gauge shows its own\n",
                module + ": warning: bitmap 300 is byte for byte the same as " + other +
                    "'s bitmap 300: one of the two gauges has the other's artwork; a gauge shows its own\n",
                module + ": warning: its preferred image base 0x10000000 is also " + other +
                    "'s; give each module a base of its own\n",
                module + ": no findings, 3 warning(s): version ",
            };
            size_t at = 0;
            for (const std::string& line : lines) {
                at = together.out.find(line, at);
                ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" in\n" << together.out;
            }
            EXPECT_EQ(together.out.find(module + ": clean"), std::string::npos) << together.out;
        }
        EXPECT_NE(together.out.find("Ostlin.gau: clean: "), std::string::npos) << together.out;
        size_t count = 0;
        for (size_t w = together.out.find(": warning: "); w != std::string::npos; w = together.out.find(": warning: ", w + 1))
            ++count;
        EXPECT_EQ(count, 6u) << together.out;
    }

    for (const auto& apart : {std::vector<std::string>{VERRACK_PATH, OSTLIN_PATH},
                              std::vector<std::string>{SHARED_BASE_GAUGE_PATH}}) {
        const CheckOutcome run = Check(apart);
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    }
}

// The table of variables: named, or variables.txt beside the module, or none. Each variable a
// module-level record or a source reads that the table lacks is a finding naming the record.
TEST(AuthorSlips, VariablesTheTableLacksAreNamed) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "author-check-variables";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string module = (folder / "Verrack.gau").string(), beside = (folder / "variables.txt").string();
    std::filesystem::copy_file(VERRACK_PATH, module);
    std::ofstream(beside) << "152 number 0 90000 inHg/1000 manifold pressure\n128 number -4000 4000 - correction input\n";
    const std::string only152 = (folder / "only152.txt").string();
    std::ofstream(only152) << "# the needle's source alone\n152 number 0 90000 - manifold pressure\n";

    const CheckOutcome besideIt = Check({module});
    EXPECT_EQ(besideIt.code, 1) << besideIt.out;
    // The file beside the module, as panelsim joins it to the module's folder.
    const size_t finding = besideIt.out.find("(module-level): id: variable 136 is not in ");
    ASSERT_NE(finding, std::string::npos) << besideIt.out;
    const std::string line = besideIt.out.substr(finding, besideIt.out.find('\n', finding) - finding);
    EXPECT_NE(line.find("author-check-variables/variables.txt, the table of the variables"), std::string::npos) << line;
    EXPECT_EQ(besideIt.out.find("variable 128"), std::string::npos) << besideIt.out;

    const CheckOutcome named = Check({"--variables", only152, module});
    EXPECT_EQ(named.code, 1) << named.out;
    for (const char* id : {"128", "136"})
        EXPECT_NE(named.out.find(std::string("(module-level): id: variable ") + id + " is not in " + only152),
                  std::string::npos)
            << named.out;
    EXPECT_EQ(named.out.find("variable 152"), std::string::npos) << named.out;

    const CheckOutcome none = Check({VERRACK_PATH});  // no table beside the built module
    EXPECT_EQ(none.code, 0) << none.out;

    const CheckOutcome missing = Check({"--variables", (folder / "none.txt").string(), module});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
    std::filesystem::remove_all(folder);
}

}  // namespace
