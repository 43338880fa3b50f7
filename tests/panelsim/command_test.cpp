// The panelsim command run in-process, as a user types it: for each case the exit code, what it
// says on stderr, and which files exist afterwards. Wrong command lines exit 2, failed work 1;
// a failing command leaves no output file and leaves an earlier one as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>

#include "child_process.h"
#include "files_beside.h"
#include "panelsim/contact_sheet.h"
#include "panelsim/panelsim.h"
#include "panelsim/progress.h"
#include "panelsim/run_control.h"
#include "panelsim/sweep_labels.h"
#include "pictures/font.h"

using namespace panel::pictures;
using namespace panel::panelsim;

namespace {

// The two streams are kept apart so that a case can look for a message in err while out holds
// picture bytes or a listing.
struct Outcome {
    int code;
    std::string out, err;
};

// Runs the command inside the test process, with string streams in place of the standard ones.
// They do not translate line ends, so a PNG sent to standard output arrives byte for byte. The
// fourth argument, which the trace test below sets to true to get a progress line, is left at its
// default here.
Outcome Panelsim(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunPanelsim(args, out, err);
    return {code, out.str(), err.str()};
}

// A path in the temporary folder unique to this test, so tests running side by side never meet.
std::string Temp(const std::string& name) {
    // GetTempPathA returns the folder with its closing backslash, so the file name is appended
    // without a separator.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // googletest knows the current test only while one is running, so Temp must be called from
    // inside a test and not from a global initialiser, where the pointer would be null.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(dir) + "panelsim_" + test->test_suite_name() + "_" + test->name() + "_" + name;
    // The names of parameterised tests contain slashes, as in Cases/PanelsimCommandLine, and
    // Windows would take them as folder separators. Replacing them keeps the file directly in the
    // temporary folder.
    for (char& c : path)
        if (c == '/') c = '_';
    return path;
}

// Returns the path so that a file can be made and named in one expression.
std::string Write(const std::string& path, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a command opens it. Binary mode keeps "\n" as one byte, so Read gives back
    // exactly what was written.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened gives an empty string, not an error, so comparing the result with
// EarlierPicture also fails when the file has vanished.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// True for a folder as well as a file, since both have attributes.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }


// Width and height from a PNG's IHDR chunk, or (0, 0) when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& png) {
    // A PNG begins with an 8-byte signature, then the first chunk's 4-byte length and its type at
    // offset 12. Width and height follow at 16 and 20, so 24 bytes are the least that can be read.
    // The size is tested first, which keeps the later reads within the string.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        // PNG numbers are stored with the high byte first. The cast to uint8_t stops a byte of
        // 0x80 or more from being sign-extended where char is signed. A width of 311 is stored as
        // 00 00 01 37, which gives 1 << 8 | 55 = 311.
        return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

// The files a case may name, made fresh for it. In arguments and expected messages, {NAME}
// stands for the file's path:
//   {OUT} {PLOT}  outputs that do not exist yet
//   {OLD}         an output holding an earlier picture, which a failing command leaves as it was
//   {RO}          a read-only file
//   {DIR}         a folder
//   {NODIR}       a path in a folder that does not exist
//   {NAME.txt}, {NAME.gau}  an input with the contents below
const std::map<std::string, std::string> Inputs = {
    {"text.gau", "[gauges]\n"},
    {"back.txt", "4 152=1\n2 152=2\n"},
    {"twice.txt", "3 152=1\n3 152=2\n"},
    {"bare.txt", "# nothing set\n0\n"},
    {"garbage.txt", "0 152=1\nzap 152=2\n"},
    {"negative.txt", "-1 152=1\n"},
    {"45k.txt", "0 152=45k\n"},
    {"noeq.txt", "0 331\n"},
    {"hex.txt", "0 152=0x7530\n"},
    {"far.txt", "2000000 331=1\n"},
    {"sets152.txt", "0 128=0\n1 152=5\n"},
    {"long.txt", "0 331=1\n5 349=20000\n"},
    {"unread.txt", "0 999=1\n2 998=2 152=3\n"},
    {"timeBack.txt", "0 t=1.5 152=1\n1 t=1.25 152=2\n"},
    {"timeMixed.txt", "0 t=0 152=1\n1 152=2\n"},
    {"timeUntimed.txt", "0 152=1\n1 t=2 152=2\n"},
    {"timeNegative.txt", "0 t=-1 152=1\n"},
    {"timeNan.txt", "0 t=nan 152=1\n"},
    {"timeWord.txt", "0 t=soon 152=1\n"},
    {"timeLate.txt", "0 152=1 t=2\n"},
};

// The contents of {OLD} and {RO} before the command runs. It is plain text and no picture, so a
// command that writes an image there cannot leave the same bytes by chance.
constexpr const char* EarlierPicture = "an earlier picture";

// Owns the files of one case: the constructor makes them and the destructor removes them, also
// when the test returns early. The paths come from Temp, so an object must be created inside a
// running test.
class CaseFiles {
public:
    CaseFiles() {
        // For OUT and PLOT just the path is recorded; creating the file is left to the command
        // under test.
        paths_["OUT"] = Temp("out.png");
        paths_["PLOT"] = Temp("plot.svg");
        paths_["OLD"] = Write(Temp("old.png"), EarlierPicture);
        paths_["RO"] = Write(Temp("ro.png"), EarlierPicture);
        // The attribute is set after the contents are written, because a read-only file could no
        // longer be opened for writing.
        SetFileAttributesA(paths_["RO"].c_str(), FILE_ATTRIBUTE_READONLY);
        paths_["DIR"] = Temp("dir");
        CreateDirectoryA(paths_["DIR"].c_str(), nullptr);
        // The folder part is never created, so opening this path fails on the missing folder and
        // not on the file.
        paths_["NODIR"] = Temp("nodir") + "\\out.png";
        // The contents go in under the same key that the cases put between braces, and the
        // extension stays at the end of the path.
        for (const auto& [name, bytes] : Inputs) paths_[name] = Write(Temp(name), bytes);
    }
    ~CaseFiles() {
        // DeleteFileA refuses a read-only file, so the attribute has to be cleared before the loop
        // below reaches it.
        SetFileAttributesA(paths_["RO"].c_str(), FILE_ATTRIBUTE_NORMAL);
        // Some entries have nothing to delete: an output that was not written, the path in the
        // missing folder, and DIR, which is a folder. DeleteFileA just fails on those and the
        // result is ignored.
        for (const auto& [name, path] : paths_) DeleteFileA(path.c_str());
        // A folder needs its own call, and that call succeeds only while the folder is empty.
        RemoveDirectoryA(paths_["DIR"].c_str());
    }
    // at() throws for a name that is not in the map, so a misspelt name fails the test instead of
    // yielding an empty path.
    const std::string& path(const std::string& name) const { return paths_.at(name); }

    // Takes its text by value and edits that copy. Each '{' needs a closing '}' and a known name
    // between them, so braces in a case's text cannot be used for anything else.
    std::string expand(std::string text) const {
        // Looks for the first remaining brace after each replacement, so a text may hold several
        // names. The loop ends because the path put in brings no new brace with it.
        for (size_t open; (open = text.find('{')) != std::string::npos;) {
            const size_t close = text.find('}', open);
            // In "{far.txt}:1:" open is 0 and close is 8: the name is the 7 characters from
            // position 1, and the 9 characters from position 0 are replaced by the path. The ":1:"
            // after it stays.
            text.replace(open, close - open + 1, paths_.at(text.substr(open + 1, close - open - 1)));
        }
        return text;
    }

private:
    std::map<std::string, std::string> paths_;
};

// One command line and what must follow from it. The last three members have defaults, so a row
// can stop after the stderr texts; a row that needs `unsaid` but makes no file passes {} for
// `made`.
struct CliCase {
    const char* label;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> said;       // each appears on stderr, {NAME} expanded
    std::vector<std::string> made = {};  // files that exist afterwards: OUT, PLOT, or OLD rewritten
    // Unlike `said`, this text is not expanded, so a {NAME} in it would be searched for literally.
    // The empty default skips the check.
    const char* unsaid = "";             // must not appear on stderr
    // The empty default matches whatever was printed, so a row without it makes no claim about
    // standard output.
    const char* stdoutBegins = "";
};

// googletest calls this to show the parameter of a failing test. Without it the struct would be
// printed as raw bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.label; }

class PanelsimCommandLine : public testing::TestWithParam<CliCase> {};

TEST_P(PanelsimCommandLine, ExitCodeMessageAndFilesLeft) {
    const CliCase& c = GetParam();
    // Must exist before the arguments are expanded, since expansion needs the paths, and must
    // outlive the checks below, since its destructor deletes the files they look at.
    const CaseFiles files;
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(files.expand(arg));
    const Outcome run = Panelsim(args);

    EXPECT_EQ(run.code, c.code) << run.err;
    // Each text is searched for separately in the whole of stderr, so a row can name two parts of
    // one message without fixing what stands between them or in which order they come.
    for (const std::string& text : c.said) EXPECT_NE(run.err.find(files.expand(text)), std::string::npos) << run.err;
    if (*c.unsaid) EXPECT_EQ(run.err.find(c.unsaid), std::string::npos) << run.err;
    // rfind with start position 0 can match only at position 0, which makes it a test for a
    // prefix. The failure message is cut to 200 bytes because the output may be a whole picture.
    EXPECT_EQ(run.out.rfind(c.stdoutBegins, 0), 0u) << run.out.substr(0, 200);
    // Every message is one line in one style.
    std::istringstream lines(run.err);
    // In a failing run every line must begin with the program's name. In a successful run that is
    // asked only of lines that contain "warning".
    for (std::string line; std::getline(lines, line);)
        if (c.code != 0 || line.find("warning") != std::string::npos)
            EXPECT_EQ(line.rfind("panelsim", 0), 0u) << line;

    // Compares by value, so the C string is matched against the std::string entries and not by
    // address.
    auto made = [&](const char* name) { return std::count(c.made.begin(), c.made.end(), name) > 0; };
    for (const char* name : {"OUT", "PLOT"}) {
        EXPECT_EQ(Exists(files.path(name)), made(name)) << name;
        // The count includes the output itself, hence 1 when it was made. A leftover whose name
        // begins with the output's path would raise it, even when the output has the right
        // contents.
        EXPECT_EQ(FilesStartingWith(files.path(name)), made(name) ? 1 : 0) << "a temporary file was left beside " << name;
    }
    // A row that lists OLD expects it rewritten, so its contents are left unchecked. In other rows
    // the bytes must be untouched, which is why notAModule aims a failing command at {OLD}.
    if (!made("OLD")) EXPECT_EQ(Read(files.path("OLD")), EarlierPicture);
    // No row may change the read-only file, so this check has no exception.
    EXPECT_EQ(Read(files.path("RO")), EarlierPicture);
    // OLD exists before the run and must exist after it, rewritten or not, so the count is 1 in
    // both cases.
    EXPECT_EQ(FilesStartingWith(files.path("OLD")), 1);
}

// Defined above the table so that its rows can use these short names for the two module paths.
const std::string V = VERRACK_PATH, O = OSTLIN_PATH;
using Args = std::vector<std::string>;

// The common part of the sweep cases: variable 152 from 0 to 70000, with `more` added at the end.
// Because --steps is already there, a different count goes in as the third argument; passing it in
// `more` gives the option twice, which is how stepsGivenTwice works. With O the swept variable is
// not one the gauge reads (349, 331 and 60), yet the outputs are still written.
Args Sweep(const std::string& module, Args more, const char* steps = "3") {
    Args args{"sweep", module, "--var", "152", "--from", "0", "--to", "70000", "--steps", steps};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each row becomes a test of its own with a fresh set of files. Its label becomes part of the
// test's name and, through Temp, of the file names, so labels must be unique and made of letters,
// digits and underscores. A row with an empty message list still has its exit code and its files
// checked. Rows that fail on the command line name {OUT} where they can, so that the check for
// files left behind has something to find.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelsimCommandLine,
    testing::Values(
        // A file that cannot be read is exit 1 in every command, in the same words.
        CliCase{"showMissingModule", {"show", "no/such/Gauge.gau", "-o", "{OUT}"}, 1,
                {"panelsim show: no/such/Gauge.gau: No such file or directory"}},
        CliCase{"checkMissingModule", {"check", "no/such/Gauge.gau", V}, 1,
                {"panelsim check: no/such/Gauge.gau: No such file or directory"}},
        CliCase{"checkFolder", {"check", "{DIR}"}, 1, {"panelsim check: {DIR}: Is a directory"}},
        CliCase{"infoFolder", {"info", "{DIR}"}, 1, {"panelsim info: {DIR}: Is a directory"}},
        CliCase{"traceMissingModule", {"trace", "no/such/Gauge.gau"}, 1, {"panelsim trace: no/such/Gauge.gau: No such file or directory"}},
        CliCase{"sweepMissingModule", Sweep("no/such/Gauge.gau", {"-o", "{OUT}"}), 1,
                {"panelsim sweep: no/such/Gauge.gau: No such file or directory"}},
        CliCase{"benchRejectsABadModuleFirst", {"bench", V, "{text.gau}"}, 1, {"panelsim bench: {text.gau}: ", "not a Windows module"}},
        // This test program stands where panelsim.exe would, with no module beside it.
        CliCase{"benchFindsNoModuleBesideIt", {"bench"}, 1,
                {"panelsim bench: no .gau file beside panelsim.exe; name the modules to time"}},
        CliCase{"notAModule", {"show", "{text.gau}", "-o", "{OLD}"}, 1, {"panelsim show: {text.gau}: ", "not a Windows module"}},
        CliCase{"emptyScriptName", {"trace", V, "--script", ""}, 2, {"panelsim trace: --script: the value is empty (FILE)"}},
        CliCase{"missingScript", {"trace", V, "--script", "no/such.txt"}, 1, {"panelsim trace: no/such.txt: No such file or directory"}},
        // Outputs: an empty name is a wrong command line; '-' is standard output; a read-only
        // file, a folder or a missing folder is refused before any work.
        CliCase{"emptyOutputName", {"show", V, "-o", ""}, 2, {"panelsim show: -o: the value is empty (OUT.png)"}},
        CliCase{"pngToStandardOutput", {"show", V, "-o", "-"}, 0, {}, {}, "", "\x89PNG\r\n"},
        CliCase{"plotToStandardOutput", Sweep(V, {"-o", "{OUT}", "--plot", "-"}), 0, {}, {"OUT"}, "", "<svg"},
        CliCase{"bothToStandardOutput", Sweep(V, {"-o", "-", "--plot", "-"}), 2, {"only one output can go to standard output"}},
        CliCase{"deviceOutputWrittenIntoNotReplaced", {"show", V, "-o", "NUL"}, 0, {}},
        CliCase{"readOnlyOutput", {"show", V, "-o", "{RO}"}, 1, {"panelsim show: {RO}: Permission denied"}},
        CliCase{"folderOutput", {"show", V, "-o", "{DIR}"}, 1, {"panelsim show: {DIR}: Is a directory"}},
        CliCase{"outputInMissingFolder", {"show", V, "-o", "{NODIR}"}, 1, {"panelsim show: {NODIR}: No such file or directory"},
                {}, "Path not found"},
        CliCase{"plotUnwritableWritesNoSheet", Sweep(V, {"-o", "{OUT}", "--plot", "{NODIR}"}), 1,
                {"panelsim sweep: {NODIR}: No such file or directory"}},
        CliCase{"sheetAndPlotWritten", Sweep(O, {"-o", "{OUT}", "--plot", "{PLOT}"}), 0, {}, {"OUT", "PLOT"}},
        CliCase{"earlierOutputReplaced", {"show", V, "-o", "{OLD}"}, 0, {}, {"OLD"}},
        CliCase{"sheetTooLarge", Sweep(V, {"--scale", "4", "-o", "{OUT}"}, "400"), 2,
                {"-o {OUT}: a sheet of 25384 x 26744 pixels is too large"}},
        CliCase{"sheetTooLargeSmallSteps", Sweep(V, {"--scale", "16", "-o", "{OUT}"}, "20"), 2,
                {"pixels is too large"}, {}, "bad_alloc"},
        // One cap on updates, for --updates and scripts alike.
        CliCase{"updatesAboveCap", {"trace", V, "--updates", "1000001"}, 2,
                {"panelsim trace: --updates: '1000001' is not a whole number from 0 to 1000000"}},
        CliCase{"scriptAboveCap", {"trace", V, "--script", "{far.txt}"}, 1, {"{far.txt}:1: '2000000' is not an update number",
                                                                              "from 0 to 999999"}},
        // Any error in a script file is exit 1, as FILE:LINE: problem.
        CliCase{"scriptGoesBack", {"trace", V, "--script", "{back.txt}"}, 1, {"{back.txt}:2: update 2 does not come after update 4"}},
        CliCase{"scriptRepeatsAnUpdate", {"trace", V, "--script", "{twice.txt}"}, 1, {"{twice.txt}:2: update 3 does not come after update 3"}},
        CliCase{"scriptSetsNothing", {"trace", V, "--script", "{bare.txt}"}, 1, {"{bare.txt}:2: update 0 sets no variable"}},
        CliCase{"scriptGarbageLine", {"trace", V, "--script", "{garbage.txt}"}, 1, {"{garbage.txt}:2: 'zap' is not an update number"}},
        CliCase{"scriptNegativeUpdate", {"trace", V, "--script", "{negative.txt}"}, 1, {"{negative.txt}:1: '-1' is not an update number"}},
        CliCase{"scriptBadValue", {"trace", V, "--script", "{45k.txt}"}, 1, {"{45k.txt}:1: 152=45k: '45k' is not a number"}},
        CliCase{"scriptNoEquals", {"trace", V, "--script", "{noeq.txt}"}, 1, {"{noeq.txt}:1: '331' is not VAR=VALUE"}, {}, "::"},
        CliCase{"scriptHexValue", {"trace", V, "--script", "{hex.txt}"}, 1, {"{hex.txt}:1: 152=0x7530: '0x7530' is not a number"}},
        // A timed script (a recorded feed): every line's time, rising or staying, 0 or more.
        CliCase{"scriptTimeGoesBack", {"trace", V, "--script", "{timeBack.txt}"}, 1,
                {"{timeBack.txt}:2: t=1.25: the time goes back from line 1's"}},
        CliCase{"scriptTimeOnFirstLineOnly", {"trace", V, "--script", "{timeMixed.txt}"}, 1,
                {"{timeMixed.txt}:2: this line gives no time (t=SECONDS) and line 1 one"}},
        CliCase{"scriptTimeOnLaterLineOnly", {"trace", V, "--script", "{timeUntimed.txt}"}, 1,
                {"{timeUntimed.txt}:2: this line gives a time (t=SECONDS) and line 1 none"}},
        CliCase{"scriptTimeNegative", {"trace", V, "--script", "{timeNegative.txt}"}, 1,
                {"{timeNegative.txt}:1: t=-1: a time is a number of seconds, 0 or more"}},
        CliCase{"scriptTimeNan", {"trace", V, "--script", "{timeNan.txt}"}, 1, {"{timeNan.txt}:1: t=nan: a time is"}},
        CliCase{"scriptTimeNotANumber", {"trace", V, "--script", "{timeWord.txt}"}, 1,
                {"{timeWord.txt}:1: t=soon: 'soon' is not a number"}},
        CliCase{"scriptTimeAfterValues", {"trace", V, "--script", "{timeLate.txt}"}, 1,
                {"{timeLate.txt}:1: t=2: 't' is not a variable number"}},
        // Options: each mistake named, in the command's own style.
        CliCase{"setMissingItsValue", {"show", V, "--set", "-o", "{OUT}"}, 2, {"panelsim show: --set needs a value"}},
        CliCase{"outputMissingItsValue", {"show", V, "-o"}, 2, {"panelsim show: -o needs a value"}},
        CliCase{"setNotANumber", {"show", V, "--set", "152=45k", "-o", "{OUT}"}, 2, {"panelsim show: --set 152=45k: '45k' is not a number"}},
        CliCase{"setHexadecimal", {"show", V, "--set", "152=0x7530", "-o", "{OUT}"}, 2, {"'0x7530' is not a number"}},
        CliCase{"setHexFloat", {"show", V, "--set", "152=0x1p4", "-o", "{OUT}"}, 2, {"'0x1p4' is not a number"}},
        CliCase{"setEmptyValue", {"show", V, "--set", "152=", "-o", "{OUT}"}, 2, {"panelsim show: --set 152=: the value is empty"}},
        CliCase{"setNoEquals", {"show", V, "--set", "152", "-o", "{OUT}"}, 2, {"panelsim show: --set: '152' is not VAR=VALUE"}},
        CliCase{"setBadVariable", {"show", V, "--set", "x1=5", "-o", "{OUT}"}, 2, {"'x1' is not a variable number"}},
        CliCase{"setOverflow", {"show", V, "--set", "152=1e999", "-o", "{OUT}"}, 2, {"'1e999' is out of range"}},
        CliCase{"setInfAnyCase", {"show", V, "--set", "152=Inf", "--set", "128=INF", "--set", "136=-inf", "-o", "{OUT}"}, 0, {}, {"OUT"}},
        CliCase{"setNanAnyCase", {"show", V, "--set", "152=NaN", "--set", "128=-nan", "-o", "{OUT}"}, 0, {}, {"OUT"}},
        CliCase{"optionEqualsValue", {"show", V, "--set=152=45000", "--scale=2", "-o", "{OUT}"}, 0, {}, {"OUT"}},
        CliCase{"badScale", {"show", V, "--scale", "0", "-o", "{OUT}"}, 2, {"panelsim show: --scale: '0' is not a whole number from 1 to 16"}},
        CliCase{"badFail", {"show", V, "--fail", "-3", "-o", "{OUT}"}, 2, {"panelsim show: --fail: '-3' is not a whole number"}},
        CliCase{"badSteps", {"sweep", V, "--var", "152", "--from", "0", "--to", "1", "--steps", "401", "-o", "{OUT}"}, 2,
                {"panelsim sweep: --steps: '401' is not a whole number from 1 to 400"}},
        CliCase{"stepsGivenTwice", Sweep(V, {"--steps", "4", "-o", "{OUT}"}), 2, {"panelsim sweep: --steps given twice"}},
        CliCase{"infiniteRange", {"sweep", V, "--var", "152", "--from", "0", "--to", "inf", "--steps", "3", "-o", "{OUT}"}, 2,
                {"panelsim sweep: --from and --to must be finite"}},
        CliCase{"optionGivenTwice", {"show", V, "-o", "{OUT}", "-o", "{PLOT}"}, 2, {"panelsim show: -o given twice"}},
        CliCase{"unknownOption", {"show", V, "--colour", "red", "-o", "{OUT}"}, 2, {"panelsim show: unknown option '--colour'"}},
        CliCase{"unexpectedArgument", {"show", V, "extra", "-o", "{OUT}"}, 2, {"panelsim show: unexpected argument 'extra'"}},
        CliCase{"dashModuleAfterDoubleDash", {"info", "--", "-v.gau"}, 1, {"panelsim info: -v.gau: No such file or directory"}},
        CliCase{"dashModuleIsAnOption", {"info", "-v.gau"}, 2, {"panelsim info: unknown option '-v.gau'"}},
        CliCase{"checkWithoutModules", {"check"}, 2, {"panelsim check: no module given (see panelsim check --help)"}, {}, "usage:"},
        CliCase{"showWithoutModule", {"show", "-o", "{OUT}"}, 2, {"panelsim show: no module given"}},
        // An empty value is one, after '=' or as the next word.
        CliCase{"emptyValueAfterEquals", {"show", V, "--scale=", "-o", "{OUT}"}, 2, {"panelsim show: --scale: the value is empty (N)"},
                {}, "-o is required"},
        CliCase{"emptyValueAsTheNextWord", {"show", V, "--scale", "", "-o", "{OUT}"}, 2,
                {"panelsim show: --scale: the value is empty (N)"}},
        CliCase{"emptyPlotAfterEquals", Sweep(V, {"-o", "{OUT}", "--plot="}), 2, {"panelsim sweep: --plot: the value is empty (PLOT.svg)"}},
        CliCase{"emptySetAsTheNextWord", {"show", V, "--set", "", "-o", "{OUT}"}, 2, {"panelsim show: --set: the value is empty (VAR=VALUE)"}},
        // '=' gives a short option its value too; a word that reads as an option is never a value,
        // so "-o --help" is -o without its file, and such a file name is written after '='.
        CliCase{"shortOptionEqualsValue", {"show", V, "-o={OUT}"}, 0, {}, {"OUT"}},
        CliCase{"helpWhereAValueIsDue", {"show", V, "-o", "--help"}, 2,
                {"panelsim show: -o needs a value (OUT.png), not the option '--help'; a value beginning with '-' is written "
                 "-o=--help"}, {}, "usage:"},
        CliCase{"unknownOptionWhereAValueIsDue", {"show", V, "-o", "--colour"}, 2,
                {"panelsim show: -o needs a value (OUT.png), not the option '--colour'"}},
        CliCase{"switchGivenAValueAfterEquals", {"panel", "{text.gau}", "--check=", "-o", "{OUT}"}, 2,
                {"panelsim panel: --check takes no value"}},
        CliCase{"requiredOptionLeftOut", {"sweep", V, "--var", "152", "--to", "1", "--steps", "3", "-o", "{OUT}"}, 2,
                {"panelsim sweep: --from is required (--from A)"}, {}, "TEXT"},
        CliCase{"flagGivenAValue", {"panel", "{text.gau}", "--check=yes"}, 2, {"panelsim panel: --check takes no value"}},
        CliCase{"checkUnknownOption", {"check", "--bogus", V}, 2, {"panelsim check: unknown option '--bogus'"}},
        CliCase{"unknownCommand", {"paint", V}, 2, {"panelsim: unknown command 'paint'"}},
        CliCase{"noCommand", {}, 2, {"panelsim: no command given (see panelsim --help)"}},
        // What would change nothing is said, once.
        CliCase{"failNamedByNoList", {"show", V, "--fail", "5", "--fail", "5", "-o", "{OUT}"}, 0,
                {"panelsim show: warning: --fail 5 changes nothing", "(it names none)"}, {"OUT"}},
        CliCase{"failNamesTheCodesThatAct", {"show", O, "--fail", "5", "-o", "{OUT}"}, 0,
                {"panelsim show: warning: --fail 5 changes nothing", "(the codes it names: 1)"}, {"OUT"}},
        CliCase{"setOfAVariableNotRead", {"show", V, "--set", "999=5", "-o", "{OUT}"}, 0,
                {"panelsim show: warning: --set 999=5 changes nothing: gauge \"Brisvel Manifold Pressure Gauge\" reads "
                 "variables 152, 128, 136, not 999"}, {"OUT"}},
        CliCase{"setOfAVariableReadSaysNothing", {"show", V, "--set", "152=45000", "-o", "{OUT}"}, 0, {}, {"OUT"}, "warning"},
        CliCase{"traceSetNotRead", {"trace", O, "--set", "999=5", "--updates", "0"}, 0,
                {"panelsim trace: warning: --set 999=5 changes nothing", "reads variables 349, 331, 60, not 999"}},
        CliCase{"sweepSetNotRead", Sweep(V, {"--set", "999=5", "-o", "{OUT}"}), 0,
                {"panelsim sweep: warning: --set 999=5 changes nothing"}, {"OUT"}},
        CliCase{"sweptVariableNotRead", {"sweep", V, "--var", "349", "--from", "0", "--to", "1", "--steps", "2", "-o", "{OUT}"}, 0,
                {"panelsim sweep: warning: --var 349 changes nothing", "reads variables 152, 128, 136, not 349"}, {"OUT"}},
        CliCase{"scriptSetsVariablesNotRead", {"trace", V, "--script", "{unread.txt}"}, 0,
                {"panelsim trace: warning: {unread.txt}:1 sets variable 999, which changes nothing",
                 "{unread.txt}:2 sets variable 998, which changes nothing"}, {}, "variable 152"},
        CliCase{"scriptSetsTheSweptVariable", Sweep(V, {"--script", "{sets152.txt}", "-o", "{OUT}"}), 0,
                {"panelsim sweep: warning: {sets152.txt}:2 sets variable 152"}, {"OUT"}},
        CliCase{"updatesShorterThanScript", {"trace", O, "--script", "{long.txt}", "--updates", "2"}, 0,
                {"panelsim trace: warning: {long.txt} runs to update 5", "--updates 2"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PanelsimShow, WritesOneFrameAtTheBackgroundsSizeOrScaled) {
    // The sizes are the background's times the scale: 311 x 16 = 4976 for the first module, and 42
    // x 3 = 126 by 84 x 3 = 252 for the second.
    struct Case { const char* module; const char* scale; int w, h; } cases[] = {
        {VERRACK_PATH, "1", 311, 311}, {OSTLIN_PATH, "3", 126, 252}, {VERRACK_PATH, "16", 4976, 4976}};
    for (const Case& c : cases) {
        // Sending the picture to standard output puts its bytes in run.out, so there is no file to
        // read back or delete.
        const Outcome run = Panelsim({"show", c.module, "--set", "152=45000", "--scale", c.scale, "-o", "-"});
        // Stops at a failed command, since the size of a picture that was not made would only add
        // a second, misleading failure.
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(PngSize(run.out), std::make_pair(c.w, c.h)) << c.module << " at " << c.scale;
    }
}

TEST(PanelsimSweep, PlotMarksEachThresholdWhereTheModuleChangesWhateverTheSteps) {
    // With 4 steps the frames stand 4000 apart, at 16000, 20000, 24000 and 28000, so 24566 and
    // 25206 fall between the same two frames and both must still be found. With 13 steps they are
    // 1000 apart and those two fall in different gaps.
    for (const char* steps : {"4", "13", "40"}) {
        // The sweep's usage line gives -o without brackets, so a sheet has to be written although
        // the test reads just the plot. Variable 331 is set to 1 throughout because it enables the
        // lamps whose changes are being looked for.
        const Outcome run = Panelsim({"sweep", OSTLIN_PATH, "--var", "349", "--from", "16000", "--to", "28000", "--steps",
                                      steps, "--set", "331=1", "-o", Temp("sheet.png"), "--plot", "-"});
        ASSERT_EQ(run.code, 0) << run.err;
        // The angle brackets tie the match to the whole text of an SVG element, so the digits
        // inside a longer number do not count.
        for (const char* threshold : {">19152<", ">23125<", ">24566<", ">25206<"})
            EXPECT_NE(run.out.find(threshold), std::string::npos) << threshold << " with --steps " << steps;
        // Removed inside the loop, so each step count writes its sheet to a path that is free
        // again.
        DeleteFileA(Temp("sheet.png").c_str());
    }
}

// A change that the script makes (lamps enabled at frame 2) is no edge of the swept variable: it
// is drawn halfway and gets no mark, while the thresholds after it are still found.
TEST(PanelsimSweep, ChangesFromTheScriptAreNotMarkedAsEdges) {
    // Counting from 0, frame 2 of 13 stands at 16000 + 2 x 1000 = 18000. That is below the first
    // threshold, 19152, so enabling the lamps there hides none of the four.
    const std::string script = Write(Temp("enable.txt"), "2 331=1\n");
    const Outcome run = Panelsim({"sweep", OSTLIN_PATH, "--var", "349", "--from", "16000", "--to", "28000", "--steps", "13",
                                  "--script", script, "-o", Temp("sheet.png"), "--plot", "-"});
    ASSERT_EQ(run.code, 0) << run.err;
    size_t marks = 0;
    // Counts the marks by their font size, so other text drawn at size 10 in the plot would break
    // this test. The ++at moves past the match just found; without it find would return the same
    // place for ever.
    for (size_t at = 0; (at = run.out.find("font-size=\"10\"", at)) != std::string::npos; ++at) ++marks;
    // The four thresholds of the test above and no fifth mark for the change at frame 2.
    EXPECT_EQ(marks, 4u) << run.out;
    EXPECT_NE(run.out.find(">19152<"), std::string::npos);
    DeleteFileA(Temp("sheet.png").c_str());
}

TEST(PanelsimSweep, NarrowRangeTicksTellThemselvesApart) {
    // The ends differ by 0.002 around 30000. Written with six significant digits, the three ticks
    // would all read 30000.
    const Outcome run = Panelsim({"sweep", VERRACK_PATH, "--var", "152", "--from", "30000.001", "--to", "30000.003",
                                  "--steps", "3", "-o", Temp("sheet.png"), "--plot", "-"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* tick : {">30000.0010<", ">30000.0020<", ">30000.0030<"})
        EXPECT_NE(run.out.find(tick), std::string::npos) << tick;
    DeleteFileA(Temp("sheet.png").c_str());
}

TEST(PanelsimTrace, PrintsEachServiceCallOverTheScriptsUpdates) {
    // The first line is a comment and sets nothing. Update 1 has no line, so it runs with the
    // values of update 0, and without --updates the trace ends at the script's last update, 2.
    const std::string script = Write(Temp("lamps.txt"), "# enable, then climb\n0 331=1 349=10000\n2 349=30000\n");
    const Outcome run = Panelsim({"trace", OSTLIN_PATH, "--script", script});
    ASSERT_EQ(run.code, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> values;
    int refreshes = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("40 RefreshVariable(") != std::string::npos) ++refreshes;
        // Shortens a line that reports a value to its first 8 characters, "update 0", and the part
        // from " = " on, so the argument list between them need not be spelled out. This works
        // while update numbers have one digit.
        if (const size_t at = line.find(" = "); at != std::string::npos) values.push_back(line.substr(0, 8) + line.substr(at));
    }
    EXPECT_EQ(refreshes, 6);  // two an update, three updates
    // 349=10000 gives 5 in updates 0 and 1, and 30000 gives 1 in update 2. Comparing the whole
    // list also proves that each update reports one value and that they come in order.
    EXPECT_EQ(values, (std::vector<std::string>{"update 0 = 5", "update 1 = 5", "update 2 = 1"}));
    // The trace is more than the updates: the calls made while installing the gauge are listed
    // too, under their own lead word.
    EXPECT_NE(run.out.find("install  25 InstallElements("), std::string::npos) << run.out;
}

// A stream that takes `room` bytes and then fails, as a full disk or a closed pipe does.
class FullSink : public std::streambuf {
public:
    // A room of 0 makes the very first byte fail.
    explicit FullSink(size_t room) : room_(room) {}
    // Bytes accepted so far, which never exceeds the room. Public so that a test can read it after
    // the run.
    size_t taken = 0;

protected:
    // No buffer is set for this stream, so single characters come here one at a time. Returning
    // eof makes the std::ostream above it set its badbit, which is how the command can notice the
    // failure.
    int_type overflow(int_type c) override {
        if (taken >= room_) return traits_type::eof();
        ++taken;
        // not_eof gives a value that differs from eof whatever c is, which the caller reads as
        // success.
        return traits_type::not_eof(c);
    }
    // A block is taken whole or not at all: with a room of 10, a first block of 8 bytes is
    // accepted and a second one refused, leaving taken at 8. Returning fewer than n bytes sets the
    // stream's badbit.
    std::streamsize xsputn(const char*, std::streamsize n) override {
        if (taken + static_cast<size_t>(n) > room_) return 0;
        taken += static_cast<size_t>(n);
        return n;
    }

private:
    size_t room_;
};

// A million updates would write some 270 MB; a failed stdout ends the run in the batch of updates
// it failed in. The work done shows in the progress line, which always shows the last update: had
// the run gone on past the failure, it would say "update 1000000 of 1000000".
TEST(PanelsimTrace, StopsAtOnceAndFailsWhenStandardOutputFails) {
    // A room of 0 fails on the first output. At roughly 270 bytes an update, 20000 bytes last for
    // some 74 updates, so the second run fails in the middle of the work.
    for (size_t room : {size_t{0}, size_t{20000}}) {
        // Adds the room to the message of a failure below, as both rounds run the same checks.
        SCOPED_TRACE(room);
        FullSink sink(room);
        std::ostream out(&sink);
        std::ostringstream err;
        // The last argument turns on the progress line, which the check for the final update count
        // depends on. Without it that text could never appear and the check would prove nothing.
        const int code = RunPanelsim({"trace", VERRACK_PATH, "--updates", "1000000"}, out, err, true);
        EXPECT_EQ(code, 1) << err.str();
        EXPECT_NE(err.str().find("panelsim trace: standard output: cannot write"), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("update 1000000 of 1000000"), std::string::npos) << "ran on to the end";
        EXPECT_LE(sink.taken, room);
    }
}

// Two outputs are written both or neither: when standard output takes its part and fails, the
// file is not put in place either.
TEST(PanelsimOutputs, NoFileIsLeftWhenStandardOutputFails) {
    // `file` names the output that goes to disk in each case, and so the one that must be absent
    // afterwards. The two rows swap the roles of sheet and plot, so that neither order of writing
    // can hide a file left in place.
    struct Case { const char* label; Args more; size_t room; const char* file; } cases[] = {
        {"sheet to stdout, plot to a file", {"-o", "-", "--plot", "{PLOT}"}, 10, "PLOT"},
        {"sheet to a file, plot to stdout", {"-o", "{OUT}", "--plot", "-"}, 0, "OUT"},
    };
    for (const Case& c : cases) {
        // Made anew in each round and destroyed at its end, because both rounds use the same paths
        // and the second must not find what the first left.
        const CaseFiles files;
        // The extra options are added after the call because they contain names in braces, which
        // only `files` can turn into paths.
        Args args = Sweep(OSTLIN_PATH, {});
        for (const std::string& arg : c.more) args.push_back(files.expand(arg));
        FullSink sink(c.room);
        std::ostream out(&sink);
        std::ostringstream err;
        EXPECT_EQ(RunPanelsim(args, out, err), 1) << c.label << ": " << err.str();
        EXPECT_NE(err.str().find("panelsim sweep: standard output: cannot write"), std::string::npos) << err.str();
        EXPECT_FALSE(Exists(files.path(c.file))) << c.label;
        // Looks beyond the final name, since an output that was prepared but not put in place
        // could remain beside it under a longer name.
        EXPECT_EQ(FilesStartingWith(files.path(c.file)), 0) << c.label << ": a temporary file was left";
    }
}

// A stream that asks for Ctrl-C once it has taken `room` bytes, as a user does while a trace
// scrolls by.
class InterruptingSink : public std::streambuf {
public:
    // The room is a trigger and not a limit: this sink goes on accepting bytes after it is
    // reached.
    explicit InterruptingSink(size_t room) : room_(room) {}
    // Keeps the text itself and not just its length, as the test examines the last lines written.
    std::string taken;

protected:
    int_type overflow(int_type c) override {
        taken += static_cast<char>(c);
        // The byte is kept and reported as written, so the run must stop because of the request
        // and not because of a failed write. Writes after this point ask again, which changes
        // nothing about the output.
        if (taken.size() >= room_) RequestInterrupt();
        return traits_type::not_eof(c);
    }
    // Takes the whole block before asking, so `taken` may end well beyond the room and still holds
    // complete blocks.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        taken.append(s, static_cast<size_t>(n));
        if (taken.size() >= room_) RequestInterrupt();
        return n;
    }

private:
    size_t room_;
};

// Interrupted while streaming to standard output: how far it got, and the lines up to there;
// "no output written" is said only where no output was written.
TEST(PanelsimInterrupted, SaysHowFarItGotOrThatNothingWasWritten) {
    // At roughly 270 bytes an update, 100000 bytes are reached after some 370 updates, far from
    // the million asked for.
    InterruptingSink sink(100000);
    std::ostream out(&sink);
    std::ostringstream err;
    // 130 is the exit code of an interrupted run, distinct from 1 for failed work and 2 for a
    // wrong command line.
    EXPECT_EQ(RunPanelsim({"trace", VERRACK_PATH, "--updates", "1000000"}, out, err), 130) << err.str();
    EXPECT_NE(err.str().find("panelsim trace: interrupted after "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(" of 1000000 updates; standard output has the trace up to there"), std::string::npos)
        << err.str();
    // The trace is already on standard output when the interrupt comes, so this wording would be
    // untrue here. The show command below is the case where it applies.
    EXPECT_EQ(err.str().find("no output written"), std::string::npos) << err.str();
    // The count said is the count of updates whose lines were written, and their lines are whole.
    const size_t at = err.str().find("after ") + 6;
    // `at` points just past "after ", and stol reads the digits there and stops at the space that
    // follows.
    const long said = std::stol(err.str().substr(at));
    EXPECT_GT(said, 0);
    // Updates are numbered from 0, so if 370 are reported the last one written is update 369. Its
    // draw call must be present.
    EXPECT_NE(sink.taken.find("update " + std::to_string(said - 1) + "  29 DrawElements("), std::string::npos);
    // For the same 370, no line of update 370 may appear. The space after the number keeps a
    // longer number that begins with the same digits from matching.
    EXPECT_EQ(sink.taken.find("update " + std::to_string(said) + " "), std::string::npos);
    // A last character other than a line end would mean that a line was cut in two.
    EXPECT_EQ(sink.taken.back(), '\n');

    const CaseFiles files;
    // Asked for before the command starts, so it has to be noticed without a write to trigger it.
    // RequestInterrupt takes no stream or command, so the request belongs to the process, which
    // the tests after this one share.
    RequestInterrupt();
    const Outcome show = Panelsim({"show", VERRACK_PATH, "-o", files.path("OUT")});
    EXPECT_EQ(show.code, 130);
    EXPECT_NE(show.err.find("panelsim show: interrupted; no output written"), std::string::npos) << show.err;
    // An interrupted command that writes to a file must leave none, just as a failed one does.
    EXPECT_FALSE(Exists(files.path("OUT")));
}

// The updates run in batches in the worker; a script's values still land on their own update
// wherever a batch begins or ends, here deep inside one.
TEST(PanelsimTrace, ScriptValuesLandOnTheirUpdateAcrossBatches) {
    // Updates 1 to 1999 have no line and run on the values of update 0; the change comes at update
    // 2000.
    const std::string script = Write(Temp("late.txt"), "0 331=1 349=10000\n2000 349=30000\n");
    // 2002 is a count, so the updates run from 0 to 2001 and one comes after the script's last
    // line.
    const Outcome run = Panelsim({"trace", OSTLIN_PATH, "--script", script, "--updates", "2002"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The leading line end anchors each text to the start of a line. The three updates are the
    // last before the change, the one that makes it and the one after.
    for (const char* line : {"\nupdate 1999  value of image set element", "\nupdate 2000  value of image set element",
                             "\nupdate 2001  value of image set element"}) {
        const size_t at = run.out.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // Skips the 3 characters of " = " and takes the first of the value, which is enough
        // because the expected values have one digit.
        const std::string value = run.out.substr(run.out.find(" = ", at) + 3, 1);
        // Up to update 1999 the value is that for 349=10000, which is 5; from update 2000 on it is
        // that for 30000, which is 1. A change applied at the edge of a batch would shift this.
        EXPECT_EQ(value, std::string(line).find("1999") != std::string::npos ? "5" : "1") << line;
    }
    // Shows that --updates gives how many to run and not the number of the last one.
    EXPECT_EQ(run.out.find("update 2002 "), std::string::npos);
    // The gauge is still released, and the call traced, after the last batch.
    EXPECT_NE(run.out.find("release  31 ReleaseElements("), std::string::npos);
}

// The values between the ends as few digits as tell neighbours apart; the ends as given.
TEST(PanelsimSweep, LabelsAreAsShortAsTellNeighboursApart) {
    // Twelve values from 16000 to 28000 stand 12000 / 11 = 1090.9 apart, so whole numbers tell
    // them apart and 17090.9 becomes 17091. Four values from 0 to 1 need one decimal: 0.333
    // becomes 0.3. The text 1e0 shows that an end keeps the user's spelling. With equal ends no
    // number of digits can separate the labels, and the shortest form is expected.
    struct Case { double from, to; int steps; const char* fromText; const char* toText; std::vector<std::string> want; } cases[] = {
        {0, 70000, 15, "0", "70000", {"0", "5000", "10000", "15000", "20000", "25000", "30000", "35000", "40000", "45000",
                                      "50000", "55000", "60000", "65000", "70000"}},
        {16000, 28000, 12, "16000", "28000", {"16000", "17091", "18182", "19273", "20364", "21455", "22545", "23636",
                                              "24727", "25818", "26909", "28000"}},
        {0, 1, 4, "0", "1.0", {"0", "0.3", "0.7", "1.0"}},
        {30000.001, 30000.003, 3, "30000.001", "30000.003", {"30000.001", "30000.002", "30000.003"}},
        {-1, 1, 3, "-1", "1e0", {"-1", "0", "1e0"}},
        {5, 5, 3, "5", "5", {"5", "5", "5"}},
    };
    for (const Case& c : cases) {
        std::vector<double> xs;
        // The first and last values are taken as given and not computed, so rounding cannot move
        // them off the ends. In the first case k = 1 gives 0 + 70000 x 1 / 14 = 5000. Dividing by
        // steps - 1 needs at least two steps, which the cases have.
        for (int k = 0; k < c.steps; ++k)
            xs.push_back(k == 0 ? c.from : k == c.steps - 1 ? c.to : c.from + (c.to - c.from) * k / (c.steps - 1));
        EXPECT_EQ(SweepValueTexts(xs, c.fromText, c.toText), c.want) << c.fromText << " to " << c.toText;
    }
}

// Labels wider than their frames never meet: more sheet between them than a space between words.
TEST(PanelsimSweep, NeighbouringLabelsKeepApart) {
    // Two equal labels of 22 characters, each over a frame just 42 pixels wide, so it is the
    // labels and not the frames that must set the distance.
    const std::vector<std::string> labels(2, "349=24545.454545454544");
    ContactSheet sheet(42, 84, labels);
    // The labels can be read from the image once the sheet is started; no frame has to be added
    // for this test.
    sheet.start();
    const RgbImage& image = sheet.image();
    // 84 is the frame height passed to the sheet above. The sum repeats the sheet's own layout, so
    // a change to the spacing there has to be followed here, or the scan misses the labels.
    const int row = 6 + 84 + 3 + FontHeight / 2;  // through the labels' middle
    std::vector<int> inked;
    // Goes through the columns from left to right, so `inked` is in rising order without sorting.
    for (int x = 0; x < image.width; ++x)
        for (int y = row - FontHeight / 2; y <= row + FontHeight / 2; ++y)
            if (image.get(x, y).r > 200) {
                // A column is recorded once, at its first bright pixel; the break skips the rest
                // of it. A duplicate would give a gap of -1 below.
                inked.push_back(x);
                break;
            }
    // Without ink the loop below would find no gap, and the failure would wrongly say that the
    // labels touch.
    ASSERT_FALSE(inked.empty());
    int widestGap = 0;
    // Counts the empty columns between two inked ones: 10 and 15 have 15 - 10 - 1 = 4 between
    // them. The gaps within a label are measured too, but the widest should be the one between the
    // two.
    for (size_t i = 1; i < inked.size(); ++i) widestGap = std::max(widestGap, inked[i] - inked[i - 1] - 1);
    EXPECT_GE(widestGap, 2 * FontAdvance) << "the two labels run into each other";
}

// A stream that keeps each write apart, as a console does.
class WriteRecorder : public std::streambuf {
public:
    // One entry for each write that reached the stream, in order. How the text was divided is what
    // the test checks, so the entries are not joined.
    std::vector<std::string> writes;

protected:
    // A character written by itself becomes an entry of its own, so a line put out piece by piece
    // shows up as too many writes.
    int_type overflow(int_type c) override {
        writes.emplace_back(1, static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        writes.emplace_back(s, static_cast<size_t>(n));
        return n;
    }
};

// Each progress line is one write, beginning with its one carriage return.
TEST(PanelsimProgress, EachLineIsOneWriteWithOneCarriageReturn) {
    WriteRecorder recorder;
    std::ostream err(&recorder);
    std::ostringstream out;
    // The name given here appears in the progress text, and the last member turns the progress
    // line on.
    CommandContext context{"sweep", out, err, true};
    {
        // Stands in an inner block so that its destructor, which wipes the line, has run before
        // the writes are counted.
        Progress progress(context, "frame", 3);
        progress.done(1);
        progress.done(3);
    }
    ASSERT_EQ(recorder.writes.size(), 3u);  // two lines and the wipe
    EXPECT_EQ(recorder.writes[0], "\rpanelsim sweep: frame 1 of 3");
    EXPECT_EQ(recorder.writes[1], "\rpanelsim sweep: frame 3 of 3");
    // "panelsim sweep: frame 3 of 3" is 28 characters long. As many spaces cover it, and the
    // second carriage return puts the cursor back at the start for whatever is printed next.
    EXPECT_EQ(recorder.writes[2], "\r" + std::string(28, ' ') + "\r");
}

// view serves until stopped; what changes nothing is said before it serves.
TEST(PanelsimView, WarnsOfSettingsThatChangeNothingBeforeServing) {
    // Starts out empty so that the check below finds an empty string when the variable is not set.
    char program[MAX_PATH] = "";
    GetEnvironmentVariableA("PANELSIM_EXE", program, sizeof program);
    ASSERT_NE(program[0], 0) << "PANELSIM_EXE is not set";
    // Started as a separate program because a call inside the test would not return while view is
    // serving. The quotes let both paths contain spaces. OSTLIN_PATH is joined to the text on
    // either side at compile time, so it must be a string literal.
    const ChildRun run = RunChildUntil(std::string("\"") + program + "\" view \"" OSTLIN_PATH "\" --fail 5 --fail 1 --set 999=2",
                                       Temp("view.txt"), "panelsim: viewing ");
    EXPECT_NE(run.output.find("panelsim view: warning: --fail 5 changes nothing: no failure list of gauge \"Ostlin\" "
                              "names code 5 (the codes it names: 1)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("panelsim view: warning: --set 999=2 changes nothing"), std::string::npos) << run.output;
    // Code 1 is one that the gauge's failure list names, so it has an effect and must not be
    // warned about. This also shows that two --fail options are judged one by one.
    EXPECT_EQ(run.output.find("--fail 1 "), std::string::npos) << run.output;
    // Both texts come from one captured output, so comparing their positions compares the order in
    // which they were printed.
    EXPECT_LT(run.output.find("changes nothing"), run.output.find("panelsim: viewing ")) << run.output;
    DeleteFileA(Temp("view.txt").c_str());
}

TEST(PanelsimInfo, ListsGaugeTreeTablesAndBitmaps) {
    const Outcome run = Panelsim({"info", VERRACK_PATH});
    ASSERT_EQ(run.code, 0) << run.err;
    // Samples from the different parts of the listing, each searched for separately, so a change
    // of layout between them does not break the test.
    for (const char* text : {"version 1.1.0.0", "\"Brisvel Manifold Pressure Gauge\", interface version 610, defaultSize 181",
                             "needle element", "(201, 270)", "158.0 deg", "source variable 152",
                             "prepared by onInstall: 128 136", "300: 135 x 21, 8 bits per pixel"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // The other module is needed here because the first has no failure codes: its warning for
    // --fail says that it names none.
    const Outcome ostlin = Panelsim({"info", OSTLIN_PATH});
    EXPECT_NE(ostlin.out.find("failure 1 -> action 2 (dark)"), std::string::npos) << ostlin.out;
}

TEST(PanelsimCheck, ChecksEveryModuleGiven) {
    const Outcome run = Panelsim({"check", VERRACK_PATH, OSTLIN_PATH});
    EXPECT_EQ(run.code, 0) << run.err;
    // The report uses the file name without its folder, so the text does not depend on where the
    // modules were built.
    EXPECT_NE(run.out.find("Verrack.gau: clean"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ostlin.gau: clean"), std::string::npos) << run.out;
}

// A damaged file is no reason to stop: its findings are named, the next file is checked, and
// the command fails.
TEST(PanelsimCheck, NamesADamagedModulesFindingsAndFails) {
    char temp[MAX_PATH];
    ASSERT_TRUE(GetTempPathA(sizeof temp, temp));
    // The copy must keep the name Ostlin.gau, because the findings begin with it. It therefore
    // gets a folder of its own with the process number in its name, instead of a longer file name
    // from Temp.
    const std::string folder = std::string(temp) + "check_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string cut = folder + "\\Ostlin.gau";
    const std::string whole = Read(OSTLIN_PATH);
    // Keeps the first half of the bytes. The headers at the start survive and still describe
    // sections whose data is now cut off, so the file is damaged but can be examined. The stream
    // closes at the end of the statement, before the check opens the file.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    // The damaged file comes first, so a result for the second one proves that the command went
    // on.
    const Outcome run = Panelsim({"check", cut, VERRACK_PATH});
    // The file is deleted before its folder, as RemoveDirectoryA needs an empty one. The output is
    // already in `run`, so nothing below reads the disk.
    DeleteFileA(cut.c_str());
    RemoveDirectoryA(folder.c_str());
    EXPECT_EQ(run.code, 1) << run.err;
    // Findings are the command's result and go to standard output. The exit code alone tells of
    // the failure, and stderr stays empty.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Ostlin.gau: section .rsrc: stored bytes"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ostlin.gau: "), std::string::npos) << run.out;
    // The line that counts the findings is followed at once by the next module's result, which
    // fixes their order.
    EXPECT_NE(run.out.find(" finding(s)\nVerrack.gau: clean"), std::string::npos) << run.out;
}

// Ostlin has no needle, so no needle figure; the command figures are there beside the frames.
TEST(PanelsimBench, TimesFramesRoutinesAndCommands) {
    // Timings differ from run to run, so the test looks for the labels and units and never for a
    // figure.
    const Outcome run = Panelsim({"bench", OSTLIN_PATH});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* text : {"frame ", " µs", "value of image set element", " ns", "show --scale 16", "sweep --steps 400",
                             "µs per update"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    // The word is expected only with the needle figure, so its absence shows that the figure was
    // left out and not printed empty.
    EXPECT_EQ(run.out.find("nearest"), std::string::npos) << run.out;
}

// Each command's help, as --help and `help COMMAND` print it: its usage line and one row for each
// option it takes, no more (a row is a line "  --NAME ..." or "  -X ...", its text beside it or,
// for an option wider than the column, on the next line).
struct HelpCase {
    // Also the test's name, so it must be unique in the table and usable as part of an identifier.
    std::string command;
    // Compared as a prefix, with its line breaks and indentation, so a usage line that wraps
    // elsewhere fails.
    std::string usage;               // how the help begins
    // In the order in which the help prints them, since they are compared index by index.
    std::vector<std::string> rows;   // each row's option and placeholder
};

class PanelsimHelp : public testing::TestWithParam<HelpCase> {};

TEST_P(PanelsimHelp, GivesTheUsageAndARowForEachOption) {
    const HelpCase& c = GetParam();
    const Outcome run = Panelsim({c.command, "--help"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    // `texts` runs parallel to `rows`: entry k is the explanation that belongs to row k.
    std::vector<std::string> lines, rows, texts;
    std::istringstream in(run.out);
    // The lines are collected first because a row's text may stand on the line after it, so the
    // loop below has to look ahead.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (size_t k = 0; k < lines.size(); ++k) {
        // Holds for the whole help, usage and explanations included.
        EXPECT_LE(lines[k].size(), 100u) << lines[k];
        // Two spaces and a dash mark an option row. Continued usage lines such as "--steps K" also
        // begin with an option but are indented further, so they are not taken for rows.
        if (lines[k].rfind("  -", 0) != 0) continue;
        rows.push_back(lines[k]);
        // The search starts past the two leading spaces and finds the gap between option and text.
        // In "  --scale N  text" the gap is at 11, so the text begins at 13.
        const size_t text = lines[k].find("  ", 2);
        // Without a gap the text is the next line. A row on the last line gets an empty text,
        // which then fails the check below instead of reading past the end.
        texts.push_back(text != std::string::npos ? lines[k].substr(text + 2) : k + 1 < lines.size() ? lines[k + 1] : "");
    }
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(rows.size(), c.rows.size()) << run.out;
    for (size_t k = 0; k < rows.size(); ++k) {
        // The option has to end the line or be followed by two spaces, so a row whose placeholder
        // is longer than expected does not pass as a match.
        EXPECT_TRUE(rows[k] == "  " + c.rows[k] || rows[k].rfind("  " + c.rows[k] + "  ", 0) == 0) << rows[k];
        EXPECT_NE(texts[k].find_first_not_of(' '), std::string::npos) << rows[k] << ": a row without its text";
    }
    // Both ways of asking must give the same bytes, so the rows need checking for one of them
    // only.
    const Outcome named = Panelsim({"help", c.command});
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.out, run.out);
}

// An empty row list means that the help must show no option row at all, so even a row for --help
// would fail for info and bench. Adding an option to a command means adding its row here, in the
// order printed, and its part of the usage. The usage of view is given up to the first line of its
// second form; the others run to the blank line after the usage.
INSTANTIATE_TEST_SUITE_P(
    Commands, PanelsimHelp,
    testing::Values(
        HelpCase{"show", "usage: panelsim show MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--scale N] -o OUT.png\n\n",
                 {"--set VAR=VALUE", "--fail CODE", "--scale N", "-o OUT.png"}},
        HelpCase{"sweep",
                 "usage: panelsim sweep MODULE.gau [--set VAR=VALUE]... [--fail CODE]... --var VAR --from A --to B\n"
                 "                      --steps K [--script FILE] [--scale N] -o SHEET.png [--plot PLOT.svg]\n\n",
                 {"--set VAR=VALUE", "--fail CODE", "--var VAR", "--from A", "--to B", "--steps K", "--script FILE", "--scale N",
                  "-o SHEET.png", "--plot PLOT.svg"}},
        HelpCase{"trace", "usage: panelsim trace MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--updates K] [--script FILE]\n\n",
                 {"--set VAR=VALUE", "--fail CODE", "--updates K", "--script FILE"}},
        HelpCase{"info", "usage: panelsim info MODULE.gau\n\n", {}},
        HelpCase{"check", "usage: panelsim check MODULE.gau... [--variables FILE]\n\n", {"--variables FILE"}},
        HelpCase{"bench", "usage: panelsim bench [MODULE.gau]...\n\n", {}},
        HelpCase{"panel",
                 "usage: panelsim panel PANEL.CFG [--window N|IDENT] [--gauges DIR]... [--set VAR=VALUE]...\n"
                 "                      [--fail CODE]... [--scale N] [--outside checker|sky|black] [-o OUT.png]\n"
                 "                      [--check]\n\n",
                 {"--window N|IDENT", "--gauges DIR", "--set VAR=VALUE", "--fail CODE", "--scale N", "--outside checker|sky|black",
                  "-o OUT.png", "--check"}},
        HelpCase{"view",
                 "usage: panelsim view MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--range VAR=LOW:HIGH]...\n"
                 "                     [--script FILE] [--variables FILE] [--port N] [--host ADDR]\n"
                 "                     [--feed udp:[ADDR:]PORT [--record FILE]]\n"
                 "       panelsim view PANEL.CFG [--window N|IDENT] [--gauges DIR]... [--set VAR=VALUE]...\n",
                 {"--set VAR=VALUE", "--fail CODE", "--range VAR=LOW:HIGH", "--script FILE", "--variables FILE",
                  "--feed udp:[ADDR:]PORT", "--record FILE", "--window N|IDENT",
                  "--gauges DIR", "--outside checker|sky|black", "--port N", "--host ADDR"}}),
    [](const testing::TestParamInfo<HelpCase>& info) { return info.param.command; });

// `panelsim --help` gives each command one line; `help` of no such command is a wrong command line.
TEST(Panelsim, ListsEachCommandOnALineAndGivesTheVersion) {
    const Outcome usage = Panelsim({"--help"});
    ASSERT_EQ(usage.code, 0) << usage.err;
    for (const char* command : {"show", "sweep", "trace", "info", "check", "bench", "panel", "view"}) {
        // The line end and two spaces tie the name to the start of a row, and the space after it
        // keeps a longer word with the same beginning from matching.
        const std::string lead = std::string("\n  ") + command + " ";
        const size_t at = usage.out.find(lead);
        ASSERT_NE(at, std::string::npos) << command << "\n" << usage.out;
        // `at` is itself a line end, so the search for the end of the row starts one character
        // later.
        const size_t end = usage.out.find('\n', at + 1);
        // A following line indented by three spaces or more would continue the description; the
        // next command's row has just two before its name.
        EXPECT_NE(usage.out.compare(end, 4, "\n   "), 0) << command << " takes more than one line\n" << usage.out;
    }
    // `help` without a command prints the same list as --help.
    EXPECT_EQ(Panelsim({"help"}).out, usage.out);
    const Outcome unknown = Panelsim({"help", "paint"});
    EXPECT_EQ(unknown.code, 2);
    // Compared whole, so the message must be one line with its line end and nothing may follow it.
    EXPECT_EQ(unknown.err, "panelsim help: unknown command 'paint' (see panelsim --help)\n");
    const Outcome version = Panelsim({"--version"});
    EXPECT_EQ(version.code, 0);
    // Fixes the name and the first number and leaves the rest open, so a smaller version step
    // needs no change here.
    EXPECT_EQ(version.out.rfind("panelsim 1.", 0), 0u) << version.out;
}

}  // namespace
