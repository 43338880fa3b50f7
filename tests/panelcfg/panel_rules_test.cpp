// How the simulator reads a panel.cfg beyond its lines: placement in size_mm units, default
// widths, one placement per gauge, gauges from the Gauges folder only, the windows it opens,
// borrowed panels, bitmap depth, which outputs are written, and the words of the findings.
// Each case on a small simulator folder of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "panel_run.h"
#include "panelcfg/panel_layout.h"
#include "panelcfg/panel_source.h"

using namespace panel::pictures;
using namespace panel::panelcfg;

namespace {

using namespace panel_run;

// The window numbered `number` of the panel.cfg at `cfg`, laid out with no --gauges.
WindowLayout LayOut(const std::string& cfg, int number = 0) {
    // The source ends with this call, while the callers go on using the layout.
    const PanelSource source = ReadPanelSource(cfg);
    for (const PanelWindow& window : source.config.windows)
        if (window.number == number) return LayOutWindow(source, window, {});
    // A function that returns a value cannot use ASSERT, so the failure is recorded and an empty
    // layout handed back, which the callers' own checks then meet.
    ADD_FAILURE() << "no window " << number;
    return {};
}

// Every finding of a laid-out window as "LINE: KEY: text".
std::string Findings(const WindowLayout& layout) {
    // Only warnings carry a word of their own: an error reads "4: gauge01: text", a warning "4:
    // gauge01: warning: text". The order is that of allFindings(), so comparing the whole string
    // also checks order and count.
    std::string text;
    for (const PanelFinding& f : layout.allFindings())
        text += std::to_string(f.line) + ": " + f.key + ": " + (f.error ? "" : "warning: ") + f.text + "\n";
    return text;
}

// Binary mode lets bytes be compared exactly; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window lines are pasted straight before "gauge00=", so each must end with its own line
// break.
struct PlacementCase {
    const char* window;  // lines of [Window00] before the gauge's
    int width, height;   // the bitmap's
    const char* gauge;   // FILE, X, Y[, W[, H]]
    const char* rect;    // in pixels
};

// The case's one gauge's rectangle in pixels, as its window is laid out.
std::string PixelRectOf(const PlacementCase& c) {
    const Simulator sim(std::string("[Window00]\nfile=panel.bmp\n") + c.window + "gauge00=" + c.gauge + "\n", c.width,
                        c.height);
    const WindowLayout layout = LayOut(sim.cfg);
    // A text that no expected rectangle equals, so a missing gauge or an unread bitmap shows up as
    // a plain mismatch in the caller instead of an access out of range.
    if (layout.gauges.size() != 1 || layout.bitmapWidth != c.width) return "not laid out";
    return Text(layout.gauges[0].rect);
}

TEST(PanelUnits, GaugesArePlacedInTheWindowsSizeMmUnits) {
    // With size_mm=800 over 400 pixels a unit is half a pixel: 84 units become 42 pixels, and the
    // height follows from Ostlin's 42 x 84 shape. In the last row 300 units over 400 pixels make
    // 0.75 units a pixel. The left edge 1 / 0.75 = 1.33 rounds to 1 and the right 2 / 0.75 = 2.67
    // to 3, so the width is 2; the bottom 3 / 0.75 = 4 gives the height 3.
    const PlacementCase cases[] = {
        {"", 400, 210, "Ostlin, 400, 100, 84", "84 x 168 at 400, 100"},            // no size_mm: pixels
        {"size_mm=800\n", 400, 210, "Ostlin, 400, 100, 84", "42 x 84 at 200, 50"},  // two units a pixel
        {"SIZE_MM=200\n", 400, 210, "Ostlin, 10, 20, 21", "42 x 84 at 20, 40"},    // two pixels a unit
        {"size_mm=800, 600\n", 400, 210, "Ostlin, 400, 100, 84", "42 x 84 at 200, 50"},
        {"size_mm=wide\n", 400, 210, "Ostlin, 10, 20, 42", "42 x 84 at 10, 20"},   // not a width: pixels
        {"size_mm=300\n", 400, 210, "Ostlin, 1, 1, 1", "2 x 3 at 1, 1"},            // edges rounded
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + c.gauge);
        EXPECT_EQ(PixelRectOf(c), c.rect);
    }

    // Gauges that meet in units meet in pixels, whatever the rounding.
    Simulator sim("[Window00]\nfile=panel.bmp\nsize_mm=300\ngauge00=Ostlin, 0, 0, 10\ngauge01=Ostlin2, 10, 0, 10\n", 400, 210);
    // The second gauge needs a file of its own, since placing one module twice would add a finding
    // and spoil the empty list expected below.
    sim.copy(OSTLIN_PATH, "Ostlin2");
    const WindowLayout layout = LayOut(sim.cfg);
    EXPECT_DOUBLE_EQ(layout.unitsPerPixel, 0.75);
    ASSERT_EQ(layout.gauges.size(), 2u);
    // Both gauges take the shared edge from 10 / 0.75 = 13.33, rounded to 13. Rounding widths
    // instead of edges could leave a gap or an overlap.
    EXPECT_EQ(layout.gauges[0].rect.x + layout.gauges[0].rect.width, layout.gauges[1].rect.x);
    EXPECT_EQ(Findings(layout), "");
}

