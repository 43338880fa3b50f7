// The panel.cfg reader: odd but valid gauge lines, lines the simulator could not use, and the
// file's structure (sections, keys in any case, CR LF, comments, repeated keys and sections).
#include <gtest/gtest.h>

#include <string>

#include "panelcfg/nearest_name.h"
#include "panelcfg/panel_config.h"

namespace {

// A gauge line as "FILE[!NAME] X,Y[,W[,H]]".
std::string Summary(const GaugeLine& g) {
    std::string text = g.file + (g.namesGauge ? "!" + g.gaugeName : "") + " " + std::to_string(g.x) + "," + std::to_string(g.y);
    if (g.width) text += "," + std::to_string(*g.width);
    if (g.height) text += "," + std::to_string(*g.height);
    return text;
}

struct LineCase {
    const char* line;      // one line of [Window00], which starts on line 1
    const char* gauge;     // Summary of the gauge read, or "" when the line is left out
    const char* finding;   // a part of the one finding on line 2, or "" for none
    bool error;            // whether that finding keeps the gauge off
};

const LineCase LineCases[] = {
    {"gauge00=Verrack,10,20", "Verrack 10,20", "", false},
    {"  GAUGE01 =  Verrack ,  10 , 20  ", "Verrack 10,20", "", false},
    {"gauge02=Twin.Altimeter,17,78", "Twin.Altimeter 17,78", "", false},
    {"gauge03=Ostlin, 5, 6, 21", "Ostlin 5,6,21", "", false},
    {"gauge04=Ostlin, 5, 6, 21, 30", "Ostlin 5,6,21,30", "", false},
    {"gauge05=Ostlin, -5, +6", "Ostlin -5,6", "", false},
    {"gauge06=Verrack, 1, 2 // left engine", "Verrack 1,2", "", false},
    {"gauge07=Verrack, 1, 2 ; left engine", "Verrack 1,2", "", false},
    {"gauge08=Verrack, 1, 2\r", "Verrack 1,2", "", false},
    {"gauge09=Verrack!Brisvel Manifold Pressure Gauge, 1, 2", "Verrack!Brisvel Manifold Pressure Gauge 1,2",
     "Flight Simulator 98 names the file alone: gauge09=Verrack, 1, 2", false},
    {"gauge09=Verrack!Brisvel Manifold Pressure Gauge, 1, 2, 30, 40", "Verrack!Brisvel Manifold Pressure Gauge 1,2,30,40",
     "Flight Simulator 98 names the file alone: gauge09=Verrack, 1, 2, 30, 40", false},
    {"gauge10=Verrack, 1", "", "'Verrack, 1' has 2 fields; FILE, X, Y[, W[, H]] expected", true},
    {"gauge10=Ostlin 480, 80", "", "'Ostlin 480, 80' has 2 fields; FILE, X, Y[, W[, H]] expected; is a comma missing in 'Ostlin 480'?", true},
    {"gauge10=Ostlin, 480 80", "", "has 2 fields; FILE, X, Y[, W[, H]] expected; is a comma missing in '480 80'?", true},
    {"gauge11=Verrack, 1, 2, 3, 4, 5", "", "has 6 fields", true},
    {"gauge12=Verrack, 1.5, 2", "", "X '1.5' is not a whole number", true},
    {"gauge13=Verrack, 1, y", "", "Y 'y' is not a whole number", true},
    {"gauge14=Verrack, 1, 0x10", "", "Y '0x10' is not a whole number", true},
    {"gauge15=Verrack, 1, 2, 3,", "", "H '' is not a whole number", true},
    {"gauge16=Verrack, 1, 99999999999", "", "Y '99999999999' lies beyond the 1000000 units", true},
    {"gauge17=Verrack, 1, 2, 0", "", "W 0 is no size", true},
    {"gauge18=Verrack, 1, 2, 10, -4", "", "H -4 is no size", true},
    {"gauge19=, 1, 2", "", "names no gauge file", true},
    {"gauge20=Verrack!, 1, 2", "", "names no gauge after '!'", true},
    {"gauge21 Verrack, 1, 2", "", "is no KEY=VALUE line", true},
    {"left engine gauges", "", "is no KEY=VALUE line", false},
    {"gaugeXY=Verrack, 1, 2", "", "", false},  // not a gauge key: passed over, as other keys are
    // Keys a slip away from a gauge key: the gauge is not placed, and the key it likely meant is named.
    {"guage03=Verrack, 1, 2", "", "guage03: is no key the simulator reads, so no gauge is placed; the nearest it reads is gauge03", false},
    {"gauge 02=Verrack, 1, 2", "", "the nearest it reads is gauge02", false},
    {"Gage_7=Verrack, 1, 2", "", "the nearest it reads is gauge7", false},
    {"gauges12=Verrack, 1, 2", "", "the nearest it reads is gauge12", false},
    {"window_size_ratio=1.0", "", "", false},
    {"position=7", "", "", false},
    // size_mm: the window's width in units; one that is none leaves the window in pixels.
    {"size_mm=wide", "", "size_mm: 'wide' is no width in units; the gauges are placed in the bitmap's pixels", false},
    {"size_mm=0", "", "'0' is no width in units", false},
    {"size_mm=800, 600", "", "", false},
};

TEST(PanelConfigLines, EachLineIsReadOrBecomesAFindingOnItsLine) {
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(c.line);
        const PanelConfig config = ParsePanelConfig(std::string("[Window00]\n") + c.line + "\n");
        ASSERT_EQ(config.windows.size(), 1u);
        EXPECT_TRUE(config.findings.empty());  // a window's lines are its own
        const auto& gauges = config.windows[0].gauges;
        const PanelFindings& findings = config.windows[0].findings;
        ASSERT_EQ(gauges.size(), *c.gauge ? 1u : 0u);
        if (*c.gauge) {
            EXPECT_EQ(Summary(gauges[0]), c.gauge);
            EXPECT_EQ(gauges[0].line, 2);
        }
        ASSERT_EQ(findings.size(), *c.finding ? 1u : 0u);
        if (*c.finding) {
            const std::string text = findings[0].key + ": " + findings[0].text;
            EXPECT_EQ(findings[0].line, 2);
            EXPECT_NE(text.find(c.finding), std::string::npos) << text;
            EXPECT_EQ(findings[0].error, c.error);
        }
    }
}

