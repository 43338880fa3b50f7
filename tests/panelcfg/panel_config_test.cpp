// The panel.cfg reader: odd but valid gauge lines, lines the simulator could not use, and the
// file's structure (sections, keys in any case, CR LF, comments, repeated keys and sections).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panelcfg/nearest_name.h"
#include "panelcfg/panel_config.h"

using namespace panel::panelcfg;

namespace {

// A gauge line as "FILE[!NAME] X,Y[,W[,H]]".
std::string Summary(const GaugeLine& g) {
    // A line without '!' comes out as "Verrack 10,20" and one that names its gauge as
    // "Verrack!NAME 1,2". The name is joined only when namesGauge is set, so an unnamed gauge
    // shows no stray mark.
    std::string text = g.file + (g.namesGauge ? "!" + g.gaugeName : "") + " " + std::to_string(g.x) + "," + std::to_string(g.y);
    // W and H are optional, so a missing one adds nothing rather than a 0: "Ostlin 5,6,21" stands
    // for a line with W alone. A height without a width would print the same way, but the line's
    // form allows H only after W.
    if (g.width) text += "," + std::to_string(*g.width);
    if (g.height) text += "," + std::to_string(*g.height);
    return text;
}

// The gauge and the finding are expected separately. Both may be empty, as for position=7, which
// is passed over in silence, and both may be filled, as for gauge09, where the gauge is read and a
// warning is given as well.
struct LineCase {
    const char* line;      // one line of [Window00], which starts on line 1
    const char* gauge;     // Summary of the gauge read, or "" when the line is left out
    const char* finding;   // a part of the one finding on line 2, or "" for none
    bool error;            // whether that finding keeps the gauge off
};

// Each entry is parsed in a file of its own, so gauge04, gauge09 and gauge10 can stand here
// several times without being reported as repeated keys.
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
    // Later simulators' sixth field, a parameter for the gauge: the 1998 form ends at H.
    {"gauge11=Verrack, 1, 2, 3, 4, 5", "", "'Verrack, 1, 2, 3, 4, 5' has 6 fields; Flight Simulator 98 reads FILE, X, Y[, W[, H]], "
                                           "at most X, Y, W and H after FILE, so it places no gauge (a sixth field is the form "
                                           "of later simulators)", true},
    {"gauge04=Ostlin3, 330, 20, 57, 114, extra", "", "has 6 fields; Flight Simulator 98 reads FILE, X, Y[, W[, H]], at most X, Y, W and H", true},
    // A comma after H is a slip, not a sixth field of the later form.
    {"gauge04=Ostlin, 130, 0, 20, 40,", "", "'Ostlin, 130, 0, 20, 40,' ends in a trailing comma after H, an empty sixth "
                                         "field; Flight Simulator 98 reads FILE, X, Y[, W[, H]] and places no gauge from "
                                         "this line: remove the last comma", true},
    {"gauge04=Ostlin, 1, 2, 3, 4, 5, 6", "", "has 7 fields; Flight Simulator 98 reads FILE, X, Y[, W[, H]], at most X, Y, W and H", true},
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
    {"guage03=Verrack, 1, 2", "", "guage03: guage03 is not a key the simulator reads, so no gauge is placed; did you mean gauge03?", false},
    {"gauge 02=Verrack, 1, 2", "", "gauge 02 is not a key the simulator reads, so no gauge is placed; did you mean gauge02?", false},
    {"Gage_7=Verrack, 1, 2", "", "did you mean gauge7?", false},
    {"gauges12=Verrack, 1, 2", "", "did you mean gauge12?", false},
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
        const PanelConfig config = ParsePanelConfig(std::string("[Window00]\n") + c.line + "\n[Window Titles]\nWindow00=Main\n");
        ASSERT_EQ(config.windows.size(), 1u);
        EXPECT_TRUE(config.findings.empty());  // a window's lines are its own
        const auto& gauges = config.windows[0].gauges;
        const PanelFindings& findings = config.windows[0].findings;
        // An empty string begins with its terminating zero, so *c.gauge is false and no gauge is
        // expected. The ASSERT also guards the access to gauges[0] below.
        ASSERT_EQ(gauges.size(), *c.gauge ? 1u : 0u);
        if (*c.gauge) {
            EXPECT_EQ(Summary(gauges[0]), c.gauge);
            EXPECT_EQ(gauges[0].line, 2);
        }
        // At most one finding is allowed, so a line that drew a second one fails here even if the
        // first has the right text.
        ASSERT_EQ(findings.size(), *c.finding ? 1u : 0u);
        if (*c.finding) {
            // Key and text are joined so that a case can pin down the key as well: "guage03:
            // guage03 is not a key" matches only if the finding carries the key as it was
            // misspelt.
            const std::string text = findings[0].key + ": " + findings[0].text;
            EXPECT_EQ(findings[0].line, 2);
            EXPECT_NE(text.find(c.finding), std::string::npos) << text;
            // The flag does not follow from the gauge count: 'guage03=Verrack, 1, 2' places no
            // gauge but expects false, while 'gauge10=Verrack, 1' places none and expects true.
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
    // Windows are kept in the order of their sections, not of their numbers or titles: [Window01]
    // comes first in the text, so it is windows[0] although Window00 is titled first.
    ASSERT_EQ(config.windows.size(), 2u);
    const PanelWindow& radios = config.windows[0];
    EXPECT_EQ(radios.number, 1);
    EXPECT_EQ(radios.line, 7);
    EXPECT_EQ(radios.title, "Radio Stack");
    EXPECT_EQ(radios.file, "radios.bmp");
    EXPECT_EQ(radios.fileLine, 8);
    EXPECT_EQ(radios.ident, "RADIO_STACK");
    // value_or(0) turns a missing size into 0, which fails against 200 without reading an empty
    // optional.
    EXPECT_EQ(radios.sizeMm.value_or(0), 200);
    ASSERT_EQ(radios.gauges.size(), 1u);
    EXPECT_EQ(Summary(radios.gauges[0]), "Ostlin 3,4");
    EXPECT_EQ(radios.gauges[0].line, 11);

    const PanelWindow& main = config.windows[1];
    EXPECT_EQ(main.number, 0);
    // The section keeps the spelling of its header, here in lower case, while the number and the
    // title are matched without regard to case.
    EXPECT_EQ(main.section, "window00");
    EXPECT_EQ(main.title, "Main Panel");
    EXPECT_EQ(main.file, "Panel\\main.bmp");
    // A window without size_mm has no value at all, which is how it differs from one that gives a
    // width.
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
        "gauge02=Ostlin, 7, 8\n"
        "[Window Titles]\n"
        "Window00=Main\n"
        "Window01=Radios\n");
    // The second [Window00] neither adds a third window nor replaces the first one, and its lines
    // do not fall to Window01, which stands before it.
    ASSERT_EQ(config.windows.size(), 2u);
    EXPECT_EQ(config.windows[0].file, "first.bmp");
    ASSERT_EQ(config.windows[0].gauges.size(), 1u);
    EXPECT_EQ(Summary(config.windows[0].gauges[0]), "Verrack 1,2");
    ASSERT_EQ(config.windows[1].gauges.size(), 1u);
    EXPECT_TRUE(config.windows[1].findings.empty());
    // The section's second appearance is Window00's finding, as its lines would be.
    const PanelFindings& findings = config.windows[0].findings;
    // The findings are compared in the order the reader leaves them, by line and without sorting
    // here. Their keys keep the file's spelling, such as GAUGE01. A repeated gauge key is an
    // error, a repeated file key only a warning.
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
        // rfind with position 0 can match only at the very start, so this tests a prefix: the
        // finding may go on after the expected words, but nothing may precede them.
        EXPECT_EQ(findings[i].text.rfind(expected[i].text, 0), 0u) << findings[i].text;
        EXPECT_EQ(findings[i].error, expected[i].error);
    }
}

