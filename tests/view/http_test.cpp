// panelsim view over HTTP, as curl or a page sees it: frames byte for byte what `show` writes,
// the state a page reads, refused requests with their reasons, a module fault answered with 500
// while the viewer goes on, and requests in parallel each drawn from its own settings.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <tlhelp32.h>

#include <boost/json.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "panelsim/panelsim.h"
#include "png_pixels.h"
#include "view/frame_query.h"
#include "view_process.h"

using namespace panel::pictures;
using namespace panel::view;
using namespace panel::panelsim;

namespace {

// For ViewProcess, which takes one command line as a string: the quotes keep a path with spaces
// one argument. Panelsim takes a vector, so paths given to it stay unquoted.
std::string Quoted(const char* path) { return std::string("\"") + path + "\""; }

struct CommandRun {
    int code;
    std::string out, err;
};

// Runs the command inside the test's own process with both streams captured. With `view` it is
// used only for command lines that must fail before serving, since the call has to return.
CommandRun Panelsim(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunPanelsim(args, out, err);
    return {code, out.str(), err.str()};
}

// What `panelsim show MODULE ARGS... -o FILE` writes, read back.
std::string Show(const char* module, std::vector<std::string> args) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // The process id keeps test programs that run at the same time from sharing a file. Calls
    // within one process do share the name, so each call deletes the file once it has been read.
    const std::string path = std::string(dir) + "panelsim_view_show_" + std::to_string(GetCurrentProcessId()) + ".png";
    args.insert(args.begin(), {"show", module});
    // The caller's args hold only the settings; command and module go in front of them and the
    // output file behind.
    args.insert(args.end(), {"-o", path});
    const CommandRun run = Panelsim(args);
    // A failed run does not stop here, as a function that returns a value cannot use ASSERT. The
    // missing file then reads as an empty string, which SamePicture reports as no PNG.
    EXPECT_EQ(run.code, 0) << run.err;
    // Text mode on Windows would turn CR LF pairs into LF and stop at a 0x1A byte, both of which
    // can occur in a PNG.
    std::ifstream in(path, std::ios::binary);
    std::string png{std::istreambuf_iterator<char>(in), {}};
    // Closed first because Windows does not delete a file that this stream still holds open.
    in.close();
    DeleteFileA(path.c_str());
    return png;
}

// A JSON member's text as it stands in /state.json, from `"name":` to the next comma at depth 0.
std::string Member(const std::string& json, const std::string& name, size_t from = 0) {
    // Takes the first match in the text at whatever depth, so a name used more than once, such as
    // "name", gives the one that stands earliest after `from`.
    const size_t at = json.find("\"" + name + "\":", from);
    // A missing member gives nothing at all, while a member holding an empty string gives its two
    // quotes, so the two can be told apart.
    if (at == std::string::npos) return "";
    // The 3 stands for the two quotes and the colon. In `"fault":null` the name has 5 letters, so
    // the value starts 8 characters after `at`, on the n.
    size_t i = at + name.size() + 3, depth = 0;
    const size_t start = i;
    for (bool quoted = false; i < json.size(); ++i) {
        const char c = json[i];
        if (quoted) {
            // Passes over the escaped character too, so that \" inside a string does not end it.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            // A closing bracket at depth 0 belongs to the object around the member, so the last
            // member of an object ends here. Stopping before the decrement also keeps the unsigned
            // depth from wrapping.
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) {
            // Commas inside strings or nested brackets never get here, so arrays and objects come
            // back whole.
            break;
        }
    }
    return json.substr(start, i - start);
}

// Frame requests in order on one viewer, each against `show` with everything in force by then.
struct FrameStep {
    // The query without its question mark; it names only what this step changes.
    std::string query;
    // All settings in force at this step, not just the new ones: each Show is a fresh run that
    // remembers nothing, while the viewer carries settings from one step to the next.
    std::vector<std::string> show;
};

// Order matters, since all steps go to one viewer. viewArgs is appended straight after the quoted
// path, so it must be empty or begin with a space.
void ExpectFramesMatchShow(const char* module, const std::string& viewArgs, const std::vector<FrameStep>& steps) {
    ViewProcess view(Quoted(module) + viewArgs);
    ASSERT_NE(view.port(), 0u) << view.firstLine() << view.stderrText();
    for (const FrameStep& step : steps) {
        const HttpAnswer answer = Get(view.port(), "/frame.png?" + step.query);
        // A refused request ends the run of steps, because later ones build on the settings this
        // one should have made. A picture that differs is only noted, and the steps go on.
        ASSERT_EQ(answer.status, 200) << step.query << ": " << answer.body;
        EXPECT_EQ(answer.header("content-type"), "image/png");
        EXPECT_TRUE(SamePicture(answer.body, Show(module, step.show))) << "frame of ?" << step.query << " differs from show";
    }
}

// Shows which settings last: after `152=30000&scale=3` the next step still expects 152 at 30000
// but no --scale, so a scale holds for its own request only. nan and -inf are values a gauge can
// be given, not errors.
TEST(ViewFrames, VerrackFramesAreWhatShowWrites) {
    // The nan step sets 128 and 136 back to 0 because its `show` names 152 alone. %2B is the plus
    // sign percent-encoded, so that step sets 152 to +6.5e4, that is 65000.
    ExpectFramesMatchShow(VERRACK_PATH, "",
                          {
                              {"152=45000", {"--set", "152=45000"}},
                              {"152=30000&scale=3", {"--set", "152=30000", "--scale", "3"}},
                              // Variables not named keep their values.
                              {"128=1&136=1", {"--set", "152=30000", "--set", "128=1", "--set", "136=1"}},
                              {"152=nan&128=0&136=0", {"--set", "152=nan"}},
                              {"152=-inf", {"--set", "152=-inf"}},
                              {"152=%2B6.5e4", {"--set", "152=+6.5e4"}},
                          });
}

