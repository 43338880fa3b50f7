// `panelsim panel` on small simulator folders: where the gauges land and how they are scaled,
// read from the pixels of the drawn panel; each finding on its line; the exit codes.
#include <gtest/gtest.h>

#include "panel_run.h"
#include "panelcfg/panel_compositor.h"
#include "worker/gauge_worker.h"

using namespace panel::pictures;
using namespace panel::worker;
using namespace panel::panelcfg;

namespace {

using namespace panel_run;

// In a gauge's frame black means clear: the panel shows through there. Comparisons with a drawn
// panel therefore have to expect Background where the frame is black.
const Rgb Black{0, 0, 0};

// The frame `show` would draw with the same values.
RgbImage Frame(const char* module, const std::vector<std::pair<uint32_t, double>>& sets) {
    // The module is run directly, without a panel, to give a reference picture. The values are set
    // before install and update so that the drawn frame reflects them, and the gauge is released
    // only after its frame has been taken.
    GaugeWorker worker(module);
    for (const auto& [variable, value] : sets) worker.set(variable, value);
    worker.install();
    worker.update();
    RgbImage frame = worker.draw();
    worker.release();
    return frame;
}

// Both lists must hold the same pairs: Values feeds the reference frames and ValueArgs the
// command. If only one is changed, the pixel comparison sets two different gauge states against
// each other.
const std::vector<std::pair<uint32_t, double>> Values{{152, 45000}, {331, 1}, {349, 24000}};
const std::vector<std::string> ValueArgs{"--set", "152=45000", "--set", "331=1", "--set", "349=24000"};

// Five gauges cover the ways of sizing: own size, reduced by width, enlarged twice by width, and
// squeezed by width and height. They neither overlap nor leave the 700 x 400 bitmap, so no warning
// is due and stderr must stay empty.
TEST(PanelPlacement, GaugesLandAtTheirLinesAndScaleToTheirWidthAndHeight) {
    Simulator sim("[Window00]\r\n"
                  "file=panel.bmp\r\n"
                  "gauge00=Verrack, 10, 20, 311\r\n"
                  "gauge01=Verrack2, 340, 20, 150\r\n"
                  "gauge02=Ostlin, 520, 20, 42\r\n"
                  "gauge03=Ostlin2, 580, 20, 84\r\n"
                  "gauge04=Ostlin3, 520, 220, 42, 42\r\n",
                  700, 400);
    // Each line needs a gauge file of its own, because placing one file twice is an error and
    // would turn the exit code to 1. The copies give the same picture under other names.
    sim.copy(VERRACK_PATH, "Verrack2");
    sim.copy(OSTLIN_PATH, "Ostlin2");
    sim.copy(OSTLIN_PATH, "Ostlin3");
    const std::string png = sim.tree.path("out.png");
    std::vector<std::string> args{sim.cfg, "-o", png};
    args.insert(args.end(), ValueArgs.begin(), ValueArgs.end());
    const Outcome run = Panel(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const RgbImage panel = ReadPng(png);
    ASSERT_EQ(panel.width, 700);
    ASSERT_EQ(panel.height, 400);
    const RgbImage dial = Frame(VERRACK_PATH, Values), lamps = Frame(OSTLIN_PATH, Values);

    // At its own size a gauge is its frame, pixel for pixel, black showing the panel; an integer
    // enlargement repeats each frame pixel.
    const struct {
        // The frames are held by reference, so dial and lamps must outlive the array. The
        // indexer's frame is 42 wide, hence factor 1 for W 42 and factor 2 for W 84.
        const RgbImage& frame;
        int x, y, factor;
    } copies[] = {{dial, 10, 20, 1}, {lamps, 520, 20, 1}, {lamps, 580, 20, 2}};
    for (const auto& c : copies) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Wrong pixels are counted and checked once, so a misplaced gauge gives one failure
        // instead of thousands.
        int wrong = 0;
        for (int y = 0; y < c.frame.height * c.factor; ++y)
            for (int x = 0; x < c.frame.width * c.factor; ++x) {
                // Integer division maps each block back to its frame pixel: with factor 2, panel
                // columns 0 and 1 both come from frame column 0, and 2 and 3 from column 1.
                const Rgb want = c.frame.get(x / c.factor, y / c.factor);
                wrong += panel.get(c.x + x, c.y + y) != (want == Black ? Background : want);
            }
        EXPECT_EQ(wrong, 0);
    }
    // The enlarged indexer shows the lit ring in its middle cell, the cells above and below dark.
    const Rgb ring = panel.get(580 + 2 * 20, 20 + 2 * 32);
    EXPECT_TRUE(ring.r > 200 && ring.g > 200 && ring.b < 100) << int(ring.r) << " " << int(ring.g) << " " << int(ring.b);
    // This compares the two pixels directly, without swapping black for Background, so it relies
    // on frame pixel (20, 12) being dark but not pure black.
    EXPECT_EQ(panel.get(580 + 2 * 20, 20 + 2 * 12), lamps.get(20, 12));

    // Width alone keeps the aspect: the dial's disc spans its frame's span times 150/311 both ways,
    // with the hub on the centre.
    const GaugeRect native = Extent(dial, {0, 0, dial.width, dial.height}, Black);
    // The searched area starts 10 pixels before the gauge and ends at x 500, 10 past its right
    // edge at 490 and short of the next gauge at 520, so nothing else can widen the result.
    const GaugeRect scaled = Extent(panel, {330, 10, 170, 170});
    // The factor is the asked width over the frame's width, about 0.48. It is used for height as
    // well, because W alone must keep the aspect. The tolerances allow for edges that fall between
    // whole pixels, and are wider for sizes, which depend on two edges.
    const double k = 150.0 / 311;
    EXPECT_NEAR(scaled.x, 340 + native.x * k, 1.0);
    EXPECT_NEAR(scaled.y, 20 + native.y * k, 1.0);
    EXPECT_NEAR(scaled.width, native.width * k, 1.5);
    EXPECT_NEAR(scaled.height, native.height * k, 1.5);
    EXPECT_NE(panel.get(340 + 75, 20 + 75), Background);

    // Width and height both: the indexer squeezed into 42 x 42, its frame's edge on the box's.
    EXPECT_EQ(Text(Extent(panel, {510, 210, 70, 70})), "42 x 42 at 520, 220");
}

// The two bitmaps differ in size, 50 x 50 for Window00 and 60 x 100 for Window01, so the size of
// the picture shows which window was drawn. The ident is given in another case than in the file
// and must still match.
TEST(PanelPlacement, AnEightBitWindowBitmapInAFolderAndTheWindowChosenByIdent) {
    Simulator sim("[Window00]\nfile=panel.bmp\n[Window01]\nfile=Art\\radios.bmp\nident=RADIO_STACK\ngauge00=Ostlin, 3, 4, 42\n",
                  50, 50);
    // The file on disk is spelt Radios.BMP while the panel names Art\radios.bmp, so the lookup has
    // to ignore case and take the backslash as a folder separator.
    sim.tree.write("Aircraft/Twin/Panel/Art/Radios.BMP", panel_fixture::SolidBmp(60, 100, Background, 8));
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "--window", "radio_stack", "-o", png});
    ASSERT_EQ(run.code, 0) << run.err;
    const RgbImage panel = ReadPng(png);
    EXPECT_EQ(panel.width, 60);
    EXPECT_EQ(panel.height, 100);
    EXPECT_EQ(Text(Extent(panel, {0, 0, 60, 100})), "42 x 84 at 3, 4");
}