// Every finding of the file, its windows' among them, by line: "LINE KEY: [warning: ]TEXT".
std::vector<std::string> AllFindings(const PanelConfig& config) {
    // Working on a copy leaves the configuration untouched and gives one list to which the
    // windows' own findings can be added.
    PanelFindings all = config.findings;
    for (const PanelWindow& window : config.windows) all.insert(all.end(), window.findings.begin(), window.findings.end());
    SortFindings(all);
    std::vector<std::string> lines;
    // Only warnings are marked, so an error reads "3 Window01: the simulator opens" and a warning
    // "4 [Window01]: warning: Window01 is not listed". A changed error flag therefore fails the
    // text comparison too.
    for (const PanelFinding& f : all)
        lines.push_back(std::to_string(f.line) + " " + f.key + ": " + (f.error ? "" : "warning: ") + f.text);
    return lines;
}

// "[WindowNN]\n" for each number of `sections`, then [Window Titles] with "WindowNN=T" for each of
// `titles`.
std::string Numbered(const std::vector<int>& sections, const std::vector<int>& titles) {
    // Numbers below 10 get a leading zero: 7 gives Window07 and 64 gives Window64.
    const auto name = [](int n) { return std::string("Window") + (n < 10 ? "0" : "") + std::to_string(n); };
    std::string text;
    for (int n : sections) text += "[" + name(n) + "]\n";
    text += "[Window Titles]\n";
    for (int n : titles) text += name(n) + "=T\n";
    return text;
}