TEST(ViewFrames, OstlinFailuresHoldUntilARequestNamesOthers) {
    const std::vector<std::string> lit{"--set", "331=1", "--set", "349=24000"};
    // Works on a copy of `lit`, so each step's list starts from the same two settings:
    // with({"--fail", "1"}) gives --set 331=1 --set 349=24000 --fail 1.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = lit;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Failure 1 comes from the command line and holds through two requests that do not name it.
    // `fail=none` clears it, the next request shows that it stays cleared, and `fail=1` brings it
    // back.
    ExpectFramesMatchShow(OSTLIN_PATH, " --set 331=1 --fail 1",
                          {
                              {"349=24000", with({"--fail", "1"})},
                              {"scale=2", with({"--fail", "1", "--scale", "2"})},
                              {"fail=none", lit},
                              {"349=24000", lit},
                              {"fail=1&scale=4", with({"--fail", "1", "--scale", "4"})},
                          });
}

TEST(ViewFrames, StartingValuesAreThoseOfTheCommandLine) {
    // The query is empty, so nothing but the command line can have set the values in this frame.
    ExpectFramesMatchShow(VERRACK_PATH, " --set 152=52000 --set 128=1", {{"", {"--set", "152=52000", "--set", "128=1"}}});
}

// State a page builds itself from, against what `trace` prints for the same settings.
TEST(ViewState, ReportsVariablesReadingsAndTheLatestCalls) {
    ViewProcess view(Quoted(VERRACK_PATH) + " --range 152=0:90000");
    ASSERT_NE(view.port(), 0u) << view.stderrText();
    // The state is read after this frame, so the readings and calls compared below are those of
    // 152 at 45000.
    ASSERT_EQ(Get(view.port(), "/frame.png?152=45000").status, 200);
    const HttpAnswer state = Get(view.port(), "/state.json");
    ASSERT_EQ(state.status, 200);
    EXPECT_EQ(state.header("content-type"), "application/json");
    const std::string& json = state.body;
    EXPECT_EQ(Member(json, "module"), "\"Verrack.gau\"");
    // Found as the gauge's name only because it stands before the variables in the JSON, whose
    // entries have a "name" member too.
    EXPECT_EQ(Member(json, "name"), "\"Brisvel Manifold Pressure Gauge\"");
    // Named and spanned as panelsim knows them (docs/variables.txt, built in), --range over that.
    EXPECT_EQ(Member(json, "variables"),
              "[{\"id\":152,\"value\":\"45000\",\"low\":\"0\",\"high\":\"90000\",\"name\":\"manifold pressure\",\"unit\":\"inHg/1000\",\"kind\":\"number\"},"
              "{\"id\":128,\"value\":\"0\",\"low\":\"-4000\",\"high\":\"4000\",\"name\":\"correction input\",\"unit\":\"\",\"kind\":\"number\"},"
              "{\"id\":136,\"value\":\"0\",\"low\":\"0\",\"high\":\"6000\",\"name\":\"correction gate\",\"unit\":\"\",\"kind\":\"number\"}]");
    EXPECT_EQ(Member(json, "failureCodes"), "[]");
    EXPECT_EQ(Member(json, "fault"), "null");

    // Each reading and call of the latest update, as `trace` prints them for its one update.
    const CommandRun trace = Panelsim({"trace", VERRACK_PATH, "--set", "152=45000"});
    ASSERT_EQ(trace.code, 0) << trace.err;
    std::istringstream lines(trace.out);
    std::string expectedTrace;
    for (std::string line; std::getline(lines, line);) {
        // Finding the prefix at position 0 keeps only lines that begin with it; whatever else
        // `trace` prints is passed over.
        if (line.rfind("update 0", 0) != 0) continue;
        // "update 0" is 8 characters long. The rest of the line is kept with its spacing, to be
        // put behind the viewer's own update number.
        const std::string rest = line.substr(8);
        if (rest.find("value of ") != std::string::npos) {
            // The value is the text after " = ", compared as printed and not as a number, so both
            // outputs must also format it alike.
            const std::string value = rest.substr(rest.find(" = ") + 3);
            EXPECT_NE(json.find("\"kind\":\"needle\",\"value\":\"" + value + "\""), std::string::npos)
                << "reading " << value << " missing from " << json;
        }
        // The viewer counts this frame's update as 1 where `trace` counts its only one as 0. Lines
        // are quoted without escaping, which holds as long as they contain no quote or backslash.
        expectedTrace += (expectedTrace.empty() ? "" : ",") + std::string("\"update 1") + rest + "\"";
    }
    // The whole list is compared, so an extra, missing or misplaced call fails even when each
    // reading was found above.
    EXPECT_EQ(Member(json, "trace"), "[" + expectedTrace + "]");
}