TEST(PanelConfigFile, SectionsAndKeysAreReadWithoutRegardToCaseAcrossCrLfAndComments) {
    const PanelConfig config = ParsePanelConfig(
        "gauge00=Stray, 1, 2\r\n"             // before any section: no window's
        "; Brisvel Twin\r\n"
        "[WINDOW TITLES]\r\n"
        "window00=Main Panel\r\n"
        "Window01=Radio Stack\r\n"
        "\r\n"
        "[Window01]\r\n"
        "FILE=radios.bmp   // the stack\r\n"
        "Ident=RADIO_STACK\r\n"
        "size_mm=200\r\n"
        "Gauge00=Ostlin, 3, 4\r\n"
        "[default view]\r\n"
        "gauge00=NotAGauge, 1, 2\r\n"
        "[window00]\r\n"
        "file=Panel\\main.bmp\r\n"
        "gauge00=Verrack, 5, 6\r\n");
    ASSERT_EQ(config.windows.size(), 2u);
    const PanelWindow& radios = config.windows[0];
    EXPECT_EQ(radios.number, 1);
    EXPECT_EQ(radios.line, 7);
    EXPECT_EQ(radios.title, "Radio Stack");
    EXPECT_EQ(radios.file, "radios.bmp");
    EXPECT_EQ(radios.fileLine, 8);
    EXPECT_EQ(radios.ident, "RADIO_STACK");
    EXPECT_EQ(radios.sizeMm.value_or(0), 200);
    ASSERT_EQ(radios.gauges.size(), 1u);
    EXPECT_EQ(Summary(radios.gauges[0]), "Ostlin 3,4");
    EXPECT_EQ(radios.gauges[0].line, 11);

    const PanelWindow& main = config.windows[1];
    EXPECT_EQ(main.number, 0);
    EXPECT_EQ(main.section, "window00");
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.file, "Panel\\main.bmp");
    EXPECT_FALSE(main.sizeMm);
    ASSERT_EQ(main.gauges.size(), 1u);
    EXPECT_EQ(Summary(main.gauges[0]), "Verrack 5,6");
    EXPECT_EQ(main.gauges[0].line, 16);
    EXPECT_TRUE(config.findings.empty());
}

