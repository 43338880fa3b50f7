// The panelsim command run in-process: what it writes for good input, and for bad input a
// message naming the file and the problem, a non-zero exit and no output file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

#include "panelsim.h"

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Panelsim(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunPanelsim(args, out, err);
    return {code, out.str(), err.str()};
}

// A path in the temporary folder unique to this test, so tests running side by side never meet.
std::string Temp(const std::string& name) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(dir) + "panelsim_" + test->name() + "_" + name;
    for (char& c : path)
        if (c == '/') c = '_';
    return path;
}

std::string Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Files in the output's folder whose names begin with the output's: a leftover temporary file.
int Leftovers(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count; while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// Width and height from a PNG's IHDR chunk, or (0, 0) when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(PanelsimShow, WritesOneFrameAtTheBackgroundsSizeOrScaled) {
    struct Case { const char* module; const char* scale; int w, h; } cases[] = {
        {VERRACK_PATH, "1", 311, 311}, {OSTLIN_PATH, "3", 126, 252}};
    for (const Case& c : cases) {
        const std::string png = Temp("frame.png");
        const Outcome run = Panelsim({"show", c.module, "--set", "152=45000", "--scale", c.scale, "-o", png});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(PngSize(Read(png)), std::make_pair(c.w, c.h));
        EXPECT_EQ(Leftovers(png), 1) << "a temporary file was left beside " << png;
    }
}