TEST(ViewState, CarriesTheScriptForThePageToPlay) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // Named by process id, so that two test programs running at once do not write the same script.
    const std::string script = std::string(dir) + "panelsim_view_script_" + std::to_string(GetCurrentProcessId()) + ".txt";
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the viewer opens it. Each line is an update number followed by the variables set at
    // it.
    std::ofstream(script) << "0 331=1 349=48000\n4 349=nan\n";
    ViewProcess view(Quoted(OSTLIN_PATH) + " --script \"" + script + "\"");
    ASSERT_NE(view.port(), 0u) << view.stderrText();
    const std::string json = Get(view.port(), "/state.json").body;
    // Only the updates the script names are listed, with no entries for 1 to 3 between them. The
    // viewer hands the script over without playing it: 349 still stands at 0 below, although
    // update 0 sets 48000.
    EXPECT_EQ(Member(json, "script"),
              "[{\"update\":0,\"values\":[{\"id\":331,\"value\":\"1\"},{\"id\":349,\"value\":\"48000\"}]},"
              "{\"update\":4,\"values\":[{\"id\":349,\"value\":\"nan\"}]}]");
    // Sliders take in the values the script sets: 349's, 0 to 30000 as built in, reaches 48000.
    EXPECT_NE(Member(json, "variables").find("{\"id\":349,\"value\":\"0\",\"low\":\"0\",\"high\":\"48000\","),
              std::string::npos) << json;
    DeleteFileA(script.c_str());
}

// A variables file beside the module goes over the notes built in, variable by variable; --range
// still wins, and --variables names another file to go over them instead.
TEST(ViewState, VariablesFileBesideTheModuleIsRead) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string dir = std::string(temp) + "panelsim_view_vars_" + std::to_string(GetCurrentProcessId());
    // The variables file is looked for beside the module, so the module is copied into a folder of
    // its own, where the file cannot affect tests that use VERRACK_PATH.
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string module = dir + "\\Verrack.gau";
    // FALSE lets the copy replace one left by an earlier run.
    ASSERT_TRUE(CopyFileA(VERRACK_PATH, module.c_str(), FALSE));
    // A line gives variable, kind, low, high, unit and name. A dash stands for no unit and is
    // reported as an empty string.
    std::ofstream(dir + "\\variables.txt") << "152 number 0 80000 inHg/1000 boost\n136 switch 0 3000 - gate\n";
    // Present from the start, so the first viewer also shows that a file of another name is not
    // picked up: 128 keeps its built-in name and span.
    std::ofstream(dir + "\\other.txt") << "128 number -5 5 - other input\n";
    {
        ViewProcess view(Quoted(module.c_str()) + " --range 136=0:9");
        ASSERT_NE(view.port(), 0u) << view.stderrText();
        // Three sources meet here. 152 comes wholly from the file and 128 from the built-in notes,
        // while 136 takes its name and kind from the file but its high of 9 from --range, over the
        // file's 3000.
        EXPECT_EQ(Member(Get(view.port(), "/state.json").body, "variables"),
                  "[{\"id\":152,\"value\":\"0\",\"low\":\"0\",\"high\":\"80000\",\"name\":\"boost\",\"unit\":\"inHg/1000\",\"kind\":\"number\"},"
                  "{\"id\":128,\"value\":\"0\",\"low\":\"-4000\",\"high\":\"4000\",\"name\":\"correction input\",\"unit\":\"\",\"kind\":\"number\"},"
                  "{\"id\":136,\"value\":\"0\",\"low\":\"0\",\"high\":\"9\",\"name\":\"gate\",\"unit\":\"\",\"kind\":\"switch\"}]");
    }
    {
        ViewProcess view(Quoted(module.c_str()) + " --variables \"" + dir + "\\other.txt\"");
        ASSERT_NE(view.port(), 0u) << view.stderrText();
        // The file beside the module still gives 136 a high of 3000, so the built-in 6000 expected
        // below proves that it was left out.
        const std::string variables = Member(Get(view.port(), "/state.json").body, "variables");
        EXPECT_NE(variables.find("{\"id\":128,\"value\":\"0\",\"low\":\"-5\",\"high\":\"5\",\"name\":\"other input\""), std::string::npos) << variables;
        EXPECT_NE(variables.find("{\"id\":136,\"value\":\"0\",\"low\":\"0\",\"high\":\"6000\",\"name\":\"correction gate\""),
                  std::string::npos) << "the file beside is not read when another is named: " << variables;
    }
    // A line that is not as it should be stops the viewer before it serves, naming the line.
    std::ofstream(dir + "\\variables.txt") << "152 number 0 90000 inHg/1000 manifold pressure\n136 lever 0 1 - gate\n";
    // Can run in this process because the bad line makes `view` return instead of serving.
    const CommandRun bad = Panelsim({"view", module});
    EXPECT_EQ(bad.code, 1);
    // Lines count from 1. The first line is good, so the 2 shows that the message points at the
    // bad line and not just at the file.
    EXPECT_NE(bad.err.find("variables.txt:2: kind 'lever' is neither number nor switch"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
    // RemoveDirectoryA removes only an empty folder, so the three files have to go first.
    for (const char* file : {"\\Verrack.gau", "\\variables.txt", "\\other.txt"}) DeleteFileA((dir + file).c_str());
    RemoveDirectoryA(dir.c_str());
}

// A variables file of the period, in Windows-1252: /state.json, /frame.json and the frame's
// record header are UTF-8 all the same, with the characters the file meant.
TEST(ViewState, EveryAnswerIsUtf8WhateverTheFilesCodePage) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string notes = std::string(temp) + "panelsim_view_1252_" + std::to_string(GetCurrentProcessId()) + ".txt";
    // Written in binary so that the bytes reach the file as they stand. A \x escape takes in every
    // hex digit after it; here each is followed by a character that is none, such as the r after
    // \xfc, and an edited text must keep to that.
    std::ofstream(notes, std::ios::binary) << "152 number 0 90000 \x84Hg/1000 Ladedruck \x80 f\xfcr Motor \x9d\n";
    ViewProcess view(Quoted(VERRACK_PATH) + " --variables \"" + notes + "\"");
    ASSERT_NE(view.port(), 0u) << view.stderrText();
    // Returns a value even when parsing failed, with the failure already recorded, so callers must
    // check its type before they look inside.
    const auto parsed = [](const std::string& text) {
        boost::json::error_code error;
        boost::json::value value = boost::json::parse(text, error);  // refuses text that is not UTF-8
        EXPECT_FALSE(error) << error.message() << ": " << text;
        return value;
    };
    const boost::json::value state = parsed(Get(view.port(), "/state.json").body);
    ASSERT_TRUE(state.is_object());
    // In Windows-1252 the byte 0x80 is the euro sign, three bytes in UTF-8, and 0xFC is u with
    // diaeresis, two bytes. 0x9D has no character there and comes through as the control code
    // U+009D.
    EXPECT_EQ(state.at("variables").at(0).at("name"), "Ladedruck \xe2\x82\xac f\xc3\xbcr Motor \xc2\x9d");
    EXPECT_EQ(state.at("variables").at(0).at("unit"), "\xe2\x80\x9eHg/1000");
    const HttpAnswer frame = Get(view.port(), "/frame.png?152=45000");
    ASSERT_EQ(frame.status, 200) << frame.body;
    // The header carries the record percent-encoded, so it is decoded before it is parsed.
    const boost::json::value record = parsed(DecodeQueryComponent(frame.header("x-frame-record")));
    // X-Update names the update this frame was drawn by, and /frame.json must give the same record
    // for it. Parsed values are compared here, not texts.
    EXPECT_EQ(parsed(Get(view.port(), "/frame.json?update=" + frame.header("x-update")).body), record);
    DeleteFileA(notes.c_str());
}