TEST(PanelUnits, TheDrawnGaugeAndItsFindingsFollowTheUnits) {
    const Simulator sim("[Window00]\nfile=panel.bmp\nsize_mm=800\ngauge00=Ostlin, 400, 100, 84\ngauge01=Verrack, 700, 10, 200\n",
                        400, 210);
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    EXPECT_EQ(run.code, 0) << run.err;
    // The finding speaks in units, not pixels: 700 + 200 = 900 passes the width of 800, and the
    // height 420 is the bitmap's 210 pixels at two units each. It is a warning only, so the exit
    // code stays 0.
    EXPECT_EQ(run.err, sim.cfg + ":5: gauge01: warning: 200 x 200 at 700, 10 lies partly outside the window (800 x 420 "
                                 "units: size_mm=800 over its 400 x 210 bitmap)\n");
    // The searched strip covers x from 150 to 299, which leaves out Verrack, drawn from 700 / 2 =
    // 350. The result is given in the picture's coordinates, not the strip's.
    EXPECT_EQ(Text(Extent(ReadPng(png), {150, 0, 150, 210})), "42 x 84 at 200, 50");
}

TEST(PanelDefaultWidth, ALineWithoutWIsItsGaugesDefaultSizeWideInItsShape) {
    // The default width counts in the window's units, so Ostlin's 57 becomes 114 pixels where 200
    // units span 400. A given W without H keeps the shape, 21 to 42, while a given H is taken even
    // where it stretches the gauge, 21 x 30.
    const PlacementCase cases[] = {
        {"", 400, 300, "Verrack, 0, 0", "181 x 181 at 0, 0"},
        {"", 400, 300, "Ostlin, 5, 6", "57 x 114 at 5, 6"},
        {"", 400, 300, "Verrack!Brisvel Manifold Pressure Gauge, 5, 6", "181 x 181 at 5, 6"},
        {"size_mm=200\n", 400, 300, "Ostlin, 0, 0", "114 x 228 at 0, 0"},  // 57 units of 2 pixels
        {"", 400, 300, "Ostlin, 0, 0, 21", "21 x 42 at 0, 0"},            // W: H keeps the shape
        {"", 400, 300, "Ostlin, 0, 0, 21, 30", "21 x 30 at 0, 0"},
        {"", 400, 300, "Nowhere, 0, 0", "64 x 64 at 0, 0"},               // nothing tells its size
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + c.gauge);
        EXPECT_EQ(PixelRectOf(c), c.rect);
    }
    // Drawn at that size: the indexer fills its rectangle.
    const Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 10, 20\n", 100, 150);
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    EXPECT_EQ(run.code, 0) << run.err;
    // The bitmap is large enough that nothing is clipped: the gauge ends at 10 + 57 = 67 of 100
    // across and 20 + 114 = 134 of 150 down.
    EXPECT_EQ(Text(Extent(ReadPng(png), {0, 0, 100, 150})), "57 x 114 at 10, 20");
}

// One panel.cfg and the findings expected for one of its windows, compared whole, so an empty text
// demands that there are none.
struct PlacedTwiceCase {
    const char* name;
    const char* cfg;     // the lines after each window's file=panel.bmp are the test's
    int window;          // the one laid out
    std::string found;   // its findings
};

TEST(PanelOnePlacement, AModulesGaugeIsPlacedOnceAndASecondLineIsAnError) {
    // The end of the message that several rows share; rows whose file is spelled differently write
    // theirs out, because the advice repeats the name as the gauge line has it.
    const char* const copyIt = ": the simulator loads a module once, so its gauge can be placed once; for a second one, "
                               "copy Ostlin.gau under another name and place that\n";
    const std::string twice = std::string("4: gauge01: Ostlin.gau is placed already by gauge00 (line 3)") + copyIt;
    // Modules are matched whatever the case of their names, and also when a gauge name follows the
    // file. That form draws its own warning first, so the line has two findings. A clash with
    // another window names that window as well as the line. In the last row Window00 stands later
    // in the file but is opened first, so it has no finding of its own.
    const PlacedTwiceCase cases[] = {
        {"the same file twice", "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\ngauge01=Ostlin, 100, 0, 20\n", 0,
         twice},
        {"a copy under another name", "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\ngauge01=Ostlin2, 100, 0, 20\n",
         0, ""},
        {"its name in another case", "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\ngauge01=OSTLIN, 100, 0, 20\n", 0,
         "4: gauge01: OSTLIN.gau is placed already by gauge00 (line 3): the simulator loads a module once, so its gauge "
         "can be placed once; for a second one, copy OSTLIN.gau under another name and place that\n"},
        {"the same gauge by its name",
         "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\ngauge01=Ostlin!Ostlin, 100, 0, 20\n", 0,
         "4: gauge01: warning: FILE!GAUGE NAME is the form of later simulators; Flight Simulator 98 names the file "
         "alone: gauge01=Ostlin, 100, 0, 20\n"
         "4: gauge01: Ostlin.gau is placed already by gauge00 (line 3): the simulator loads a module once, so its gauge "
         "can be placed once; for a second one, copy Ostlin.gau under another name and place that\n"},
        {"in an earlier window", "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\n[Window01]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\n",
         1, std::string("6: gauge00: Ostlin.gau is placed already by gauge00 (line 3, [Window00])") + copyIt},
        // The simulator opens the windows by number, not in the order of the file.
        {"first by number", "[Window01]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\n[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 20\n",
         0, ""},
    };
    for (const PlacedTwiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator sim(c.cfg, 200, 100);
        // Put in the folder for each row, though only the second row names it; the others show
        // that an unused copy changes nothing.
        sim.copy(OSTLIN_PATH, "Ostlin2");
        EXPECT_EQ(Findings(LayOut(sim.cfg, c.window)), c.found);
    }

    // The second is drawn as a box labelled with the gauge it would be, the first as itself.
    const Simulator sim(cases[0].cfg, 200, 100);
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    // The error sets the exit code, but the picture is written all the same and checked below.
    EXPECT_EQ(run.code, 1);
    const RgbImage panel = ReadPng(png);
    // Stops here when there is no picture, since the pixel reads below need one.
    ASSERT_FALSE(panel.empty()) << "no picture";
    EXPECT_EQ(panel.get(100, 0), BoxColour);
    // The box takes the size the gauge would have had: 20 wide gives 40 high, so its last pixel is
    // 100 + 19 across and 39 down.
    EXPECT_EQ(panel.get(119, 39), BoxColour);
    EXPECT_NE(panel.get(0, 0), BoxColour);
    // The search stops at x = 59, short of the box at 100, so only the first gauge is measured.
    EXPECT_EQ(Text(Extent(panel, {0, 0, 60, 60})), "20 x 40 at 0, 0");
}