// By its aspect the gauge would be 1000000 x 2000000, far too many pixels to build in full, so
// only the visible part can be drawn. Lying partly outside is a warning, and the exit code stays
// 0.
TEST(PanelPlacement, AGaugeScaledFarPastItsWindowIsDrawnClipped) {
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 10, 10, 1000000\n", 100, 100);
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("1000000 x 2000000 at 10, 10 lies partly outside"), std::string::npos) << run.err;
    const RgbImage panel = ReadPng(png);
    ASSERT_EQ(panel.width, 100);
    // No values are set, as the command above gets no --set either.
    const RgbImage lamps = Frame(OSTLIN_PATH, {});
    EXPECT_EQ(panel.get(9, 9), Background);
    EXPECT_EQ(panel.get(10, 10), lamps.get(0, 0));
    // One frame pixel covers 1000000 / 42, about 23800 panel pixels each way, so the whole visible
    // stretch from 10 to 99 shows frame pixel (0, 0).
    EXPECT_EQ(panel.get(99, 99), lamps.get(0, 0));  // still the frame's first pixel, that enlarged
}

// Black pixels count towards whether a reduced pixel is shown, but not towards its colour. Mixing
// them in would darken the edges of every reduced gauge.
TEST(ScaleFrame, BlackStaysClearAndShownPixelsAverageTheirColours) {
    const Rgb red{100, 0, 0}, green{0, 100, 0};
    RgbImage frame(4, 2);
    frame.set(0, 0, red);
    frame.set(0, 1, red);
    frame.set(1, 1, green);
    frame.set(3, 1, red);  // alone among four: the pixel it falls in stays clear
    const RgbImage half = ScaleFrame(frame, 2, 1);
    // Three of the four pixels in the left block are shown, two red and one green: red is 200 / 3,
    // rounded to 67, and green 100 / 3, rounded to 33. Dividing by all four would give 50 and 25.
    EXPECT_EQ(half.get(0, 0), (Rgb{67, 33, 0}));
    EXPECT_EQ(half.get(1, 0), Black);
    RgbImage tie(2, 2);  // half shown: shown, as thin strokes must survive a reduction
    tie.set(0, 0, red);
    tie.set(1, 1, red);
    // Two of four is enough to be shown, and the result is the full red of 100, not 50, because
    // the two black pixels are left out of the average.
    EXPECT_EQ(ScaleFrame(tie, 1, 1).get(0, 0), red);
    const RgbImage doubled = ScaleFrame(frame, 8, 4);
    // Each pixel of the doubled picture comes from half its coordinates, rounded down: (7, 3) from
    // (3, 1), (6, 1) from (3, 0), which was never set and so is black, and (2, 2) from (1, 1).
    EXPECT_EQ(doubled.get(7, 3), red);
    EXPECT_EQ(doubled.get(6, 1), Black);
    EXPECT_EQ(doubled.get(1, 2), red);
    EXPECT_EQ(doubled.get(2, 2), green);
}