// Requests refused, each with a one-line reason; none changes the gauge's settings.
TEST(ViewRequests, RefusedWithTheirReasons) {
    ViewProcess view(Quoted(VERRACK_PATH));
    const unsigned port = view.port();
    ASSERT_NE(port, 0u) << view.stderrText();
    // Gives 152 a value that none of the refused requests uses, so that the check at the end can
    // tell whether one of them got through.
    ASSERT_EQ(Get(port, "/frame.png?152=45000").status, 200);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port);
    const struct {
        // Request line and headers joined by CR LF, with no line end after the last one. Some
        // cases bring a body or leave Host out, so the head is written in full each time.
        std::string head;
        int status;
        // A part of the answer's text that must be found in it, not the whole line.
        std::string reason;
    } cases[] = {
        {"GET /frame.png?152=abc HTTP/1.1\r\n" + host, 400, "variable 152: 'abc' is not a number"},
        {"GET /frame.png?152=1e999 HTTP/1.1\r\n" + host, 400, "is out of range"},
        {"GET /frame.png?152= HTTP/1.1\r\n" + host, 400, "is empty"},
        {"GET /frame.png?152 HTTP/1.1\r\n" + host, 400, "parameter '152' has no value"},
        {"GET /frame.png?152=1&152=2 HTTP/1.1\r\n" + host, 400, "variable 152 is given twice"},
        {"GET /frame.png?99999999999=1 HTTP/1.1\r\n" + host, 400, "not a variable number"},
        {"GET /frame.png?152=1&file=C:\\boot.ini HTTP/1.1\r\n" + host, 400, "unknown parameter 'file'"},
        {"GET /frame.png?scale=0 HTTP/1.1\r\n" + host, 400, "scale: '0' is not a whole number from 1 to 16"},
        {"GET /frame.png?scale=17 HTTP/1.1\r\n" + host, 400, "scale: '17' is not a whole number from 1 to 16"},
        {"GET /frame.png?scale=2&scale=2 HTTP/1.1\r\n" + host, 400, "scale is given twice"},
        {"GET /frame.png?fail=0 HTTP/1.1\r\n" + host, 400, "fail: '0' is not a whole number"},
        {"GET /frame.png?fail=none&fail=1 HTTP/1.1\r\n" + host, 400, "fail=none is given beside a failure code"},
        {"GET /frame.png?152=%4 HTTP/1.1\r\n" + host, 400, "not followed by two hex digits"},
        {"GET /state.json?x=1 HTTP/1.1\r\n" + host, 400, "state.json takes no parameters"},
        {"GET /nothing HTTP/1.1\r\n" + host, 404, "no such page: /nothing"},
        {"GET /..%2f..%2fwindows%2fwin.ini HTTP/1.1\r\n" + host, 404, "no such page"},
        {"GET /C:/windows/win.ini HTTP/1.1\r\n" + host, 404, "no such page"},
        {"GET /frame.png/ HTTP/1.1\r\n" + host, 404, "no such page"},
        {"POST /frame.png?152=1 HTTP/1.1\r\n" + host + "\r\nContent-Length: 0", 405, "answers GET and HEAD"},
        // The gauge reads what it reads; what a request holds is quoted, never cut short.
        {"GET /frame.png?999=12345 HTTP/1.1\r\n" + host, 400, "variable 999 is not read by Verrack.gau; it reads 152, 128 and 136"},
        {"GET /frame.png?152=%00x HTTP/1.1\r\n" + host, 400, "parameter '152=\\x00x' holds a control character"},
        {"GET /frame.png?152=1%0a2&128=3 HTTP/1.1\r\n" + host, 400, "'152=1\\x0a2' holds a control character"},
        // HTTP's own rules.
        {"GET /frame.png?152=12345 HTTP/1.1", 400, "an HTTP/1.1 request must name its Host"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\n" + host, 400, "Host is given twice"},
        {"PUT /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nContent-Length: 5\r\n\r\nhello", 405, "PUT is not served here"},
        {"DELETE /frame.png?152=12345 HTTP/1.1\r\n" + host, 405, "DELETE is not served here"},
        {"POST /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nExpect: 100-continue\r\nContent-Length: 70000", 405,
         "POST is not served here"},
        {"POST /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nContent-Length: 2000000", 405, "POST is not served here"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) +
             "\r\nOrigin: http://evil.example", 400, "Origin is given twice"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Site: cross-site",
         400, "Sec-Fetch-Site is given twice"},
        {"GARBAGE\x01 / HTTP/1.1\r\n" + host, 400, "bad request"},
        // Another site's page, through the user's browser: refused before anything is done.
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nSec-Fetch-Site: cross-site", 403, "another site's page"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nSec-Fetch-Site: same-site", 403, "another site's page"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nOrigin: http://evil.example", 403, "Origin: http://evil.example"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nOrigin: null", 403, "another site's page"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nOrigin: http://localhost:" + std::to_string(port), 403,
         "another site's page"},
        {"GET / HTTP/1.1\r\nHost: evil.example", 403, "Host 'evil.example' is not this viewer's address"},
        {"GET /frame.png?152=1 HTTP/1.1\r\nHost: 127.0.0.1.evil.example:" + std::to_string(port), 403, "is not this viewer's address"},
        {"GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(port + 1), 403, "is not this viewer's address"},
        {"GET /state.json HTTP/1.0", 403, "Host '' is not this viewer's address"},
        // A Host without a port names port 80, not this one.
        {"GET /state.json HTTP/1.1\r\nHost: localhost", 403, "Host 'localhost' is not this viewer's address"},
        {"GET /state.json HTTP/1.1\r\nHost: 127.0.0.1", 403, "is not this viewer's address"},
        {"GET /frame.png?152=12345 HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost", 403, "is not this viewer's address"},
    };
    for (const auto& c : cases) {
        const HttpAnswer answer = SendRequest(port, c.head);
        EXPECT_EQ(answer.status, c.status) << c.head;
        // HTTP requires a 405 answer to list the allowed methods in its Allow header.
        if (c.status == 405) EXPECT_EQ(answer.header("allow"), "GET, HEAD") << c.head;
        EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.head << " -> " << answer.body;
        // The first line feed must be the last character. An empty body would pass, as npos equals
        // 0 - 1 in size_t, but it has already failed the search for the reason.
        EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << "not one line: " << answer.body;
    }
    // A body the server does not read, however large, is answered and dropped.
    const HttpAnswer posted = SendRequest(port, "POST /frame.png?152=12345 HTTP/1.1\r\n" + host + "\r\nContent-Length: 300000",
                                          std::string(300000, 'x'));
    EXPECT_EQ(posted.status, 405);
    // Asked once after all the cases, so it covers every one of them and the large POST as well.
    EXPECT_NE(Member(Get(port, "/state.json").body, "variables").find("{\"id\":152,\"value\":\"45000\""),
              std::string::npos)
        << "a refused request changed a setting";
}