TEST(PanelGaugesFolder, AGaugeFoundOnlyBesidePanelCfgIsAnErrorDrawnAsABox) {
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Beside, 10, 10, 42\ngauge01=Ostlin, 100, 10, 42\n", 200, 120);
    const std::string beside = sim.tree.copy(OSTLIN_PATH, "Aircraft/Twin/Panel/Beside.gau");
    sim.tree.copy(OSTLIN_PATH, "Aircraft/Twin/Panel/Ostlin.gau");  // in the Gauges folder too: that one is used
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    EXPECT_EQ(run.code, 1);
    const std::vector<std::string> lines = Lines(run.err);
    // One line only: the copy of Ostlin beside panel.cfg must not cause a finding, because the
    // Gauges folder has it too.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    const std::string head = sim.cfg + ":3: gauge00: found only beside panel.cfg (";
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    // The message is checked in two parts because the folder written between them depends on the
    // temporary tree.
    EXPECT_NE(lines[0].find("Beside.gau), where only later simulators look; Flight Simulator 98 loads gauges from its "
                            "Gauges folder, "),
              std::string::npos)
        << lines[0];
    const RgbImage panel = ReadPng(png);
    ASSERT_FALSE(panel.empty()) << "no picture";
    EXPECT_EQ(panel.get(10, 10), BoxColour);
    // 10 + 42 - 1 = 51 and 10 + 84 - 1 = 93, the last pixel inside the box.
    EXPECT_EQ(panel.get(51, 93), BoxColour);  // the box of the gauge it holds, 42 x 84
    // Starting the search at x = 95 keeps out the box, which ends at 51.
    EXPECT_EQ(Text(Extent(panel, {95, 5, 60, 100})), "42 x 84 at 100, 10");
    EXPECT_NE(panel.get(100, 10), BoxColour);
}

TEST(PanelWindows, AWindowTheSimulatorDoesNotOpenIsWarnedOfAndStillDrawnWhenChosen) {
    const Simulator sim("[Window Titles]\nWindow00=Main\nWindow01=Radios\nWindow03=GPS\n"
                        "[Window00]\nfile=panel.bmp\n[Window01]\nfile=panel.bmp\n"
                        "[Window03]\nfile=panel.bmp\nident=GPS\ngauge00=Ostlin, 0, 0, 21\n",
                        60, 60, Titles::AsWritten);
    const std::string warning = sim.cfg + ":9: [Window03]: warning: its title Window03 (line 4) comes after a break: the "
                                          "simulator opens windows from Window00 up to the first number missing in [Window "
                                          "Titles], and Window02 is missing there, so it never opens this one\n";
    const std::string png = sim.tree.path("out.png");
    // The window is chosen by name rather than number, and in another case than the file writes
    // it.
    const Outcome chosen = Panel({sim.cfg, "--window", "gps", "-o", png});
    EXPECT_EQ(chosen.code, 0);
    // Comparing all of stderr shows that the other two windows add nothing when one is chosen.
    EXPECT_EQ(chosen.err, warning);
    EXPECT_EQ(Text(Extent(ReadPng(png), {0, 0, 60, 60})), "21 x 42 at 0, 0");
    const Outcome checked = Panel({sim.cfg, "--check"});
    EXPECT_EQ(checked.code, 0);
    // With --check the findings go to stdout, followed by a count for each window. A window that
    // would not be opened still gets its count, and a warning leaves the exit code at 0.
    EXPECT_EQ(checked.out, warning + sim.cfg + ": Window00: 0 gauges, 0 errors, 0 warnings\n" + sim.cfg +
                               ": Window01: 0 gauges, 0 errors, 0 warnings\n" + sim.cfg +
                               ": Window03: 1 gauge, 0 errors, 1 warning\n");
}

// One run and its report. Each part in the list stands for exactly one line of output, because the
// test compares the number of lines with the number of parts.
struct OpenedCase {
    const char* name;
    const char* cfg;
    const char* option;   // -o (a picture) or --check
    int code;
    std::vector<std::string> report;  // parts of the findings (stderr, or stdout with --check), in order
    bool picture;
};

