// `panelsim check` on the slips a gauge's author makes that leave every record well formed: each
// fixture (tests/fixtures/author_slip_gauge.cpp) is Verrack's bitmaps under records with one
// slip, and its clean twin shows that the finding is the slip's alone.
#include <gtest/gtest.h>

#include <sstream>

#include "panelsim/panelsim.h"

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const CheckOutcome run = Check({c.module});
        EXPECT_EQ(run.code, c.findings ? 1 : 0) << run.out;
        size_t at = 0;
        for (const std::string& part : c.parts) {
            at = run.out.find(part, at);
            ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" in\n" << run.out;
        }
        EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.findings + 1) << run.out;
    }
}

// A warning, not a finding: Windows moves all but the first that a panel loads, and the modules
// are built to be moved. Each module given after the first at a base is warned of once.
TEST(AuthorSlips, ModulesGivenTogetherWithTheSameBaseAreWarnedOf) {
    const CheckOutcome together = Check({VERRACK_PATH, OSTLIN_PATH, SHARED_BASE_GAUGE_PATH});
    EXPECT_EQ(together.code, 0) << together.out;
    EXPECT_NE(together.out.find("SharedBaseGauge.gau: warning: its preferred image base 0x10000000 is also "
                                "Verrack.gau's; give each module a base of its own\n"),
              std::string::npos)
        << together.out;
    EXPECT_EQ(together.out.find("warning", together.out.find("warning") + 1), std::string::npos) << together.out;

    for (const auto& apart : {std::vector<std::string>{VERRACK_PATH, OSTLIN_PATH},
                              std::vector<std::string>{SHARED_BASE_GAUGE_PATH}}) {
        const CheckOutcome run = Check(apart);
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    }
}

}  // namespace