struct BadCase {
    const char* label;
    std::vector<std::string> args;  // "OUT" stands for the output path, "@NAME" for an input file
    int code;
    std::vector<std::string> said;  // all of these appear in the message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

// The input files a case names as "@NAME", made in the test's own temporary files.
std::string MakeInput(const std::string& token) {
    const std::string name = token.substr(1);
    if (name == "text.gau") return Write(Temp(name), "[gauges]\n");
    if (name == "cut200.gau") return Write(Temp(name), Read(VERRACK_PATH).substr(0, 200));
    if (name == "cut1500.gau") return Write(Temp(name), Read(VERRACK_PATH).substr(0, 1500));
    if (name == "bad.script") return Write(Temp(name), "0 152=1\n# ok\n3 152=oops\n");
    if (name == "back.script") return Write(Temp(name), "4 152=1\n2 152=2\n");
    ADD_FAILURE() << "no input " << token;
    return token;
}

class PanelsimRefuses : public testing::TestWithParam<BadCase> {};

// Each bad input leaves an output file that was there before untouched, and makes none.
TEST_P(PanelsimRefuses, NamingTheFileAndTheProblemAndWritingNothing) {
    const BadCase& c = GetParam();
    const std::string out = Temp("out.png");
    const std::string before = "an earlier picture";
    Write(out, before);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(arg == "OUT" ? out : arg[0] == '@' ? MakeInput(arg) : arg);
    const Outcome run = Panelsim(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    for (const std::string& text : c.said) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    EXPECT_EQ(Read(out), before);
    EXPECT_EQ(Leftovers(out), 1);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, PanelsimRefuses,
    testing::Values(
        BadCase{"missingModule", {"show", "no/such/Gauge.gau", "-o", "OUT"}, 1, {"no/such/Gauge.gau: no such file"}},
        BadCase{"notAModule", {"show", "@text.gau", "-o", "OUT"}, 1, {"text.gau: ", "not a Windows module"}},
        BadCase{"truncatedHeaders", {"show", "@cut200.gau", "-o", "OUT"}, 1, {"cut200.gau: ", "truncated"}},
        BadCase{"truncatedBody", {"show", "@cut1500.gau", "-o", "OUT"}, 1, {"cut1500.gau: ", "could not load"}},
        BadCase{"setNotANumber", {"show", VERRACK_PATH, "--set", "152=45k", "-o", "OUT"}, 2, {"--set 152=45k", "not a number"}},
        BadCase{"setNoValue", {"show", VERRACK_PATH, "--set", "152=", "-o", "OUT"}, 2, {"--set 152=", "empty"}},
        BadCase{"setNoEquals", {"show", VERRACK_PATH, "--set", "152", "-o", "OUT"}, 2, {"'152' is not VAR=VALUE"}},
        BadCase{"setBadVariable", {"show", VERRACK_PATH, "--set", "x1=5", "-o", "OUT"}, 2, {"'x1' is not a variable number"}},
        BadCase{"setOverflow", {"show", VERRACK_PATH, "--set", "152=1e999", "-o", "OUT"}, 2, {"out of range"}},
        BadCase{"badScale", {"show", VERRACK_PATH, "--scale", "0", "-o", "OUT"}, 2, {"--scale: '0'"}},
        BadCase{"unknownOption", {"show", VERRACK_PATH, "--colour", "red", "-o", "OUT"}, 2, {"unknown option '--colour'"}},
        BadCase{"badSteps", {"sweep", VERRACK_PATH, "--var", "152", "--from", "0", "--to", "1", "--steps", "two", "-o", "OUT"}, 2,
                {"--steps: 'two'"}},
        BadCase{"badScript", {"trace", VERRACK_PATH, "--script", "@bad.script"},
                2, {"bad.script:3", "152=oops"}},
        BadCase{"scriptGoesBack", {"trace", VERRACK_PATH, "--script", "@back.script"},
                1, {"back.script:2", "does not come after update 4"}},
        BadCase{"missingScript", {"trace", VERRACK_PATH, "--script", "no/such.script"}, 1, {"no/such.script: cannot be read"}},
        BadCase{"unknownCommand", {"paint", VERRACK_PATH}, 2, {"unknown command 'paint'"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PanelsimShow, UnwritableOutputIsNamedAndLeavesNothing) {
    const std::string dir = Temp("no_such_dir");
    const Outcome run = Panelsim({"show", VERRACK_PATH, "-o", dir + "\\out.png"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(dir + "\\out.png: cannot write"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir));
}

TEST(PanelsimSweep, WritesASheetOfLabelledFramesAndAPlot) {
    const std::string sheet = Temp("sheet.png"), plot = Temp("plot.svg");
    const Outcome run = Panelsim({"sweep", OSTLIN_PATH, "--var", "349", "--from", "18000", "--to", "26000", "--steps", "5",
                              "--set", "331=1", "-o", sheet, "--plot", plot});
    ASSERT_EQ(run.code, 0) << run.err;
    // Five 42 x 84 frames in rows of three, each cell as wide as its label "349=18000".
    const auto [w, h] = PngSize(Read(sheet));
    EXPECT_GT(w, 3 * 42);
    EXPECT_GT(h, 2 * 84);
    const std::string svg = Read(plot);
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("variable 349"), std::string::npos);
    // The lamp states at 18000, 20000, 22000, 24000, 26000: 5, 4, 4, 3, 1.
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
}

TEST(PanelsimTrace, PrintsEachServiceCallOverTheScriptsUpdates) {
    const std::string script = Write(Temp("lamps.script"), "# enable, then climb\n0 331=1 349=10000\n2 349=30000\n");
    const Outcome run = Panelsim({"trace", OSTLIN_PATH, "--script", script});
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> values;
    int refreshes = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("40 RefreshVariable(") != std::string::npos) ++refreshes;
        if (const size_t at = line.find(" = "); at != std::string::npos) values.push_back(line.substr(0, 8) + line.substr(at));
    }
    EXPECT_EQ(refreshes, 6);  // two an update, three updates
    EXPECT_EQ(values, (std::vector<std::string>{"update 0 = 5", "update 1 = 5", "update 2 = 1"}));
    EXPECT_NE(run.out.find("install  25 InstallElements("), std::string::npos) << run.out;
}

TEST(PanelsimInfo, ListsGaugeTreeTablesAndBitmaps) {
    const Outcome run = Panelsim({"info", VERRACK_PATH});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* text : {"version 1.1.0.0", "\"Brisvel Manifold Pressure Gauge\", interface version 610, defaultSize 181",
                             "needle element", "(201, 270)", "158.0 deg", "source variable 152",
                             "prepared by onInstall: 128 136", "300: 135 x 21, 8 bits per pixel"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    const Outcome ostlin = Panelsim({"info", OSTLIN_PATH});
    EXPECT_NE(ostlin.out.find("failure 1 -> action 2 (dark)"), std::string::npos) << ostlin.out;
}

TEST(Panelsim, EveryCommandHasHelp) {
    for (const char* command : {"show", "sweep", "trace", "info", "bench"}) {
        const Outcome run = Panelsim({command, "--help"});
        EXPECT_EQ(run.code, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: panelsim ") + command, 0), 0u) << run.out;
    }
}

}  // namespace