// The windows the simulator opens, as `panel` and --check report them.
TEST(PanelWindows, EachTitleOpensAWindowAndWhatTheSimulatorWouldNotOpenIsReported) {
    // Titles and sections are matched from both sides. A title without a section is an error that
    // belongs to no window, hence the count "outside the windows"; a section without a title is
    // only a warning. "[Window 00]" with a space is no window section at all, so with nothing left
    // to draw the exit code is 1 even where the sole finding is a warning. In the three-window row
    // the same module appears three times without a clash, as only Window00 is opened.
    const OpenedCase cases[] = {
        {"no [Window Titles]: drawn, and warned of", "[Window00]\nfile=panel.bmp\n", "-o", 0,
         {":1: [Window00]: warning: there is no [Window Titles] section: the simulator opens a window for each WindowNN= "
          "title listed there, so it never opens this one"},
         true},
        {"a title without its section", "[Window Titles]\nWindow00=Main\nWindow01=Radios\n[Window00]\nfile=panel.bmp\n",
         "--check", 1,
         {":3: Window01: the simulator opens this window, but there is no [Window01] section to read it from, so it has no "
          "bitmap and no gauges",
          ": outside the windows: 1 error, 0 warnings", ": Window00: 0 gauges, 0 errors, 0 warnings"},
         false},
        {"[Window 00]", "[Window Titles]\nWindow00=Main\n[Window 00]\nfile=panel.bmp\n", "-o", 1,
         {":2: Window00: the simulator opens this window, but there is no [Window00] section",
          ":3: [Window 00]: warning: [Window 00] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window00]?",
          "not written: no window to draw"},
         false},
        {"[Window 00] alone", "[Window 00]\nfile=panel.bmp\n", "-o", 1,
         {":1: [Window 00]: warning: [Window 00] is not a section the simulator reads, so no window is read from it; "
          "did you mean [Window00]?",
          "no [WindowNN] section; nothing to draw"},
         false},
        // What a window the simulator never opens places is no clash with an opened window's.
        {"one module in an opened window and in two never opened",
         "[Window Titles]\nWindow00=Main\nWindow02=GPS\n[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 21\n"
         "[Window01]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 21\n[Window02]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 21\n",
         "--check", 0,
         {":7: [Window01]: warning: Window01 is not listed in [Window Titles] (line 1)",
          ":10: [Window02]: warning: its title Window02 (line 3) comes after a break",
          ": Window00: 1 gauge, 0 errors, 0 warnings", ": Window01: 1 gauge, 0 errors, 1 warning",
          ": Window02: 1 gauge, 0 errors, 1 warning"},
         false},
        {"a sixth field", "[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 1, 2, 21, 42, extra\n[Window Titles]\nWindow00=Main\n",
         "--check", 1,
         {":3: gauge00: 'Ostlin, 1, 2, 21, 42, extra' has 6 fields; Flight Simulator 98 reads FILE, X, Y[, W[, H]], at most X, "
          "Y, W and H after FILE, so it places no gauge (a sixth field is the form of later simulators)",
          ": Window00: 0 gauges, 1 error, 0 warnings"},
         false},
    };
    for (const OpenedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The titles are part of what is tested here, so the panel.cfg has to stay exactly as the
        // row writes it.
        const Simulator sim(c.cfg, 60, 60, Titles::AsWritten);
        const std::string png = sim.tree.path("out.png");
        const Outcome run = std::string(c.option) == "-o" ? Panel({sim.cfg, "-o", png}) : Panel({sim.cfg, "--check"});
        EXPECT_EQ(run.code, c.code) << run.err;
        // Both choices are members of run, so the reference stays valid for the rest of the loop.
        const std::string& report = std::string(c.option) == "-o" ? run.err : run.out;
        // Each search begins after the previous match, which checks the order as well as the
        // presence. A part that is missing leaves the position where it was, so the parts after it
        // are still looked for.
        size_t from = 0;
        for (const std::string& part : c.report) {
            const size_t at = report.find(part, from);
            EXPECT_NE(at, std::string::npos) << part << "\nnot after " << from << " in\n" << report;
            if (at != std::string::npos) from = at + part.size();
        }
        // Catches findings that no part accounts for.
        EXPECT_EQ(Lines(report).size(), c.report.size()) << report;
        EXPECT_EQ(Exists(png), c.picture);
    }
}