struct Expected {
    int line;
    const char* key;
    bool error;
    const char* text;  // a part of the finding
};

// Findings from reading the lines and from looking up files, sizes and overlaps have to come out
// as one list in line order. A line may have two, as gauge02 does: a warning for its form and an
// error for the name.
TEST(PanelFindings, EachFindingNamesItsLineAndKey) {
    Simulator sim("[Window00]\n"
                  "file=panel.bmp\n"
                  "gauge00=Verrack, 0, 0, 100\n"
                  "gauge01=Verack, 150, 0\n"
                  "gauge02=Ostlin!ostlin, 220, 0\n"
                  "gauge03=Ostlin!Ostlim, 290, 0\n"
                  "gauge04=Ostlin, 1.5, 0\n"
                  "gauge05=Ostlin, 380, 150\n"
                  "gauge06=Ostlin2, 500, 0\n"
                  "gauge07=Ostlin3, 50, 50\n"
                  "gauge00=Ostlin, 0, 150\n"
                  "gauge08=Beside, 150, 80\n"
                  "[Window01]\n"
                  "file=missing.bmp\n"
                  "gauge00=Ostlin, 0, 0\n"
                  "[Window02]\n"
                  "gauge00=Verrack2, 0, 0\n",
                  400, 200);
    sim.copy(OSTLIN_PATH, "Ostlin2");
    sim.copy(OSTLIN_PATH, "Ostlin3");
    sim.copy(VERRACK_PATH, "Verrack2");
    // This copy goes beside panel.cfg and not into the Gauges folder, so that gauge08 is found
    // there but still counts as an error.
    sim.tree.copy(OSTLIN_PATH, "Aircraft/Twin/Panel/Beside.gau");
    const Expected expected[] = {
        {4, "gauge01", true, "no Verack.gau in "},
        {5, "gauge02", false, "Flight Simulator 98 names the file alone: gauge02=Ostlin, 220, 0"},
        {5, "gauge02", true, "Ostlin.gau has no gauge named 'ostlin'; it has 'Ostlin' ('Ostlin' differs only in case)"},
        {6, "gauge03", false, "Flight Simulator 98 names the file alone"},
        {6, "gauge03", true, "has no gauge named 'Ostlim'; it has 'Ostlin' (nearest: 'Ostlin')"},
        {7, "gauge04", true, "X '1.5' is not a whole number"},
        {8, "gauge05", false, "57 x 114 at 380, 150 lies partly outside the window's bitmap (400 x 200)"},
        {9, "gauge06", true, "57 x 114 at 500, 0 lies wholly outside the window's bitmap (400 x 200)"},
        {10, "gauge07", false, "overlaps gauge00 (line 3)"},
        {11, "gauge00", true, "the key appears again (first on line 3)"},
        {12, "gauge08", true, "Beside.gau), where only later simulators look; Flight Simulator 98 loads gauges from its Gauges folder"},
        {14, "file", true, "the window's bitmap "},
        {15, "gauge00", true, "Ostlin.gau is placed already by gauge05 (line 8, [Window00])"},
        {16, "[Window02]", true, "names no bitmap"},
    };
    const Outcome run = Panel({sim.cfg, "--check"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    // Fourteen findings and one summary for each of the three windows make 17 lines. The exact
    // count catches extra findings, which the loop over the expected ones would not notice.
    ASSERT_EQ(lines.size(), std::size(expected) + 3) << run.out;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const std::string head = sim.cfg + ":" + std::to_string(e.line) + ": " + e.key + ": " + (e.error ? "" : "warning: ");
        EXPECT_EQ(lines[i].rfind(head, 0), 0u) << lines[i] << "\nexpected it to begin " << head;
        EXPECT_NE(lines[i].find(e.text), std::string::npos) << lines[i];
    }
    EXPECT_NE(lines[0].find("nearest there: Verrack.gau"), std::string::npos) << lines[0];
    EXPECT_NE(lines[11].find("missing.bmp: No such file or directory"), std::string::npos) << lines[11];
    // One summary a window, each counting its own lines.
    EXPECT_EQ(lines[std::size(expected)], sim.cfg + ": Window00: 8 gauges, 7 errors, 4 warnings");
    // The count decides between "gauge" and "gauges", "error" and "errors", while zero takes the
    // plural.
    EXPECT_EQ(lines[std::size(expected) + 1], sim.cfg + ": Window01: 1 gauge, 2 errors, 0 warnings");
    EXPECT_EQ(lines[std::size(expected) + 2], sim.cfg + ": Window02: 1 gauge, 1 error, 0 warnings");
}

// The picture is still written when gauges fail, with boxes in their places, but the exit code is
// 1.
TEST(PanelFindings, GaugesThatCannotBeDrawnAreBoxesOfTheSizeTheyWouldTake) {
    Simulator sim("[Window00]\nfile=panel.bmp\ngauge00=Verack, 10, 10\ngauge01=Ostlin!Nothing, 100, 10\n"
                  "gauge02=Fuel, 170, 10, 30\ngauge03=Ostlin!Ostlin, 170, 50, 42\n",
                  240, 150);
    const std::string png = sim.tree.path("out.png");
    const Outcome run = Panel({sim.cfg, "-o", png});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(sim.cfg + ":3: gauge00: no Verack.gau"), std::string::npos) << run.err;
    const RgbImage panel = ReadPng(png);
    ASSERT_FALSE(panel.empty());
    // A file not found: a 64 x 64 box; a name the file lacks: its gauge's 57 units wide, in its
    // shape; W alone: square.
    const GaugeRect boxes[] = {{10, 10, 64, 64}, {100, 10, 57, 114}, {170, 10, 30, 30}};
    for (const GaugeRect& box : boxes) {
        SCOPED_TRACE(std::to_string(box.x));
        // The area reaches 5 pixels past the box on each side, so a box drawn too large or shifted
        // is seen as well as one too small.
        EXPECT_EQ(Text(Extent(panel, {box.x - 5, box.y - 5, box.width + 10, box.height + 10})), Text(box));
        EXPECT_EQ(panel.get(box.x, box.y), BoxColour);
        EXPECT_EQ(panel.get(box.x + box.width - 1, box.y + box.height - 1), BoxColour);
        EXPECT_EQ(panel.get(box.x + box.width / 2, box.y + box.height - 1), BoxColour);
    }
    // The later form with a name the module has is drawn, warned of but not boxed.
    EXPECT_NE(run.err.find(":6: gauge03: warning: FILE!GAUGE NAME"), std::string::npos) << run.err;
    // The search starts at y 45, below the box of gauge02, which ends at 40. W 42 gives a height
    // of 84 by the aspect.
    EXPECT_EQ(Text(Extent(panel, {165, 45, 60, 95})), "42 x 84 at 170, 50");
    EXPECT_NE(panel.get(170, 50), BoxColour);
}