TEST(PanelConfigFile, ARepeatedKeyOrSectionIsPassedOverAfterTheFirst) {
    const PanelConfig config = ParsePanelConfig(
        "[Window00]\n"
        "file=first.bmp\n"
        "gauge01=Verrack, 1, 2\n"
        "GAUGE01=Ostlin, 3, 4\n"
        "File=second.bmp\n"
        "[Window01]\n"
        "gauge01=Ostlin, 5, 6\n"  // another window's key: no repeat
        "[Window00]\n"
        "gauge02=Ostlin, 7, 8\n");
    ASSERT_EQ(config.windows.size(), 2u);
    EXPECT_EQ(config.windows[0].file, "first.bmp");
    ASSERT_EQ(config.windows[0].gauges.size(), 1u);
    EXPECT_EQ(Summary(config.windows[0].gauges[0]), "Verrack 1,2");
    ASSERT_EQ(config.windows[1].gauges.size(), 1u);
    EXPECT_TRUE(config.windows[1].findings.empty());
    // The section's second appearance is Window00's finding, as its lines would be.
    const PanelFindings& findings = config.windows[0].findings;
    const struct {
        int line;
        const char* key;
        const char* text;
        bool error;
    } expected[] = {
        {4, "GAUGE01", "the key appears again (first on line 3)", true},
        {5, "File", "the key appears again (first on line 2)", false},
        {8, "[Window00]", "the window's section appears again (first on line 1)", true},
    };
    ASSERT_EQ(findings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(findings[i].line, expected[i].line);
        EXPECT_EQ(findings[i].key, expected[i].key);
        EXPECT_EQ(findings[i].text.rfind(expected[i].text, 0), 0u) << findings[i].text;
        EXPECT_EQ(findings[i].error, expected[i].error);
    }
}

TEST(PanelConfigFile, WindowsPastTheFirstMissingNumberAreWarnedOfNamingIt) {
    const struct {
        const char* sections;
        const char* warned;  // the windows warned of, each "NN>missing "
    } cases[] = {
        {"[Window00]\n[Window01]\n[Window02]\n", ""},
        {"[Window02]\n[Window00]\n[Window01]\n", ""},  // in any order
        {"[Window00]\n[Window01]\n[Window03]\n[Window05]\n", "3>Window02 5>Window02 "},
        {"[Window01]\n", "1>Window00 "},
        {"[Window00]\n[Window11]\n", "11>Window01 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections);
        const PanelConfig config = ParsePanelConfig(c.sections);
        std::string warned;
        for (const PanelWindow& window : config.windows)
            for (const PanelFinding& f : window.findings) {
                EXPECT_FALSE(f.error);
                EXPECT_EQ(f.line, window.line);
                const size_t missing = f.text.find("Window", f.text.find(";"));
                warned += std::to_string(window.number) + ">" + f.text.substr(missing, 8) + " ";
            }
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(PanelConfigFile, AnAliasIsReadFromTheFltsimSectionAlone) {
    const PanelConfig config = ParsePanelConfig("[Window00]\nalias=Not\\This\n[FLTSIM]\nAlias = Twin\\Panel\nalias=Later\n");
    EXPECT_EQ(config.alias, "Twin\\Panel");
    EXPECT_EQ(config.aliasLine, 4);
    EXPECT_TRUE(ParsePanelConfig("[fltsim]\ntitle=Twin\n").alias.empty());
}

TEST(PanelConfigFile, AUtf8MarkBeforeTheFirstSectionIsNoPartOfIt) {
    const PanelConfig config = ParsePanelConfig("\xEF\xBB\xBF[Window00]\r\ngauge00=Verrack, 1, 2\r\n");
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_EQ(config.windows[0].gauges.size(), 1u);
    EXPECT_TRUE(config.findings.empty());
}

TEST(PanelConfigFile, AHeaderWithoutItsBracketEndsTheWindowItFollows) {
    const PanelConfig config = ParsePanelConfig("[Window00]\ngauge00=Verrack, 1, 2\n[Window01\ngauge01=Ostlin, 3, 4\n");
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_EQ(config.windows[0].gauges.size(), 1u);
    ASSERT_EQ(config.findings.size(), 1u);
    EXPECT_EQ(config.findings[0].line, 3);
    EXPECT_NE(config.findings[0].text.find("closing ']'"), std::string::npos);
}

struct NameCase {
    const char* name;
    const char* nearest;  // "" for none
};

TEST(NearestName, SuggestsOnlyASlipOfTheHand) {
    const std::vector<std::string> modules{"Verrack", "Ostlin", "Twin.Altimeter"};
    const NameCase cases[] = {
        {"Verack", "Verrack"},        // a letter left out
        {"Ostiln", "Ostlin"},         // two swapped
        {"OSTLIN", "Ostlin"},         // case alone
        {"Twin.Altimetre", "Twin.Altimeter"},
        {"Ostlin2", "Ostlin"},
        {"Vxrrxck", ""},              // two edits in seven characters: not a slip
        {"Fuel", ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto nearest = NearestName(c.name, modules);
        EXPECT_EQ(nearest.value_or(""), c.nearest);
    }
}

}  // namespace