TEST(PanelCheck, OneWindowsCheckReportsItsLinesAloneAndTheFilesOwn) {
    const Simulator sim("[Window00]\n"
                        "file=panel.bmp\n"
                        "gauge00=Nowhere, 0, 0\n"
                        "gauge01=Ostlin, x, 0\n"
                        "[Window01]\n"
                        "file=panel.bmp\n"
                        "gauge00=Ostlin, 0, 0, 20\n"
                        "gauge01=Ostlin, 1.5, 0\n"
                        "guage02=Verrack, 0, 0\n"
                        "[Default View\n",
                        60, 60);
    const Outcome run = Panel({sim.cfg, "--window", "1", "--check"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, sim.cfg + ":10: [Default View: section header without its closing ']'\n" +
                           sim.cfg + ":8: gauge01: X '1.5' is not a whole number\n" +
                           sim.cfg + ":9: guage02: warning: guage02 is not a key the simulator reads, so no gauge is "
                                     "placed; did you mean gauge02?\n" +
                           sim.cfg + ": outside the windows: 1 error, 0 warnings\n" +
                           sim.cfg + ": Window01: 1 gauge, 1 error, 1 warning\n");
}

// What the borrowing panel.cfg says and how the run should end; the picture, where there is one,
// is expected to be the same in every row.
struct AliasCase {
    const char* borrower;  // Aircraft/Borrow/Panel/panel.cfg
    int code;
    const char* message;   // a part of stderr
    bool picture;
};

TEST(PanelAlias, APanelCfgBorrowsAnotherAircraftsPanelAndItsBitmaps) {
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 3, 4, 21\nguage01=Ostlin, 0, 0\n", 60, 90);
    sim.tree.write("Aircraft/Chain/Panel/panel.cfg", "[fltsim]\nalias=Twin\\Panel\n");
    sim.tree.write("Aircraft/Loop1/Panel/panel.cfg", "[fltsim]\nalias=Loop2\\Panel\n");
    // Case, separators and file name differ from Loop1's alias, so the loop has to be recognised
    // by the folder reached and not by comparing the written text.
    sim.tree.write("Aircraft/Loop2/Panel/PANEL.CFG", "[FLTSIM]\nAlias=loop1/panel\n");
    // Makes the folder without a file in it, for the row where the alias leads to a folder that
    // has no panel.cfg.
    sim.tree.path("Aircraft/Empty/Panel/x");
    // The rows keep a pointer into this string, so it has to outlive them; building it inside a
    // row would leave the pointer dangling.
    const std::string twin = "Twin/Panel/panel.cfg:4: guage01: warning";  // a finding in the borrowed file
    // An alias may lead through another alias, as Chain does to Twin. Windows written beside an
    // alias are passed over with a warning, and mine.bmp, which does not exist, is never asked
    // for. An alias that reaches no panel.cfg, or comes back to itself directly or by way of
    // others, ends the run without a picture.
    const AliasCase cases[] = {
        {"[fltsim]\nalias=Twin\\Panel\n", 0, twin.c_str(), true},
        {"// borrowed\n[FltSim]\nalias = twin/PANEL\n", 0, twin.c_str(), true},
        {"[fltsim]\nalias=Chain\\Panel\n", 0, twin.c_str(), true},
        {"[fltsim]\nalias=Twin\\Panel\n[Window00]\nfile=mine.bmp\n", 0,
         "Borrow/Panel/panel.cfg:3: [Window00]: warning: passed over, as every window here: the panel is borrowed "
         "through alias= (line 2)",
         true},
        {"[fltsim]\nalias=Nowhere\\Panel\n", 1, "Borrow/Panel/panel.cfg:2: alias: alias=Nowhere\\Panel names no folder: ",
         false},
        {"[fltsim]\nalias=Empty\\Panel\n", 1, "Empty/Panel holds no panel.cfg", false},
        {"[fltsim]\nalias=Loop1\\Panel\n", 1, ":2: alias: the aliases go round in a loop: ", false},
        {"[fltsim]\nalias=Borrow\\Panel\n", 1, ":2: alias: the aliases go round in a loop: ", false},
    };
    for (const AliasCase& c : cases) {
        SCOPED_TRACE(c.borrower);
        const std::string cfg = sim.tree.write("Aircraft/Borrow/Panel/panel.cfg", c.borrower);
        const std::string png = sim.tree.path("out.png");
        // All rows share one tree, so a picture left by the row before would pass for this one's.
        DeleteFileA(png.c_str());
        const Outcome run = Panel({cfg, "-o", png});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Stops before ReadPng is asked for a file that is not there.
        ASSERT_EQ(Exists(png), c.picture);
        if (c.picture) EXPECT_EQ(Text(Extent(ReadPng(png), {0, 0, 60, 90})), "21 x 42 at 3, 4");  // Twin's bitmap
    }
}

// The simulator finds an alias's folders and file whatever their case; the path found is named
// as the disk spells it, which is the only spelling a disk that tells case apart opens.
TEST(PanelAlias, TheBorrowedFileIsNamedAsTheDiskSpellsIt) {
    Simulator sim("[Window00]\nfile=panel.bmp\n", 60, 90);
    // Upper case on disk, so a result that merely repeats the alias or assumes "Panel/panel.cfg"
    // fails.
    sim.tree.write("Aircraft/Upper Case/PANEL/PANEL.CFG", "[Window00]\nfile=panel.bmp\n");
    // Only the folders are made here; each row writes the file anew.
    const std::string borrower = sim.tree.path("Aircraft/Borrow/Panel/panel.cfg");
    // An empty windows text marks the row whose alias finds nothing, and only that row uses its
    // finding. The third row shows that doubled and trailing separators do no harm.
    const struct {
        const char* alias;
        const char* windows;  // the file the windows come from, in the Aircraft folder
        const char* finding;  // the alias= line's, when the file is not found
    } cases[] = {
        {"Twin\\Panel", "Twin/Panel/panel.cfg", ""},
        {"TWIN/panel", "Twin/Panel/panel.cfg", ""},
        {"twin\\\\PANEL\\", "Twin/Panel/panel.cfg", ""},
        {"upper case\\panel", "Upper Case/PANEL/PANEL.CFG", ""},
        {"TWIN\\Pnel", "", "alias=TWIN\\Pnel names no folder: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        // The stream is closed when the statement ends, so the text is complete on disk before it
        // is read back.
        std::ofstream(borrower, std::ios::binary) << "[fltsim]\nalias=" << c.alias << "\n";
        const PanelSource source = ReadPanelSource(borrower);
        std::string findings;
        for (const PanelFinding& f : source.findings) findings += f.text + "\n";
        if (*c.windows) {
            const std::string windows = std::string("/Aircraft/") + c.windows;
            // Compares only the end of the path, as the beginning depends on the temporary tree.
            // Taking the smaller size keeps the subtraction from wrapping round when the path is
            // shorter than the text wanted, for instance empty.
            EXPECT_EQ(source.windowsPath.substr(source.windowsPath.size() - std::min(source.windowsPath.size(), windows.size())),
                      windows) << findings;
            EXPECT_EQ(source.config.windows.size(), 1u) << findings;
        } else {
            EXPECT_NE(findings.find(c.finding), std::string::npos) << findings;
            // The part that was found takes the disk's spelling, Twin for TWIN, and the part that
            // was not keeps the alias's, Pnel.
            EXPECT_NE(findings.find("/Aircraft/Twin/Pnel is missing"), std::string::npos) << findings;
        }
    }
}

// A window's bitmap is found whatever the case or separators file= writes, and named as the disk
// spells it; one that is not there keeps the name as written.
TEST(PanelBitmapName, IsTheDisksSpellingOfTheFileFound) {
    // The panel.cfg starts empty because each row overwrites it with its own file= line.
    Simulator sim("", 30, 20);
    sim.tree.write("Aircraft/Twin/Panel/Art/Night.bmp", panel_fixture::SolidBmp(30, 20, Background, 8));
    // The last row finds the folder but not the file, so the path mixes both spellings: Art as on
    // disk, nowhere.bmp as written.
    const struct {
        const char* file;  // as file= writes it
        const char* path;  // the bitmap's path after the Panel folder
        bool read;
    } cases[] = {
        {"panel.bmp", "panel.bmp", true},
        {"PANEL.BMP", "panel.bmp", true},
        {"art\\NIGHT.bmp", "Art/Night.bmp", true},
        {"ART/nowhere.bmp", "Art/nowhere.bmp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(sim.cfg, std::ios::binary) << "[Window00]\nfile=" << c.file << "\n";
        const PanelSource source = ReadPanelSource(sim.cfg);
        ASSERT_EQ(source.config.windows.size(), 1u);
        const WindowLayout layout = LayOutWindow(source, source.config.windows.front(), {});
        const std::string wanted = std::string("Panel/") + c.path;
        // The same comparison of path ends as for aliases, with the size limited so that a short
        // path gives a mismatch and no exception.
        EXPECT_EQ(layout.bitmapPath.substr(layout.bitmapPath.size() - std::min(layout.bitmapPath.size(), wanted.size())), wanted)
            << layout.bitmapPath;
        // A bitmap that was not found still has a path, so only the optional tells whether one was
        // read.
        EXPECT_EQ(layout.bitmap.has_value(), c.read);
    }
}

TEST(PanelBitmapDepth, AWindowBitmapNotOf8BitsIsWarnedOfAndStillDrawn) {
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const Simulator sim("[Window00]\nfile=panel.bmp\n", 30, 20);
        // Replaces the bitmap the simulator folder came with. The colour is nearly black on
        // purpose: only 0, 0, 0 is seen through, so no second warning joins the one about depth.
        sim.tree.write("Aircraft/Twin/Panel/panel.bmp", panel_fixture::SolidBmp(30, 20, {1, 2, 3}, bits));
        const std::string png = sim.tree.path("out.png");
        const Outcome run = Panel({sim.cfg, "-o", png});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, bits == 8 ? "" : sim.cfg + ":2: file: warning: the window's bitmap has 24 bits per pixel; "
                                                          "the simulator shows 8-bit, 256-colour panel bitmaps\n");
        const RgbImage panel = ReadPng(png);
        ASSERT_EQ(panel.width, 30);
        // The last pixel of the last row, so a picture drawn only in part would fail.
        EXPECT_EQ(panel.get(29, 19), (Rgb{1, 2, 3}));
    }
}

// A window's bitmap, 40 x 20: pure black on the left (x < 16), near black (8, 8, 8) beside it
// (x < 24), the fixture's background on the right.
RgbImage Windscreen() {
    // Three bands in one image: columns 0 to 15 are seen through, 16 to 23 only look as if they
    // were, and 24 to 39 are plain background.
    RgbImage image(40, 20, Background);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) image.set(x, y, x < 16 ? Rgb{0, 0, 0} : Rgb{8, 8, 8});
    return image;
}