TEST(ViewRequests, LocalhostAndThePageAreServed) {
    ViewProcess view(Quoted(VERRACK_PATH));
    const unsigned port = view.port();
    ASSERT_NE(port, 0u) << view.stderrText();
    // Host names do not depend on case, so the upper-case spelling has to be taken too.
    for (const std::string host : {"localhost", "LOCALHOST", "127.0.0.1"}) {
        const HttpAnswer page = SendRequest(port, "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port));
        EXPECT_EQ(page.status, 200) << host;
        EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
        EXPECT_NE(page.body.find("<img id=\"frame\""), std::string::npos);
        EXPECT_EQ(page.body.find("http://"), std::string::npos) << "the page names an outside address";
        EXPECT_EQ(page.body.find("https://"), std::string::npos) << "the page names an outside address";
    }
    // The page's own requests, as a browser sends them.
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    // Browsers send `none` when the user opens an address directly, with no page behind the
    // request, so it is served like `same-origin`. The last header asks for an interim answer
    // before a body, although this GET has none.
    for (const std::string& headers : {std::string("Sec-Fetch-Site: same-origin"), std::string("Sec-Fetch-Site: none"), "Origin: " + origin,
                                       std::string("Expect: 100-continue")}) {
        const HttpAnswer frame = SendRequest(port, "GET /frame.png?152=2 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                       std::to_string(port) + "\r\n" + headers);
        EXPECT_EQ(frame.status, 200) << headers << ": " << frame.body;
    }

    // HEAD tells GET's headers and changes nothing: no update runs, no value is set.
    const std::string before = Get(port, "/state.json").body;
    // 152 stands at 2 after the requests above. The 1 named here would show up in the variables if
    // HEAD set anything.
    const HttpAnswer head = SendRequest(port, "HEAD /frame.png?152=1 HTTP/1.1\r\nHost: localhost:" + std::to_string(port));
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-type"), "image/png");
    EXPECT_TRUE(head.body.empty());
    // HEAD is held to the same checks as GET: a bad value is refused, not passed over because no
    // frame will be sent.
    EXPECT_EQ(SendRequest(port, "HEAD /frame.png?152=x HTTP/1.1\r\nHost: localhost:" + std::to_string(port)).status, 400);
    const HttpAnswer headState = SendRequest(port, "HEAD /state.json HTTP/1.1\r\nHost: localhost:" + std::to_string(port));
    // The length must be that of the body GET sent earlier, although HEAD sends none. The two can
    // match only while the state's text keeps its length in between.
    EXPECT_EQ(headState.header("content-length"), std::to_string(before.size()));
    EXPECT_TRUE(headState.body.empty());
    const std::string after = Get(port, "/state.json").body;
    // Only these two members are compared, the update count and the variables, which are what a
    // frame request would change.
    EXPECT_EQ(Member(after, "updates"), Member(before, "updates"));
    EXPECT_EQ(Member(after, "variables"), Member(before, "variables"));
}

// Listening on every interface: said on stderr, a URL that opens, any IP address in Host.
TEST(ViewRequests, EveryInterfaceIsWarnedOfAndServed) {
    ViewProcess view(Quoted(VERRACK_PATH) + " --host 0.0.0.0");
    const unsigned port = view.port();
    ASSERT_NE(port, 0u) << view.firstLine() << view.stderrText();
    EXPECT_EQ(view.firstLine(), "panelsim: viewing Verrack.gau at http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_NE(view.stderrText().find("--host 0.0.0.0 serves every network this machine is on"), std::string::npos)
        << view.stderrText();
    const struct {
        std::string host;
        int status;
    } cases[] = {{"127.0.0.1", 200}, {"localhost", 200}, {"192.168.1.20", 200}, {"0.0.0.0", 200},
                 {"evil.example", 403}, {"1.2.3.4.evil.example", 403}};
    for (const auto& c : cases)
        EXPECT_EQ(SendRequest(port, "GET /state.json HTTP/1.1\r\nHost: " + c.host + ":" + std::to_string(port)).status,
                  c.status)
            << c.host;
}

// A wrong command line exits 2, work that cannot be done 1, each before serving and naming why.
TEST(ViewCommandLine, ErrorsNameTheirCause) {
    const struct {
        // What follows `view` on the command line; the loop puts the command itself in front.
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{}, 2, "panelsim view: no module or panel.cfg given"},
        {{VERRACK_PATH, "--range", "152=0"}, 2, "'152=0' is not VAR=LOW:HIGH"},
        {{VERRACK_PATH, "--range", "152=5:1"}, 2, "LOW and HIGH must be numbers with LOW below HIGH"},
        {{VERRACK_PATH, "--range", "152=0:inf"}, 2, "LOW and HIGH must be numbers with LOW below HIGH"},
        {{VERRACK_PATH, "--range", "152=x:1"}, 2, "--range 152=x:1: 'x' is not a number"},
        {{VERRACK_PATH, "--range", "152=0:1", "--range", "152=0:2"}, 2, "--range for variable 152 given twice"},
        {{VERRACK_PATH, "--range", "349=0:1"}, 2, "Verrack.gau reads no variable 349"},
        {{VERRACK_PATH, "--set", "152=45k"}, 2, "--set 152=45k: '45k' is not a number"},
        {{VERRACK_PATH, "--port", "65536"}, 2, "--port: '65536' is not a whole number from 0 to 65535"},
        {{VERRACK_PATH, "--host", "example.com"}, 2, "--host example.com is not an IP address"},
        {{VERRACK_PATH, "--host", "10.255.255.1"}, 1, "10.255.255.1 port 0: that address is not this machine's"},
        {{VERRACK_PATH, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"no_such_module.gau"}, 1, "no_such_module.gau"},
        {{VERRACK_PATH, "--script", "no_such_script.txt"}, 1, "no_such_script.txt: No such file or directory"},
        {{VERRACK_PATH, "--variables", "no_such_variables.txt"}, 1, "no_such_variables.txt: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"view"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandRun run = Panelsim(args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The address is announced on stdout, so empty output shows that the command gave up
        // before that point.
        EXPECT_EQ(run.out, "") << "announced a viewer that does not serve";
    }
}

TEST(ViewFirstLine, NamesTheModuleAndTheAddress) {
    ViewProcess view(Quoted(OSTLIN_PATH) + " --host localhost");
    ASSERT_NE(view.port(), 0u) << view.firstLine() << view.stderrText();
    // The host appears as it was given, localhost and not the address it stands for.
    EXPECT_EQ(view.firstLine(), "panelsim: viewing Ostlin.gau at http://localhost:" + std::to_string(view.port()) + "/");
    EXPECT_EQ(Get(view.port(), "/state.json").status, 200) << "the port did not take connections once announced";
}

TEST(ViewFirstLine, APortInUseIsAnErrorNamingIt) {
    SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    // The port stays 0 from the initializer, which lets the system choose a free one for the bind.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    int length = sizeof address;
    // Reads back the port the system chose, in network byte order, hence the ntohs below.
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    ViewProcess view(Quoted(VERRACK_PATH) + " --port " + port);
    // The viewer must end by itself within 30 seconds, with the code for work that cannot be done
    // rather than that for a wrong command line.
    EXPECT_EQ(view.wait(30000), 1u);
    EXPECT_EQ(view.firstLine(), "");
    EXPECT_NE(view.stderrText().find("port " + port + ": the port is in use"), std::string::npos) << view.stderrText();
    // Held until the viewer has ended, since closing it earlier could free the port in time for
    // the viewer to take it.
    closesocket(holder);
}

// A fault of the module's code while drawing: 500 with the message show prints; the viewer then
// draws the next frame that asks for no fault.
void ExpectFaultAnswered(const std::string& trigger) {
    // `trigger` is the value given to variable 1, which picks the kind of fault; 0 draws without
    // one.
    const std::string module = FAULT_ON_DRAW_PATH;
    // `show` is run on the same setting only for its message. What it prints on stderr is the text
    // the viewer has to answer with.
    const CommandRun show = Panelsim({"show", module, "--set", "1=" + trigger, "-o", "unwritten.png"});
    ViewProcess view(Quoted(FAULT_ON_DRAW_PATH));
    ASSERT_NE(view.port(), 0u) << view.stderrText();

    const HttpAnswer fault = Get(view.port(), "/frame.png?1=" + trigger);
    EXPECT_EQ(fault.status, 500);
    // Equal to the last character, the closing line feed included.
    EXPECT_EQ(fault.body, show.err);
    // In the JSON the message stands without its line feed, so one character is cut off the end.
    // It is quoted as it is, which needs a message with nothing in it to escape.
    EXPECT_EQ(Member(Get(view.port(), "/state.json").body, "fault"),
              "\"" + show.err.substr(0, show.err.size() - 1) + "\"");

    const HttpAnswer next = Get(view.port(), "/frame.png?1=0");
    EXPECT_EQ(next.status, 200) << next.body;
    // The same viewer must draw a correct picture afterwards, so an answer of 200 alone would not
    // do.
    EXPECT_TRUE(SamePicture(next.body, Show(FAULT_ON_DRAW_PATH, {"--set", "1=0"})));
    // The fault belongs to the latest update and not to the viewer's whole run, so a good frame
    // clears it.
    EXPECT_EQ(Member(Get(view.port(), "/state.json").body, "fault"), "null");
    // A wait of 0 only asks: STILL_ACTIVE means that the viewer process itself has not ended,
    // whatever became of its worker.
    EXPECT_EQ(view.wait(0), STILL_ACTIVE);
}

TEST(ViewFault, APanelReportedFaultIsAnswered500) {
    // Fixes the wording first. ExpectFaultAnswered only compares the viewer with `show`, and would
    // pass if both gave the same wrong message.
    const CommandRun show = Panelsim({"show", FAULT_ON_DRAW_PATH, "--set", "1=2", "-o", "unwritten.png"});
    ASSERT_EQ(show.code, 1);
    ASSERT_NE(show.err.find("FaultOnDraw.gau: onDraw: PrepareVariable was given a variable record outside the module"),
              std::string::npos) << show.err;
    ExpectFaultAnswered("2");

    // Started on a faulting setting, the viewer serves all the same and tells the fault.
    ViewProcess view(Quoted(FAULT_ON_DRAW_PATH) + " --set 1=2");
    ASSERT_NE(view.port(), 0u) << view.stderrText();
    // No frame has been asked for yet, so this fault comes from the starting settings alone.
    EXPECT_EQ(Member(Get(view.port(), "/state.json").body, "fault"),
              "\"" + show.err.substr(0, show.err.size() - 1) + "\"");
    EXPECT_EQ(Get(view.port(), "/frame.png?1=0").status, 200);
}

// The module's code reading an unmapped page ends the process it runs in; the viewer answers
// 500 and serves on through a new worker process.
TEST(ViewFault, AModuleThatEndsItsProcessIsAnswered500) {
    // The same demands hold when the faulting code takes its process down: `show` has a message
    // for it, the viewer answers with that text, and the next frame is drawn.
    ExpectFaultAnswered("1");
}

// The worker process killed from outside between frames: the next frame is drawn by a new one,
// and stderr says so once.
TEST(ViewFault, AWorkerEndedFromOutsideIsReplaced) {
    ViewProcess view(Quoted(VERRACK_PATH));
    ASSERT_NE(view.port(), 0u) << view.stderrText();
    // Makes sure that a worker is up and has drawn a frame before it is looked for.
    ASSERT_EQ(Get(view.port(), "/frame.png?152=1000").status, 200);
    int ended = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // The first member is dwSize. Process32First fails unless it holds the size of the structure.
    PROCESSENTRY32 entry{sizeof entry};
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == view.id())
            if (const HANDLE worker = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
                // Counts only processes that were really ended, so a failed call cannot pass for a
                // lost worker.
                ended += TerminateProcess(worker, 9) ? 1 : 0;
                // TerminateProcess returns before the process is gone. Waiting on the handle,
                // which needs the SYNCHRONIZE right asked for above, makes sure that the next
                // frame finds no worker left.
                WaitForSingleObject(worker, 10000);
                CloseHandle(worker);
            }
    CloseHandle(snapshot);
    // With none ended the rest would pass without testing anything, and more than one would mean
    // that the viewer had other children.
    ASSERT_EQ(ended, 1) << "the viewer's worker process was not found";

    const HttpAnswer next = Get(view.port(), "/frame.png?152=45000");
    EXPECT_EQ(next.status, 200) << next.body;
    // 45000 was never sent to the ended worker, so the new one must have been given the request's
    // own setting.
    EXPECT_TRUE(SamePicture(next.body, Show(VERRACK_PATH, {"--set", "152=45000"})));
    const std::string err = view.stderrText();
    const std::string line = "panelsim view: the worker process running Verrack.gau had ended (not through the module's code); a new one serves on\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // The first and last places found are the same, so the line stands there exactly once.
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
}

// No client stops the viewer or ties it up: connections reset at once, more connections than it
// serves at once, idle ones, and one that sends its header a byte at a time.
TEST(ViewServer, NoClientStopsItOrTiesItUp) {
    ViewProcess view(Quoted(VERRACK_PATH));
    const unsigned port = view.port();
    ASSERT_NE(port, 0u) << view.stderrText();
    for (int i = 0; i < 20; ++i) {
        const SOCKET s = Connect(port);
        // Linger switched on with a time of 0 makes closesocket reset the connection instead of
        // closing it in the usual orderly way.
        const linger reset{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
        closesocket(s);
    }
    ASSERT_EQ(Get(port, "/state.json").status, 200) << "a reset connection stopped the viewer";

    // 100 connections that say nothing: past the cap of those served at once, the ones waiting
    // longest make room at once, well before any would be timed out.
    std::vector<SOCKET> idle;
    for (int i = 0; i < 100; ++i) idle.push_back(Connect(port));
    // Asked while all hundred are still held by the test, so the server has to find room for one
    // more.
    EXPECT_EQ(Get(port, "/state.json").status, 200);
    int closedEarly = 0;
    // 36 closed out of 100 leaves at most 64 kept. The count is taken up to 30 times with 100 ms
    // between, about 3 seconds in all, because the closing may not show at once.
    for (int tries = 0; tries < 30 && closedEarly < 36; ++tries) {
        // Starts again from 0 in each round, because a connection found closed earlier is found
        // closed again.
        closedEarly = 0;
        for (SOCKET s : idle) closedEarly += ClosedByServer(s, 0) ? 1 : 0;
        Sleep(100);
    }
    EXPECT_GE(closedEarly, 36) << "connections past the cap were all kept";

    // A header sent a byte every 200 ms never completes before the server gives up on it.
    const SOCKET slow = Connect(port);
    // With a five-digit port this comes to 156 bytes, about 31 seconds at one byte every 200 ms.
    // The server has to give up sooner than that, although the client is never idle for long.
    const std::string request = "GET /state.json HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                                std::string(100, 'X') + ": y\r\n\r\n";
    bool slowClosed = false;
    for (size_t i = 0; i < request.size() && !slowClosed; ++i) {
        send(slow, &request[i], 1, 0);
        // Also sets the pace: up to 200 ms are spent waiting for the server to close before the
        // next byte goes out.
        slowClosed = ClosedByServer(slow, 200);
    }
    EXPECT_TRUE(slowClosed) << "a header sent a byte at a time was waited for to its end";
    // Those closed to make room are found closed again. The others have sent nothing at all, and
    // the server must end each of them by itself within the wait.
    for (SOCKET s : idle) {
        EXPECT_TRUE(ClosedByServer(s, 15000)) << "an idle connection was kept open";
        closesocket(s);
    }
    closesocket(slow);
    EXPECT_EQ(Get(port, "/state.json").status, 200);
    EXPECT_EQ(view.wait(0), STILL_ACTIVE);
}

// Requests from many connections at once: each frame is drawn from its own request's settings,
// and the element values and calls under its X-Update are that frame's.
TEST(ViewRequests, ParallelRequestsAreEachDrawnFromTheirOwnSettings) {
    const std::vector<std::string> values{"10000", "30000", "45000", "60000"};
    std::vector<RgbImage> expected;
    std::vector<std::string> readings;
    // Pictures and readings are worked out before the viewer starts, one value at a time, so
    // nothing done in parallel can affect what is expected.
    for (const std::string& value : values) {
        expected.push_back(PngPixels(Show(VERRACK_PATH, {"--set", "152=" + value})));
        const CommandRun trace = Panelsim({"trace", VERRACK_PATH, "--set", "152=" + value});
        // Looks for " = " only after the first "value of", so an equals sign earlier in the output
        // is not taken. The value runs from there to the end of its line.
        const size_t at = trace.out.find(" = ", trace.out.find("value of"));
        readings.push_back("\"value\":\"" + trace.out.substr(at + 3, trace.out.find('\n', at) - at - 3) + "\"");
    }
    ViewProcess view(Quoted(VERRACK_PATH));
    ASSERT_NE(view.port(), 0u) << view.stderrText();

    constexpr int Threads = 8, Rounds = 6;
    // One counter for each thread, so no two threads write to the same element and no lock is
    // needed.
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    // Each thread gets its own copy of t, since the loop changes t while the threads are already
    // running; the rest is shared by reference.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r) {
                // Shifts the values by thread: thread 0 asks for 0, 1, 2, 3, 0, 1 and thread 1 for
                // 1, 2, 3, 0, 1, 2. Neighbouring threads thus ask for different settings in the
                // same round.
                const size_t k = static_cast<size_t>(t + r) % values.size();
                const HttpAnswer answer = Get(view.port(), "/frame.png?152=" + values[k]);
                // A frame drawn from another thread's setting is a good PNG with status 200, so
                // only its pixels give the mix-up away.
                if (answer.status != 200 || PngPixels(answer.body).pixels != expected[k].pixels) ++wrong[t];
                // Other threads may have had frames drawn since, so the record is asked for by
                // this frame's own update number and not as the latest.
                const std::string record = Get(view.port(), "/frame.json?update=" + answer.header("x-update")).body;
                if (Member(record, "elements").find(readings[k]) == std::string::npos) ++wrong[t];
                // The record comes with the frame too.
                if (DecodeQueryComponent(answer.header("x-frame-record")) != record) ++wrong[t];
            }
        });
    // All threads are joined before the counts are read. Each round can add up to three, one each
    // for the picture, the reading and the header's record.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