struct ExitCase {
    const char* name;
    std::vector<std::string> args;  // after PANEL.CFG; "OUT" stands for a picture's path, "NOWHERE"
                                    // for a folder that is not there, "CFG" for the panel.cfg
    int code;
    const char* message;  // a part of stderr, or "" for none
    bool picture;         // whether OUT is written
};

// Window00 has only an overlap, so it ends with 0, and Window01 names a file that is not there, so
// it ends with 1. A run without --window draws Window00, while --check goes through both windows
// and gives 1.
TEST(PanelExit, ZeroForWarningsOneForAGaugeKeptOffTwoForTheCommandLine) {
    Simulator sim("[Window00]\nfile=panel.bmp\nident=MAIN\ngauge00=Ostlin, 0, 0, 20\ngauge01=Ostlin2, 10, 10, 20\n"
                  "[Window01]\nfile=panel.bmp\ngauge00=Nowhere, 0, 0\n",
                  100, 100);
    sim.copy(OSTLIN_PATH, "Ostlin2");
    const ExitCase cases[] = {
        {"overlap warning only", {"-o", "OUT"}, 0, "warning: overlaps gauge00", true},
        {"a file not found", {"--window", "1", "-o", "OUT"}, 1, "no Nowhere.gau", true},
        {"check of every window", {"--check"}, 1, "", false},
        {"neither -o nor --check", {}, 2, "give -o OUT.png for the picture, or --check", false},
        {"unknown window", {"--window", "7", "-o", "OUT"}, 2, "has no such window; it has Window00 (MAIN), Window01", false},
        {"scale out of range", {"--scale", "0", "-o", "OUT"}, 2, "--scale", false},
        {"an unknown outside view", {"--outside", "grey", "-o", "OUT"}, 2, "--outside: 'grey' is none of checker, sky, black",
         false},
        {"a --set without a number", {"--set", "152=fast", "-o", "OUT"}, 2, "--set", false},
        {"empty output name", {"-o", ""}, 2, "-o: the value is empty (OUT.png)", false},
        {"--gauges naming no folder", {"--gauges", "NOWHERE", "-o", "OUT"}, 2, "Nowhere: no such folder", false},
        {"--gauges naming a file", {"--gauges", "CFG", "-o", "OUT"}, 2, "panel.cfg: a file, not a folder", false},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to a path of its own, so a picture left by an earlier case cannot be
        // taken for this one's.
        const std::string png = sim.tree.path(std::string(c.name) + ".png");
        std::vector<std::string> args{sim.cfg};
        // The marks are replaced only when they make up a whole argument. They are needed because
        // the real paths depend on the simulator folder and on the case.
        for (const std::string& a : c.args)
            args.push_back(a == "OUT" ? png : a == "NOWHERE" ? sim.tree.path("Gauges/Nowhere") : a == "CFG" ? sim.cfg : a);
        const Outcome run = Panel(args);
        EXPECT_EQ(run.code, c.code) << run.err;
        // An empty message is found at position 0 in any text, so such a case checks nothing about
        // stderr.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A gauge kept off still leaves a picture, but a command line error must leave none, even
        // though -o was given.
        EXPECT_EQ(Exists(png), c.picture);
    }
    // A panel.cfg that cannot be read gives 1 and not 2, since the command line itself is well
    // formed. The same holds for a folder in its place.
    const Outcome missing = Panel({sim.tree.path("none/panel.cfg"), "--check"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("panel.cfg: No such file or directory"), std::string::npos) << missing.err;
    const Outcome folder = Panel({sim.tree.path("Gauges"), "--check"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("Gauges: Is a directory"), std::string::npos) << folder.err;
    // The file is readable and has a section, but none for a window, so there is nothing to check,
    // and that is a failure rather than an empty success.
    const std::string empty = sim.tree.write("empty.cfg", "[Default View]\nX=0\n");
    const Outcome none = Panel({empty, "--check"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no [WindowNN] section"), std::string::npos) << none.err;
}

}  // namespace