TEST(PanelSeeThrough, PureBlackOfTheWindowsBitmapShowsTheOutsideAndAGaugesBlackShowsWhatIsBelow) {
    // Ostlin over the see-through part: its own black lets the outside through there too.
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 0, 0, 10\n", 40, 20);
    // Written as an 8-bit file, so the warning about depth stays away and the exact comparison of
    // stderr below holds.
    sim.tree.write("Aircraft/Twin/Panel/panel.bmp", panel_fixture::PaletteBmp(Windscreen()));
    // Draws the same panel with different --outside options. Each call writes the same out.png and
    // reads it back before the next one replaces it.
    const auto draw = [&](const std::vector<std::string>& outside) {
        const std::string png = sim.tree.path("out.png");
        std::vector<std::string> args{sim.cfg, "--set", "331=1", "-o", png};
        args.insert(args.end(), outside.begin(), outside.end());
        const Outcome run = Panel(args);
        EXPECT_EQ(run.code, 0) << run.err;
        // 16 of 40 columns over 20 rows are 320 of 800 pixels, or 40%. The near black columns are
        // not counted, and neither is the gauge's own black.
        EXPECT_EQ(run.err, sim.cfg + ":2: file: warning: 40% (320 of 800 pixels) of the window's bitmap is pure black (0, "
                                     "0, 0), which the simulator does not draw: the view outside shows through there\n");
        return ReadPng(png);
    };
    const RgbImage checker = draw({}), named = draw({"--outside", "checker"}), sky = draw({"--outside", "sky"}),
                   black = draw({"--outside", "black"});
    ASSERT_EQ(checker.width, 40);
    // Leaving the option out has to give the same picture as naming the checkerboard.
    EXPECT_TRUE(checker.pixels == named.pixels);

    // --outside black is the bitmap as it is: its black, and the gauge's black over it, stay black.
    int shown = 0, gaugeBlack = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            // The picture with a black outside serves as the map of what is seen through, and the
            // other two are judged against it pixel by pixel.
            const bool outside = black.get(x, y) == Rgb{0, 0, 0};
            // The gauge is 10 wide and, by its shape, 20 high, so it fills the window's height and
            // its column alone decides.
            const bool inGauge = x < 10;
            shown += outside;
            gaugeBlack += outside && inGauge;
            // Where the outside shows, no black is left in the other pictures; elsewhere they agree.
            if (!outside) {
                // Wherever the panel is solid, the choice of the outside must not change a pixel.
                EXPECT_EQ(checker.get(x, y), black.get(x, y));
                EXPECT_EQ(sky.get(x, y), black.get(x, y));
                continue;
            }
            EXPECT_LT(x, 16);  // near black stays solid
            const Rgb c = checker.get(x, y);
            // The checkerboard is made of light greys, so both its shades lie far from black.
            EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r >= 200) << int(c.r) << " " << int(c.g) << " " << int(c.b);
            const Rgb s = sky.get(x, y);
            EXPECT_TRUE(s.b > s.r && s.b > 150) << int(s.r) << " " << int(s.g) << " " << int(s.b);
        }
    // Without black pixels in the gauge the test would say nothing about them.
    EXPECT_GT(gaugeBlack, 0);
    // The bitmap is pure black up to column 15 and the gauge covers 0 to 9, which leaves columns
    // 10 to 15.
    EXPECT_EQ(shown - gaugeBlack, 6 * 20);  // the bare see-through columns right of the gauge
    EXPECT_EQ(black.get(20, 5), (Rgb{8, 8, 8}));
    // The checkerboard's squares are 8 pixels; the sky pales towards the window's bottom.
    EXPECT_NE(checker.get(12, 0), checker.get(12, 8));
    // Rows 0 and 16 lie two squares apart and so share a shade, while row 7 is still in the first
    // square and row 8 above is in the next. Column 12 is clear of the gauge.
    EXPECT_EQ(checker.get(12, 0), checker.get(12, 16));
    EXPECT_EQ(checker.get(12, 0), checker.get(12, 7));
    // Paling towards white raises the red, which is the channel lowest in a blue sky.
    EXPECT_GT(sky.get(12, 19).r, sky.get(12, 0).r);
}