// The last number is included, so Upto(63) holds 64 numbers, exactly the most windows the
// simulator opens.
std::vector<int> Upto(int last) {
    std::vector<int> numbers;
    for (int n = 0; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// The blank after the last number stays, since the test builds its own list of opened windows in
// the same way and compares the two strings whole.
std::string Spaced(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += std::to_string(n) + " ";
    return text;
}

// The opened numbers stand in the order of the sections in the text, not sorted: a file with
// [Window01] before [WINDOW00] expects "1 0 ".
struct OpeningCase {
    const char* name;
    std::string text;
    std::string opened;                  // the numbers of the sections opened, each followed by a blank
    std::vector<std::string> findings;   // the start of each finding, by line
};

// Titles decide what opens, and sections only supply the content. With titles 00, 01 and 02, a
// missing [Window01] section is an error but Window02 still opens; with the title of 01 missing,
// Window02 stays shut even though its section is there.
TEST(PanelConfigWindows, TheSimulatorOpensAWindowForEachTitleFromWindow00UpToABreakOrWindow63) {
    // The text names Window01 as the missing number, so it fits only cases whose titles break off
    // right after Window00.
    const std::string pastBreak = "the simulator opens windows from Window00 up to the first number missing in [Window "
                                  "Titles], and Window01 is missing there, so it never opens this one";
    const std::string pastLimit = "the simulator opens at most 64 windows, Window00 to Window63, so it never opens this one";
    const std::string notListed = " is not listed in [Window Titles] (line 1): the simulator opens a window for each title "
                                  "listed there, so it never opens this one";
    const OpeningCase cases[] = {
        {"every section titled", "[Window Titles]\nWindow01=Radios\nwindow00=Main\n[Window01]\n[WINDOW00]\n", "1 0 ", {}},
        {"no [Window Titles]", "[Window00]\nfile=panel.bmp\n", "",
         {"1 [Window00]: warning: there is no [Window Titles] section: the simulator opens a window for each WindowNN= "
          "title listed there, so it never opens this one"}},
        {"a section no title opens", "[Window Titles]\nWindow00=Main\n[Window00]\n[Window01]\n", "0 ",
         {"4 [Window01]: warning: Window01" + notListed}},
        {"a break in the titles", "[Window Titles]\nWindow00=Main\nWindow02=GPS\n[Window00]\n[Window01]\n[Window02]\n", "0 ",
         {"5 [Window01]: warning: Window01" + notListed,
          "6 [Window02]: warning: its title Window02 (line 3) comes after a break: " + pastBreak}},
        {"a title without its section", "[Window Titles]\nWindow00=Main\nWindow01=Radios\nWindow02=GPS\n[Window00]\n[Window02]\n",
         "0 2 ",
         {"3 Window01: the simulator opens this window, but there is no [Window01] section to read it from, so it has no "
          "bitmap and no gauges"}},
        {"a title past a break without its section", "[Window Titles]\nWindow00=Main\nWindow02=GPS\n[Window00]\n", "0 ",
         {"3 Window02: warning: comes after a break: " + pastBreak}},
        {"a title listed twice: the first is read", "[Window Titles]\nWindow00=Main\nwindow00=Other\n[Window00]\n", "0 ", {}},
        {"64 windows", Numbered(Upto(63), Upto(63)), Spaced(Upto(63)), {}},
        {"past Window63", Numbered(Upto(64), Upto(64)) + "Window80=T\n[Window70]\n", Spaced(Upto(63)),
         {"65 [Window64]: warning: " + pastLimit, "132 Window80: warning: " + pastLimit, "133 [Window70]: warning: " + pastLimit}},
        // A header a slip away from a window's opens none, and its title has no section.
        {"[Window 00]", "[Window Titles]\nWindow00=Main\n[Window 00]\nfile=panel.bmp\n", "",
         {"2 Window00: the simulator opens this window, but there is no [Window00] section",
          "3 [Window 00]: warning: [Window 00] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window00]?"}},
        {"other slips", "[Widow01]\n[window_2]\n[Windows03]\n[Window Title]\n[Windows]\n[Window]\n[Default View]\n", "",
         {"1 [Widow01]: warning: [Widow01] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window01]?",
          "2 [window_2]: warning: [window_2] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window02]?",
          "3 [Windows03]: warning: [Windows03] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window03]?"}},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelConfig config = ParsePanelConfig(c.text);
        std::string opened;
        // The list also holds windows the simulator never opens, since their sections are read all
        // the same, so the opened flag has to be checked for each.
        for (const PanelWindow& window : config.windows)
            if (window.opened) opened += std::to_string(window.number) + " ";
        EXPECT_EQ(opened, c.opened);
        const std::vector<std::string> found = AllFindings(config);
        // Equal counts are required before the loop, as it indexes both lists with the same i. On
        // a mismatch the first finding is printed as a hint.
        ASSERT_EQ(found.size(), c.findings.size()) << (found.empty() ? "" : found[0]);
        for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].rfind(c.findings[i], 0), 0u) << found[i];
    }
}

TEST(PanelConfigFile, AnAliasIsReadFromTheFltsimSectionAlone) {
    const PanelConfig config = ParsePanelConfig("[Window00]\nalias=Not\\This\n[FLTSIM]\nAlias = Twin\\Panel\nalias=Later\n");
    EXPECT_EQ(config.alias, "Twin\\Panel");
    EXPECT_EQ(config.aliasLine, 4);
    // A [fltsim] section without the key leaves the alias empty.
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
    // The finding is the file's own and not Window00's, because the broken line belongs to no
    // window.
    ASSERT_EQ(config.findings.size(), 1u);
    EXPECT_EQ(config.findings[0].line, 3);
    EXPECT_NE(config.findings[0].text.find("closing ']'"), std::string::npos);
}

struct NameCase {
    const char* name;
    const char* nearest;  // "" for none
};

// A near match is suggested in the spelling of the list, so OSTLIN gives Ostlin. One letter
// dropped, added or swapped with its neighbour still counts as a slip; a name further off gets no
// suggestion, since a wrong hint would mislead.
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
        // No suggestion becomes "", the same mark the cases use for none.
        EXPECT_EQ(nearest.value_or(""), c.nearest);
    }
}

}  // namespace