TEST(PanelSeeThrough, TheShareSeenThroughIsNeverRoundedToNoneOrAll) {
    // Plain rounding would turn 1 of 400, 0.25%, into 0%, and 399 of 400, 99.75%, into 100%. Those
    // two get words instead, and "100%" is kept for a bitmap that is black throughout.
    const struct {
        int black;              // of a 400 x 1 bitmap's pixels
        const char* finding;    // "" for none
    } cases[] = {
        {0, ""},
        {1, "under 1% (1 of 400 pixels)"},
        {100, "25% (100 of 400 pixels)"},
        {399, "over 99% (399 of 400 pixels)"},
        {400, "100% (400 of 400 pixels)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.black);
        Simulator sim("[Window00]\nfile=panel.bmp\n", 400, 1);
        RgbImage bitmap(400, 1, Background);
        for (int x = 0; x < c.black; ++x) bitmap.set(x, 0, {0, 0, 0});
        sim.tree.write("Aircraft/Twin/Panel/panel.bmp", panel_fixture::PaletteBmp(bitmap));
        const WindowLayout layout = LayOut(sim.cfg);
        // The count is exact whatever the wording of the percentage.
        EXPECT_EQ(layout.seeThroughPixels, size_t(c.black));
        // An empty text in the row expects no findings at all, so a bitmap without black must stay
        // silent.
        EXPECT_EQ(Findings(layout), *c.finding ? std::string("2: file: warning: ") + c.finding +
                                                     " of the window's bitmap is pure black (0, 0, 0), which the simulator "
                                                     "does not draw: the view outside shows through there\n"
                                               : "");
    }
}

// Message is a part of stderr; picture tells whether out.png should be replaced or left as it was.
struct OutputCase {
    const char* name;
    const char* cfg;
    std::string bitmap;  // panel.bmp's bytes; empty for none
    const char* message;
    bool picture;
};

TEST(PanelOutputs, APictureIsWrittenWheneverTheBitmapCouldBeReadAndNeverWithoutIt) {
    std::string fourBit = panel_fixture::SolidBmp(8, 8, Background, 8);
    // Overwrites the low byte of the bits-per-pixel field, turning a readable 8-bit file into one
    // that is refused.
    fourBit[28] = 4;
    const char* const withGauges = "[Window00]\nfile=panel.bmp\ngauge00=Nowhere, 0, 0\ngauge01=Ostlin, 1.5, 0\n";
    // Each row ends in an error, but only an unread bitmap prevents the picture. The cut file
    // keeps 2000 bytes: 54 of headers, 1024 of palette and 922 of the 6400 pixel bytes. In the
    // last row the bitmap lies on disk, but the window does not name it.
    const OutputCase cases[] = {
        {"gauges in error", withGauges, panel_fixture::SolidBmp(80, 80, Background, 8), "no Nowhere.gau", true},
        {"no bitmap", withGauges, "", "panel.bmp: No such file or directory", false},
        {"a bitmap cut short", withGauges, panel_fixture::SolidBmp(80, 80, Background, 8).substr(0, 2000), "cut short",
         false},
        {"a bitmap of 4 bits", withGauges, fourBit, "a 4-bit BMP", false},
        {"no file= line", "[Window00]\ngauge00=Ostlin, 0, 0\n", panel_fixture::SolidBmp(80, 80, Background, 8),
         "names no bitmap", false},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is built by hand because here the bitmap may be missing or damaged.
        const panel_fixture::TempTree tree;
        tree.copy(OSTLIN_PATH, "Gauges/Ostlin.gau");
        if (!c.bitmap.empty()) tree.write("Aircraft/Twin/Panel/panel.bmp", c.bitmap);
        const std::string cfg = tree.write("Aircraft/Twin/Panel/panel.cfg", c.cfg);
        // Text that is no PNG stands where the picture will go, so afterwards it is plain whether
        // the run wrote there.
        const std::string png = tree.write("out.png", "an older picture");
        const Outcome run = Panel({cfg, "-o", png});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.picture) {
            EXPECT_EQ(ReadPng(png).width, 80);
        } else {
            // A failed run must leave the earlier file byte for byte as it was, neither emptied
            // nor deleted.
            EXPECT_EQ(FileText(png), "an older picture");
            EXPECT_NE(run.err.find("panelsim panel: " + png + ": not written: the window's bitmap cannot be read"),
                      std::string::npos)
                << run.err;
        }
    }
}

// The current folder for the life of the object.
class InFolder {
public:
    // The current folder belongs to the whole process, so the old one is kept here and restored by
    // the destructor, even when an ASSERT leaves the test early.
    explicit InFolder(const std::string& folder) {
        GetCurrentDirectoryA(sizeof before_, before_);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~InFolder() { SetCurrentDirectoryA(before_); }

private:
    char before_[MAX_PATH] = {};
};

TEST(PanelWords, AMissingGaugeNamesTheFoldersFromPanelCfgAndAFileWrittenWithGauItsLine) {
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Fuel, 0, 0\ngauge01=Verrack.gau, 100, 2, 30\n", 200, 200);
    // Makes an empty Mine folder for --gauges, so the search goes there and finds nothing.
    sim.tree.path("Mine/x");
    const std::string root = sim.tree.path("");
    {
        // Ends with the inner block, before the last run and before the tree is removed: Windows
        // does not delete a folder that is a process's current one.
        const InFolder in(root);
        const Outcome run = Panel({"Aircraft/Twin/Panel/panel.cfg", "--gauges", "Mine", "--check"});
        EXPECT_EQ(run.code, 1);
        const std::vector<std::string> lines = Lines(run.out);
        // Two findings and the window's count.
        ASSERT_EQ(lines.size(), 3u) << run.out;
        // Three steps up from Aircraft/Twin/Panel is the root, so Mine, given relative to the
        // current folder, is named as ../../../Mine. The folders appear in the order they are
        // searched.
        EXPECT_EQ(lines[0], "Aircraft/Twin/Panel/panel.cfg:3: gauge00: no Fuel.gau in ../../../Mine, ../../../Gauges or "
                            "beside panel.cfg (folders relative to panel.cfg)");
        // The extension is added to whatever FILE says, hence the doubled one. The advice repeats
        // the whole line with only the name mended, so it can be pasted as it stands.
        EXPECT_EQ(lines[1], "Aircraft/Twin/Panel/panel.cfg:4: gauge01: no Verrack.gau.gau in ../../../Mine, "
                            "../../../Gauges or beside panel.cfg (folders relative to panel.cfg); the simulator adds "
                            "'.gau' to FILE itself: gauge01=Verrack, 100, 2, 30");
        // Named in the separators panel.cfg's path is written with.
        const Outcome windows = Panel({"Aircraft\\Twin\\Panel\\panel.cfg", "--check"});
        // at() throws when there is no output, which fails the test where plain indexing would
        // read out of range.
        EXPECT_EQ(Lines(windows.out).at(0), "Aircraft\\Twin\\Panel\\panel.cfg:3: gauge00: no Fuel.gau in ..\\..\\..\\Gauges "
                                            "or beside panel.cfg (folders relative to panel.cfg)");
    }
    // From an absolute panel.cfg, the simulator's Gauges folder is named absolute too.
    const Outcome run = Panel({sim.cfg, "--check"});
    // The same panel.cfg by its absolute path: the folders are then written out in full, with no
    // steps up and without the note that they are relative.
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_NE(lines[0].find("Gauges or beside panel.cfg"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("relative"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(".."), std::string::npos) << lines[0];
}

}  // namespace
