// panelsim view PANEL.CFG over HTTP: each frame byte for byte what `panelsim panel` writes, the
// layers the page composes the window from (composed, what `panelsim panel` draws; sent again
// only when what they show changed), the state the page builds itself from, saves that rewrite
// only the moved lines and refuse what would lose an edit or come from another site, and files
// changed behind the viewer's back.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <boost/json.hpp>

#include "code_running.h"
#include "panel_fixture.h"
#include "pictures/rgb_image.h"
#include "panelsim/panelsim.h"
#include "png_pixels.h"
#include "view_process.h"

using namespace panel::pictures;
using namespace panel::panelsim;

namespace {

using panel_fixture::SolidBmp;
using panel_fixture::TempTree;

// Two windows: the first in size_mm units of two to a pixel, the second in pixels. gauge03's
// file is nowhere, so it is a box; Spare.gau is a copy of Verrack, to be replaced.
const std::string Cfg =
    "[Window Titles]\r\n"
    "Window00=Main\r\n"
    "\r\n"
    "[Window00]\r\n"
    "file=panel.bmp\r\n"
    "size_mm=800\r\n"
    "gauge00=Verrack, 20, 40, 300 // left engine\r\n"
    "gauge01=Ostlin,500,60\r\n"
    "gauge02=Spare, 620, 300, 160\r\n"
    "gauge03=Nowhere, 10, 400\r\n"
    "\r\n"
    "[Window01]\r\n"
    "file=side.bmp\r\n"
    "gauge00=Ostlin, 5, 5\r\n";

// Lays out a small simulator folder afresh for each test, with the gauges in Gauges and the panel
// under Aircraft. The viewer is not started here, because tests differ in their command line and
// some need none; until one starts, port is 0 and view is null.
class LivePanel : public testing::Test {
protected:
    // Has to stay the first member: members are initialised in order of declaration and the paths
    // below are all made through it. It is also destroyed last, after view.
    TempTree tree;
    std::string verrack = tree.copy(VERRACK_PATH, "Gauges/Verrack.gau");
    std::string ostlin = tree.copy(OSTLIN_PATH, "Gauges/Ostlin.gau");
    std::string spare = tree.copy(VERRACK_PATH, "Gauges/Spare.gau");
    // 400 pixels wide against size_mm=800 in the file, which is where the two units to a pixel
    // come from.
    std::string bitmap = tree.write("Aircraft/Test/Panel/panel.bmp", SolidBmp(400, 300, {40, 60, 50}, 8));
    std::string side = tree.write("Aircraft/Test/Panel/side.bmp", SolidBmp(120, 90, {90, 90, 90}, 8));
    std::string cfg = tree.write("Aircraft/Test/Panel/panel.cfg", Cfg);

    std::unique_ptr<ViewProcess> view;
    unsigned port = 0;

    // The extra options are pasted straight after the closing quote of the path, so they must
    // begin with a space. ASSERT_NE can only stand in a function that returns void.
    void Start(const std::string& more = "") {
        view = std::make_unique<ViewProcess>("\"" + cfg + "\"" + more);
        port = view->port();
        ASSERT_NE(port, 0u) << view->firstLine() << view->stderrText();
    }

    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }

    // What `panelsim panel panel.cfg ARGS... -o FILE` writes, read back.
    std::string Panel(std::vector<std::string> args) {
        const std::string out = tree.path("panel.png");
        // The command and the file go in front and the output behind, so callers pass options
        // only: {"--scale", "2"} becomes panel CFG --scale 2 -o FILE.
        args.insert(args.begin(), {"panel", cfg});
        args.insert(args.end(), {"-o", out});
        std::ostringstream ignoredOut, err;
        RunPanelsim(args, ignoredOut, err);
        std::ifstream in(out, std::ios::binary);
        std::string png{std::istreambuf_iterator<char>(in), {}};
        // Closed before the removal below, since Windows will not delete a file that a plain
        // stream still holds open.
        in.close();
        EXPECT_FALSE(png.empty()) << err.str();
        // The same name serves each run. Were the file left, a later run that wrote nothing would
        // hand back this old picture instead of failing as empty.
        std::filesystem::remove(out);
        return png;
    }

    // The headers are whole lines joined by CRLF, with none at the end, because one is added
    // before Content-Length. An empty string would leave a blank line there and end the headers
    // early.
    HttpAnswer Save(const std::string& body, const std::string& headers) {
        return SendRequest(port,
                           "POST /save HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
                               "\r\nContent-Length: " + std::to_string(body.size()),
                           body);
    }
    // Sends the two headers a save needs: the viewer's own origin, port included, and the JSON
    // content type.
    HttpAnswer SaveFromPage(const std::string& body) {
        return Save(body, "Origin: " + Origin() + "\r\nContent-Type: application/json");
    }

    // Read in binary, so that comparisons also cover the CRLF line ends, which a save must keep.
    std::string Disk() const {
        std::ifstream in(cfg, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next request goes out.
    void Rewrite(const std::string& bytes) const { std::ofstream(cfg, std::ios::binary) << bytes; }
};

// Replaces the first occurrence only, so the text sought must be long enough to pick out its line.
// A missing text fails the test, which keeps a stale expectation from passing as unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// In order on one viewer: variables not named keep their values, failures hold until named.
TEST_F(LivePanel, FramesAreWhatPanelWrites) {
    Start(" --set 331=1");
    const struct {
        std::string query;
        std::vector<std::string> panel;
    } steps[] = {
        {"", {"--set", "331=1"}},
        {"152=45000&349=24000", {"--set", "331=1", "--set", "152=45000", "--set", "349=24000"}},
        {"fail=1&scale=2", {"--set", "331=1", "--set", "152=45000", "--set", "349=24000", "--fail", "1", "--scale", "2"}},
        {"window=1&fail=none", {"--window", "1", "--set", "331=1", "--set", "349=24000"}},
        {"window=Main&152=nan", {"--set", "331=1", "--set", "152=nan", "--set", "349=24000"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.query);
        const HttpAnswer answer = Get(port, "/frame.png?" + step.query);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.header("content-type"), "image/png");
        EXPECT_TRUE(SamePicture(answer.body, Panel(step.panel))) << "differs from panelsim panel";
    }
}

TEST_F(LivePanel, StateGivesLinesInTheFilesUnitsAndRectanglesInPixels) {
    Start();
    const std::string state = Get(port, "/state.json").body;
    for (const char* part : {
             R"("window":{"number":0,"section":"Window00","title":"Main")",
             R"("width":400,"height":300,"unitsPerPixel":2})",
             R"("key":"gauge00","line":7,"file":"Verrack","gauge":"Brisvel Manifold Pressure Gauge")",
             R"("x":20,"y":40,"w":300,"h":null,"rect":{"x":10,"y":20,"width":150,"height":150})",
             R"("text":"gauge00=Verrack, 20, 40, 300 // left engine")",
             R"("movedTemplate":"gauge00=Verrack, \u0001x, \u0001y, 300 // left engine")",
             R"("sizedTemplate":"gauge01=Ostlin,\u0001x,\u0001y,\u0001w,\u0001h")",
             R"("high":"90000","gauges":["gauge00","gauge02"]})",
             R"("high":"30000","gauges":["gauge01"]})",
             R"("failureCodes":[1],"failures":[])",
             R"({"line":10,"key":"gauge03","text":"no Nowhere.gau in)",
             R"("windows":[{"number":0,"section":"Window00","title":"Main","ident":"","opens":true},{"number":1,)",
         })
        EXPECT_TRUE(Has(state, part)) << part << "\nnot in " << state;
    // The other window, and the window as it will be once a move is saved.
    EXPECT_TRUE(Has(Get(port, "/state.json?window=1").body, R"("rect":{"x":5,"y":5,"width":57,"height":114})"));
    const std::string moved = Get(port, "/state.json?gauge00=100,40,200,200").body;
    EXPECT_TRUE(Has(moved, R"("x":20,"y":40,"w":300,"h":null,"rect":{"x":50,"y":20,"width":100,"height":100})")) << moved;
}

// A finding that quotes a gauge's line quotes it with the moves: copied, it keeps them.
TEST_F(LivePanel, FindingsQuoteTheLinesAsTheyWillBeSaved) {
    Rewrite(Replaced(Cfg, "gauge01=Ostlin,500,60", "gauge01=Ostlin!Brisvel AoA,500,60"));
    Start();
    const struct {
        std::string moves;
        const char* quoted;
    } cases[] = {
        {"", "names the file alone: gauge01=Ostlin, 500, 60\""},
        {"&gauge01=510,66", "names the file alone: gauge01=Ostlin, 510, 66\""},
        {"&gauge01=510,66,30,70", "names the file alone: gauge01=Ostlin, 510, 66, 30, 70\""},
        {"&gauge00=30,40", "names the file alone: gauge01=Ostlin, 500, 60\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        const std::string state = Get(port, "/state.json?window=0" + c.moves).body;
        EXPECT_TRUE(Has(state, c.quoted)) << state;
        EXPECT_EQ(state.find("FILE!GAUGE NAME"), state.rfind("FILE!GAUGE NAME")) << "said more than once: " << state;
    }
}

TEST_F(LivePanel, RequestsItCannotServeAreRefusedWithTheirReasons) {
    Start();
    const struct {
        std::string target;
        int status;
        const char* reason;
    } cases[] = {
        {"/frame.png?window=7", 400, "7: panel.cfg has no such window; it has Window00, Window01"},
        {"/frame.png?999=1", 400, "variable 999 is read by no gauge of Window00; they read 60, 128, 136, 152, 331, 349"},
        {"/frame.png?window=1&152=1", 400, "read by no gauge of Window01"},
        {"/frame.png?gauge00=1", 400, "want X,Y or X,Y,W,H"},
        {"/frame.png?gauge00=1,2,0,5", 400, "W 0 is no size"},
        {"/state.json?scale=0", 400, "scale"},
        {"/layers?scale=2", 400, "layers are drawn at scale 1"},
        {"/?outlines=2", 400, "outlines=2: want 0 or 1"},
        {"/?zoom=2", 400, "the page takes window=N and outlines=0 only"},
        {"/save", 405, "answers POST"},
        {"/nothing", 404, "no such page"},
        // What a request brings into a reason is shown, never taken for a line end or an end.
        {"/frame.png?window=a%0d%0ab", 400, "a\\x0d\\x0ab: panel.cfg has no such window"},
        {"/frame.png?window=a%00b", 400, "a\\x00b: panel.cfg has no such window"},
        {"/state.json?window=%1b[2J", 400, "\\x1b[2J: panel.cfg has no such window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer = Get(port, c.target);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_TRUE(Has(answer.body, c.reason)) << answer.body;
        const std::string line = answer.body.substr(0, answer.body.find_last_not_of('\n') + 1);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "not one line: " << answer.body;
    }
    EXPECT_EQ(Get(port, "/save").header("allow"), "POST");
    // The single-gauge viewer's guard stands before the live panel too.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(SendRequest(port, "GET /frame.png?152=1 HTTP/1.1\r\n" + host + "\r\nSec-Fetch-Site: cross-site").status, 403);
    EXPECT_EQ(SendRequest(port, "GET /state.json HTTP/1.1\r\nHost: example.com:" + std::to_string(port)).status, 403);
}

// readText is the line as the page read it, by which a save can tell whether that line has changed
// since. The y of 40.4 is written as 40, and with no w or h given the line keeps its width of 300.
const std::string MoveLeft =
    R"({"window":0,"moves":[{"key":"gauge00","readText":"gauge00=Verrack, 20, 40, 300 // left engine","x":101,"y":40.4}]})";

TEST_F(LivePanel, ASaveRewritesTheMovedLinesNumbersAndDrawsWhatThePageShowed) {
    Start();
    const std::string asShown = Get(port, "/frame.png?gauge00=101,40&gauge01=500,60,30,70").body;
    const HttpAnswer saved = SaveFromPage(
        R"({"window":0,"moves":[{"key":"gauge00","readText":"gauge00=Verrack, 20, 40, 300 // left engine","x":101,"y":40.4},)"
        R"({"key":"GAUGE01","readText":"gauge01=Ostlin,500,60","x":500,"y":60,"w":29.5,"h":70}]})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_TRUE(Has(saved.body, R"("lines":["gauge00","GAUGE01"])")) << saved.body;
    const std::string expected = Replaced(Replaced(Cfg, "gauge00=Verrack, 20, 40, 300 //", "gauge00=Verrack, 101, 40, 300 //"),
                                          "gauge01=Ostlin,500,60\r", "gauge01=Ostlin,500,60,30,70\r");
    EXPECT_EQ(Disk(), expected);
    EXPECT_TRUE(Get(port, "/frame.png").body == asShown) << "the saved panel is not the one shown before saving";
    EXPECT_TRUE(SamePicture(asShown, Panel({}))) << "differs from panelsim panel of the saved file";

    // The first save kept the file as it was; the next leaves that backup alone.
    std::ifstream backup(cfg + ".bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), Cfg);
    backup.close();
    ASSERT_EQ(SaveFromPage(R"({"window":1,"moves":[{"key":"gauge00","readText":"gauge00=Ostlin, 5, 5","x":6,"y":7}]})").status, 200);
    EXPECT_EQ(Disk(), Replaced(expected, "gauge00=Ostlin, 5, 5", "gauge00=Ostlin, 6, 7"));
    std::ifstream again(cfg + ".bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), Cfg);
}

TEST_F(LivePanel, ASaveKeepsEveryEditMadeElsewhere) {
    Start();
    // Makes the viewer read the file before it is edited, so the save below has to cope with a
    // copy that has gone stale.
    ASSERT_EQ(Get(port, "/state.json").status, 200);
    // Edited elsewhere: a comment added above, and another gauge moved.
    const std::string edited = Replaced(Replaced(Cfg, "[Window00]\r\n", "[Window00]\r\n; edited elsewhere\r\n"),
                                        "gauge02=Spare, 620, 300, 160", "gauge02=Spare, 600, 300, 160");
    Rewrite(edited);
    ASSERT_EQ(SaveFromPage(MoveLeft).status, 200);
    EXPECT_EQ(Disk(), Replaced(edited, "gauge00=Verrack, 20, 40, 300", "gauge00=Verrack, 101, 40, 300"));

    // The same line changed on both sides: refused, naming it, and the file left alone.
    const std::string both = Replaced(Disk(), "gauge00=Verrack, 101, 40, 300", "gauge00=Verrack, 101, 44, 300");
    Rewrite(both);
    // MoveLeft still carries 20, 40 as the text it read, while the file now says 101, 44. The 409
    // marks a conflict, and the line number in the message counts the added comment.
    const HttpAnswer refused = SaveFromPage(MoveLeft);
    EXPECT_EQ(refused.status, 409);
    EXPECT_TRUE(Has(refused.body, "line 8: gauge00 was changed in the file since the page read it")) << refused.body;
    EXPECT_EQ(Disk(), both);

    // A file that cannot be written is an error, and the file stays as it was.
    ASSERT_TRUE(SetFileAttributesA(cfg.c_str(), FILE_ATTRIBUTE_READONLY));
    // gauge01 is still as the page read it, so no conflict gets in first and the error can only
    // come from the writing.
    const HttpAnswer readOnly = SaveFromPage(
        R"({"window":0,"moves":[{"key":"gauge01","readText":"gauge01=Ostlin,500,60","x":1,"y":2}]})");
    // Lifted before the checks, so the folder can be removed whatever they find.
    SetFileAttributesA(cfg.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readOnly.status, 500);
    EXPECT_TRUE(Has(readOnly.body, "Permission denied")) << readOnly.body;
    EXPECT_EQ(Disk(), both);
}

// A save writes a file: only the viewer's own page may ask for one.
TEST_F(LivePanel, ASaveFromAnywhereButThePageIsRefused) {
    Start();
    const std::string json = "Content-Type: application/json";
    const struct {
        const char* name;
        std::string headers;
        std::string body;
        int status;
        const char* reason;
    } cases[] = {
        {"no Origin", json, MoveLeft, 403, "from the viewer's own page"},
        {"another site's Origin", "Origin: http://example.com\r\n" + json, MoveLeft, 403, "own page"},
        {"another site's fetch", "Sec-Fetch-Site: cross-site\r\n" + json, MoveLeft, 403, "own page"},
        {"a form's body", "Origin: " + Origin() + "\r\nContent-Type: application/x-www-form-urlencoded", "a=1", 415,
         "application/json"},
        {"not JSON", "Origin: " + Origin() + "\r\n" + json, "{\"window\":0,", 400, "the JSON body"},
        {"no moves", "Origin: " + Origin() + "\r\n" + json, R"({"window":0})", 400, "'moves' is missing"},
        {"a key holding a NUL", "Origin: " + Origin() + "\r\n" + json, Replaced(MoveLeft, "\"key\":\"gauge00\"", "\"key\":\"gauge00\\u0000x\""),
         400, "x00x' holds a control character"},
        // Numbers the file cannot hold, named as sent.
        {"x past any panel", "Origin: " + Origin() + "\r\n" + json, Replaced(MoveLeft, "\"x\":101", "\"x\":1e308"), 400,
         "gauge00: x 1e+308 lies beyond the 1000000 units a panel can span"},
        {"y just past", "Origin: " + Origin() + "\r\n" + json, Replaced(MoveLeft, "\"y\":40.4", "\"y\":-1000001"), 400,
         "gauge00: y -1000001 lies beyond"},
        {"no width", "Origin: " + Origin() + "\r\n" + json, Replaced(MoveLeft, "\"y\":40.4", "\"y\":40.4,\"w\":0,\"h\":9"), 400,
         "gauge00: w 0 is no size"},
        {"a width below none", "Origin: " + Origin() + "\r\n" + json,
         Replaced(MoveLeft, "\"y\":40.4", "\"y\":40.4,\"w\":5,\"h\":-5"), 400, "gauge00: h -5 is no size"},
        {"a width past any panel", "Origin: " + Origin() + "\r\n" + json,
         Replaced(MoveLeft, "\"y\":40.4", "\"y\":40.4,\"w\":1e20,\"h\":5"), 400, "gauge00: w 1e+20 lies beyond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = Save(c.body, c.headers);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_TRUE(Has(answer.body, c.reason)) << answer.body;
        EXPECT_EQ(Disk(), Cfg);
    }
    // The browser's own word for the page's requests is enough.
    EXPECT_EQ(Save(MoveLeft, "Sec-Fetch-Site: same-origin\r\n" + json).status, 200);
}

// A save's body is held to 256 KiB before it is read: a declared length past that is refused at
// once (the client here never sends the body it declares, so a server that waited for it would
// answer nothing), a chunked one as it comes; a client that waits to be told to send its body
// is told, unless the body is too large.
TEST_F(LivePanel, ASavesBodyIsBoundedBeforeItIsReadAndAClientWaitingToSendItIsAnswered) {
    Start();
    const std::string head = "POST /save HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " + Origin() +
                             "\r\nContent-Type: application/json";
    for (const char* length : {"262145", "900000", "2000000", "99999999999"}) {
        SCOPED_TRACE(length);
        const HttpAnswer declared = SendRequest(port, head + "\r\nContent-Length: " + length);
        EXPECT_EQ(declared.status, 413) << declared.body;
        EXPECT_TRUE(Has(declared.body, "the body is larger than 262144 bytes")) << declared.body;
    }
    const std::string chunk(0x10000, ' ');
    std::string chunked;
    for (int i = 0; i < 5; ++i) chunked += "10000\r\n" + chunk + "\r\n";
    const HttpAnswer streamed = SendRequest(port, head + "\r\nTransfer-Encoding: chunked", chunked + "0\r\n\r\n");
    EXPECT_EQ(streamed.status, 413) << streamed.body;
    EXPECT_EQ(Disk(), Cfg);

    bool continued = false;
    const HttpAnswer saved =
        SendWhenContinued(port, head + "\r\nContent-Length: " + std::to_string(MoveLeft.size()), MoveLeft, continued);
    EXPECT_TRUE(continued) << "no 100 Continue before the body";
    EXPECT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(Disk(), Replaced(Cfg, "gauge00=Verrack, 20, 40, 300", "gauge00=Verrack, 101, 40, 300"));
    const HttpAnswer tooLarge = SendWhenContinued(port, head + "\r\nContent-Length: 900000", MoveLeft, continued);
    EXPECT_FALSE(continued) << "told to send a body it will refuse";
    EXPECT_EQ(tooLarge.status, 413) << tooLarge.body;
}

// Frames past the pixels a frame may hold, several at once: each refused naming the cap, and
// the viewer serves on; frames near the cap, several at once, are each drawn in their turn.
TEST_F(LivePanel, FramesTooLargeAreRefusedAndLargeOnesDrawnInTurn) {
    tree.write("Aircraft/Test/Panel/panel.bmp", SolidBmp(800, 420, {40, 60, 50}, 8));
    Start();
    const auto atOnce = [&](const std::string& target) {
        std::vector<HttpAnswer> answers(3);
        std::vector<std::thread> clients;
        for (HttpAnswer& answer : answers) clients.emplace_back([&, target] { answer = Get(port, target); });
        for (std::thread& client : clients) client.join();
        return answers;
    };
    for (const HttpAnswer& refused : atOnce("/frame.png?scale=16")) {
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_TRUE(Has(refused.body, "a frame of 12800 x 6720 pixels, past the 67108864 (8192 x 8192) a frame may hold; scale 14 at most"))
            << refused.body;
    }
    for (const HttpAnswer& drawn : atOnce("/frame.png?scale=10")) {
        EXPECT_EQ(drawn.status, 200) << drawn.body;
        EXPECT_EQ(drawn.body.substr(16, 8), std::string("\0\0\x1f\x40\0\0\x10\x68", 8)) << "not 8000 x 4200";
    }
    EXPECT_EQ(Get(port, "/frame.png").status, 200);
}

TEST_F(LivePanel, FilesChangedBehindItAreReadAtTheNextRequest) {
    Start(" --set 152=45000");
    const auto revision = [&] {
        const std::string state = Get(port, "/state.json").body;
        const size_t at = state.find("\"revision\":");
        return std::stoi(state.substr(at + 11));
    };
    const int first = revision();
    // panel.cfg edited: the frame follows.
    Rewrite(Replaced(Cfg, "gauge01=Ostlin,500,60", "gauge01=Ostlin,520,90"));
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=45000"})));
    EXPECT_GT(revision(), first);
    // A module rebuilt into another: a new worker draws the new file.
    std::filesystem::copy_file(OSTLIN_PATH, spare, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=45000"})));
    // A broken rebuild is a box and a finding on its line; the other gauges go on.
    std::ofstream(spare, std::ios::binary | std::ios::trunc) << "MZ";
    const HttpAnswer broken = Get(port, "/frame.png");
    EXPECT_EQ(broken.status, 200);
    EXPECT_TRUE(SamePicture(broken.body, Panel({"--set", "152=45000"})));
    const std::string state = Get(port, "/state.json").body;
    EXPECT_TRUE(Has(state, R"({"line":9,"key":"gauge02","text":")")) << state;
    // The window's bitmap repainted.
    std::ofstream(bitmap, std::ios::binary | std::ios::trunc) << SolidBmp(400, 320, {200, 10, 10}, 8);
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=45000"})));
    // A gauge file that was missing put into the Gauges folder.
    tree.copy(OSTLIN_PATH, "Gauges/Nowhere.gau");
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=45000"})));
    EXPECT_FALSE(Has(Get(port, "/state.json").body, "no Nowhere.gau"));
}

// A move whose line was edited elsewhere so that it no longer applies is set aside, named with
// its reason in the state, and the window laid out with the other moves: the state, the frame and
// the layers all show the file as it is with those. A window removed is refused by name, and the
// state without a window then shows the first.
TEST_F(LivePanel, MovesTheFileNoLongerTakesAreSetAsideAndTheOthersShown) {
    Start();
    const struct {
        const char* edit;
        std::string file;
        const char* why;
    } cases[] = {
        {"Y no longer a number", Replaced(Cfg, "gauge01=Ostlin,500,60", "gauge01=Ostlin,500,6O"),
         "[Window00] gauge01 is no longer a gauge line of the file"},
        {"line deleted", Replaced(Cfg, "gauge01=Ostlin,500,60\r\n", ""),
         "[Window00] gauge01 is no longer a gauge line of the file"},
        {"moved to another window", Replaced(Replaced(Cfg, "gauge01=Ostlin,500,60\r\n", ""), "gauge00=Ostlin, 5, 5",
                                              "gauge00=Ostlin, 5, 5\r\ngauge01=Ostlin,500,60"),
         "[Window00] gauge01 is no longer a gauge line of the file"},
    };
    const std::string both = "window=0&gauge00=100,40&gauge01=510,70";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        Rewrite(c.file);
        const HttpAnswer state = Get(port, "/state.json?" + both);
        ASSERT_EQ(state.status, 200) << state.body;
        const boost::json::object answer = boost::json::parse(state.body).as_object();
        const boost::json::array& aside = answer.at("setAside").as_array();
        ASSERT_EQ(aside.size(), 1u) << state.body;
        EXPECT_EQ(aside[0].at("key").as_string(), "gauge01");
        EXPECT_EQ(aside[0].at("why").as_string(), c.why);
        bool gauge00Moved = false;
        for (const boost::json::value& g : answer.at("gauges").as_array()) {
            EXPECT_NE(g.at("key").as_string(), "gauge01") << "the line that went is still listed";
            if (g.at("key").as_string() == "gauge00")
                gauge00Moved = g.at("rect").at("x").as_int64() == 50 && g.at("x").as_int64() == 20;
        }
        EXPECT_TRUE(gauge00Moved) << "the move that applies is not shown: " << state.body;
        // The frame and the layers ignore the same move the same way.
        const HttpAnswer frame = Get(port, "/frame.png?" + both);
        ASSERT_EQ(frame.status, 200) << frame.body;
        EXPECT_TRUE(frame.body == Get(port, "/frame.png?window=0&gauge00=100,40").body);
        EXPECT_EQ(Get(port, "/layers?" + both).status, 200);
    }
    // A key the file never had is set aside the same way.
    Rewrite(Cfg);
    const std::string never = Get(port, "/state.json?gauge09=1,2").body;
    EXPECT_TRUE(Has(never, R"("setAside":[{"key":"gauge09","why":"[Window00] gauge09 is no longer a gauge line of the file"}])"))
        << never;
    EXPECT_TRUE(Has(Get(port, "/state.json").body, R"("setAside":[])"));

    // Window01 removed: asked for by number, it is refused naming the windows left.
    Rewrite(Cfg.substr(0, Cfg.find("[Window01]")));
    const HttpAnswer gone = Get(port, "/state.json?window=1&gauge00=6,6");
    EXPECT_EQ(gone.status, 400);
    EXPECT_TRUE(Has(gone.body, "1: panel.cfg has no such window; it has Window00")) << gone.body;
    const std::string first = Get(port, "/state.json").body;
    EXPECT_TRUE(Has(first, R"("window":{"number":0,)")) << first;
    EXPECT_FALSE(Has(first, R"("section":"Window01")")) << first;
}

// A panel.cfg of the period, in Windows-1252 (a euro sign, accents, a dash, a byte the code
// page leaves undefined), in its titles, a comment and the paths it names: every JSON answer is
// UTF-8 with the characters the file meant, and a save through the page changes only numbers.
TEST_F(LivePanel, EveryAnswerIsUtf8WhateverTheFilesCodePage) {
    const std::string old = Replaced(Replaced(Replaced(Replaced(Cfg,
        "Window00=Main", "Window00=Main \x80 Caf\xe9\r\nWindow01=Seite \x9d"),
        "// left engine", "// links \x96 M\xfcller"),
        "gauge03=Nowhere", "gauge03=N\xf6where"),
        "file=side.bmp", "file=s\xe9ite.bmp");
    Rewrite(old);
    Start();
    const auto parsed = [](const HttpAnswer& answer) {
        EXPECT_EQ(answer.header("content-type"), "application/json");
        boost::json::error_code error;
        boost::json::value value = boost::json::parse(answer.body, error);  // refuses text that is not UTF-8
        EXPECT_FALSE(error) << error.message() << ": " << answer.body;
        return value;
    };
    const HttpAnswer first = Get(port, "/state.json");
    ASSERT_EQ(first.status, 200) << first.body;
    const boost::json::value state = parsed(first);
    ASSERT_TRUE(state.is_object()) << first.body;
    EXPECT_EQ(state.at("window").at("title"), "Main \xe2\x82\xac Caf\xc3\xa9");
    EXPECT_EQ(state.at("windows").at(1).at("title"), "Seite \xc2\x9d");
    const boost::json::value& gauge = state.at("gauges").at(0);
    EXPECT_EQ(gauge.at("text"), "gauge00=Verrack, 20, 40, 300 // links \xe2\x80\x93 M\xc3\xbcller");
    EXPECT_EQ(state.at("gauges").at(3).at("file"), "N\xc3\xb6where");
    EXPECT_TRUE(Has(first.body, "no N\xc3\xb6where.gau in")) << first.body;
    const boost::json::value side = parsed(Get(port, "/state.json?window=1"));
    EXPECT_NE(boost::json::serialize(side.at("window").at("bitmap")).find("s\xc3\xa9ite.bmp"), std::string::npos) << side;
    EXPECT_EQ(parsed(Get(port, "/state.json?window=Seite%20%9D")).at("window").at("number"), 1);
    const HttpAnswer noWindow = Get(port, "/state.json?window=Caf%E9");
    EXPECT_EQ(noWindow.status, 400);
    EXPECT_TRUE(parsed(noWindow).at("error").as_string().find("Caf\xc3\xa9") != boost::json::string::npos) << noWindow.body;

    // The page sends the line back as it was given it (JSON.stringify writes UTF-8).
    const std::string move = boost::json::serialize(boost::json::value{
        {"window", 0}, {"moves", {{{"key", "gauge00"}, {"readText", gauge.at("text")}, {"x", 101}, {"y", 40}}}}});
    const HttpAnswer saved = SaveFromPage(move);
    ASSERT_EQ(saved.status, 200) << saved.body;
    parsed(saved);
    EXPECT_EQ(Disk(), Replaced(old, "gauge00=Verrack, 20, 40, 300", "gauge00=Verrack, 101, 40, 300"));
    const HttpAnswer stale = SaveFromPage(Replaced(move, "\"x\":101", "\"x\":102"));  // from the line as it was
    EXPECT_EQ(stale.status, 409);
    EXPECT_TRUE(Has(std::string(parsed(stale).at("error").as_string()), "gauge00 was changed in the file")) << stale.body;
    const HttpAnswer lacking = SaveFromPage(Replaced(move, "links \xe2\x80\x93", "links \xe4\xb8\x80"));
    EXPECT_EQ(lacking.status, 400);
    EXPECT_TRUE(Has(std::string(parsed(lacking).at("error").as_string()), "'readText' holds a character")) << lacking.body;
    EXPECT_EQ(Disk(), Replaced(old, "gauge00=Verrack, 20, 40, 300", "gauge00=Verrack, 101, 40, 300"));
}

// A panel borrowed through alias=: the borrowed file is the one drawn, watched and saved.
TEST_F(LivePanel, ABorrowedPanelIsTheOneWatchedAndSaved) {
    const std::string borrower = tree.write("Aircraft/Other/Panel/panel.cfg", "[fltsim]\r\nalias=Test\\Panel\r\n");
    view = std::make_unique<ViewProcess>("\"" + borrower + "\"");
    port = view->port();
    ASSERT_NE(port, 0u) << view->firstLine() << view->stderrText();
    const auto borrowed = [&] {
        const std::string out = tree.path("borrowed.png");
        std::ostringstream ignored, err;
        RunPanelsim({"panel", borrower, "-o", out}, ignored, err);
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, borrowed()));
    Rewrite(Replaced(Cfg, "gauge01=Ostlin,500,60", "gauge01=Ostlin,520,90"));
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, borrowed())) << "the borrowed file's change is not drawn";
    ASSERT_EQ(SaveFromPage(R"({"window":0,"moves":[{"key":"gauge01","readText":"gauge01=Ostlin,520,90","x":1,"y":2}]})").status, 200);
    EXPECT_EQ(Disk(), Replaced(Cfg, "gauge01=Ostlin,500,60", "gauge01=Ostlin,1,2"));
    std::ifstream in(borrower, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[fltsim]\r\nalias=Test\\Panel\r\n");
}

// What the page names each variable and spans its slider by: the notes built in, with a
// variables.txt beside the modules or the file --variables names over them note by note (adding
// variables the notes built in lack), --range over all, a number's span widened to take in its
// starting value. Variable 1 is read by a test module that panelsim knows nothing of.
TEST_F(LivePanel, VariablesAreNamedAsBuiltInWithAFileAndRangesOverThat) {
    tree.copy(FAULT_ON_DRAW_PATH, "Gauges/Trigger.gau");
    Rewrite(Replaced(Cfg, "gauge03=Nowhere, 10, 400\r\n", "gauge03=Nowhere, 10, 400\r\ngauge04=Trigger, 700, 10\r\n"));
    const std::string other = tree.write("other.txt", "349 switch 0 5 - lamp test\n");
    const std::string beside = "152 number 0 80000 inHg/1000 boost\n1 switch 0 3 - fault trigger\n";
    const std::string builtIn152 = "manifold pressure|inHg/1000|number|0|90000";
    const std::string builtIn349 = "angle of attack||number|0|30000";
    const std::string builtIn331 = "indexer enable||switch|0|1";
    const struct {
        bool withBeside;
        std::string more;
        std::string v152, v349, v331, v1;  // name|unit|kind|low|high, or "" for nothing known
    } cases[] = {
        {false, "", builtIn152, builtIn349, builtIn331, ""},
        {true, "", "boost|inHg/1000|number|0|80000", builtIn349, builtIn331, "fault trigger||switch|0|3"},
        {true, " --variables \"" + other + "\"", builtIn152, "lamp test||switch|0|5", builtIn331, ""},
        {true, " --range 152=10:20 --range 349=-5:5 --range 1=2:4 --set 349=99999", "boost|inHg/1000|number|10|20",
         "angle of attack||number|-5|5", builtIn331, "fault trigger||switch|2|4"},
        {false, " --set 152=95000 --set 349=-7 --set 331=9", "manifold pressure|inHg/1000|number|0|95000",
         "angle of attack||number|-7|30000", builtIn331, ""},
        {false, " --range 1=0:10", builtIn152, builtIn349, builtIn331, "||number|0|10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.withBeside ? "beside" : "none") + c.more);
        if (c.withBeside) tree.write("Gauges/variables.txt", beside);
        else std::filesystem::remove(tree.path("Gauges/variables.txt"));
        Start(c.more);
        const boost::json::value state = boost::json::parse(Get(port, "/state.json").body);
        const auto known = [&](int64_t id) {
            for (const boost::json::value& v : state.at("variables").as_array()) {
                if (v.at("id").as_int64() != id) continue;
                if (!v.as_object().contains("kind")) return std::string();
                std::string text;
                for (const char* member : {"name", "unit", "kind", "low", "high"})
                    text += (text.empty() && member[0] == 'n' ? "" : "|") + std::string(v.at(member).as_string());
                return text;
            }
            return std::string("not listed");
        };
        EXPECT_EQ(known(152), c.v152);
        EXPECT_EQ(known(349), c.v349);
        EXPECT_EQ(known(331), c.v331);
        EXPECT_EQ(known(1), c.v1);
        view.reset();
    }
    // A range of a variable no gauge reads is said, and the viewer serves all the same.
    Start(" --range 999=0:1");
    EXPECT_TRUE(Has(view->stderrText(), "panelsim view: warning: --range 999=...: no gauge of panel.cfg reads variable 999"))
        << view->stderrText();
}

// The options of one kind of viewer given to the other, and a window the file lacks.
TEST_F(LivePanel, CommandLineMistakesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"view", cfg, "--range", "152=5:1"}, "--range 152=5:1: LOW and HIGH must be numbers with LOW below HIGH"},
        {{"view", cfg, "--range", "152=0:1", "--range", "152=0:2"}, "--range for variable 152 given twice"},
        {{"view", cfg, "--script", ""}, "--script: the value is empty (FILE)"},
        {{"view", cfg, "--window", "9"}, "--window 9: panel.cfg has no such window; it has Window00, Window01"},
        {{"view", verrack, "--window", "1"}, "--window is for a panel.cfg; "},
        {{"view", verrack, "--gauges", "Gauges"}, "--gauges is for a panel.cfg; "},
        {{"view", verrack, "--outside", "sky"}, "--outside is for a panel.cfg; "},
        {{"view", cfg, "--outside", "grey"}, "--outside: 'grey' is none of checker, sky, black"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::ostringstream out, err;
        EXPECT_EQ(RunPanelsim(c.args, out, err), 2);
        EXPECT_TRUE(Has(err.str(), c.message)) << err.str();
        EXPECT_TRUE(out.str().empty()) << out.str();
    }
}

// The page's side of /layers: what it holds after each message, and the window composed of it.
class HeldLayers {
public:
    struct Layer {
        int x = 0, y = 0, width = 0, height = 0;
        int part[4] = {};
        std::string rgba;
    };

    // Takes in the answer to GET /layers?QUERY&since=...; the keys of the layers it carried
    // ("background" for the window's).
    std::set<std::string> fetch(unsigned port, const std::string& query) {
        const HttpAnswer answer = Get(port, "/layers?" + query + (since_.empty() ? "" : "&since=" + since_));
        EXPECT_EQ(answer.status, 200) << answer.body;
        std::set<std::string> carried;
        if (answer.status != 200 || answer.body.size() < 4) return carried;
        const std::string& m = answer.body;
        const uint32_t length = static_cast<uint8_t>(m[0]) | static_cast<uint8_t>(m[1]) << 8 |
                                static_cast<uint8_t>(m[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(m[3])) << 24;
        const boost::json::object header = boost::json::parse(m.substr(4, length)).as_object();
        const size_t pixels = 4 + length;
        since_ = header.at("since").as_string().c_str();
        const int width = static_cast<int>(header.at("width").as_int64()), height = static_cast<int>(header.at("height").as_int64());
        const boost::json::object& background = header.at("background").as_object();
        if (background.contains("offset")) {
            background_.width = width, background_.height = height;
            background_.rgba = m.substr(pixels + background.at("offset").as_int64(), size_t(width) * height * 4);
            carried.insert("background");
        }
        std::vector<std::pair<std::string, Layer>> next;
        for (const boost::json::value& item : header.at("layers").as_array()) {
            const boost::json::object& entry = item.as_object();
            const std::string key = entry.at("key").as_string().c_str();
            Layer layer;
            for (const auto& [k, held] : layers_)
                if (k == key) layer = held;
            layer.x = static_cast<int>(entry.at("x").as_int64());
            layer.y = static_cast<int>(entry.at("y").as_int64());
            if (entry.contains("offset")) {
                layer.width = static_cast<int>(entry.at("width").as_int64());
                layer.height = static_cast<int>(entry.at("height").as_int64());
                for (int i = 0; i < 4; ++i) layer.part[i] = static_cast<int>(entry.at("part").as_array()[i].as_int64());
                layer.rgba = m.substr(pixels + entry.at("offset").as_int64(), size_t(layer.part[2]) * layer.part[3] * 4);
                carried.insert(key);
            }
            next.emplace_back(key, std::move(layer));
        }
        layers_ = std::move(next);
        return carried;
    }

    // The background, then each layer in order where it is not clear.
    RgbImage compose() const {
        RgbImage image(background_.width, background_.height);
        for (size_t i = 0; i < image.pixels.size() / 3; ++i)
            for (int c = 0; c < 3; ++c) image.pixels[i * 3 + c] = static_cast<uint8_t>(background_.rgba[i * 4 + c]);
        for (const auto& [key, layer] : layers_)
            for (int j = 0; j < layer.part[3]; ++j)
                for (int i = 0; i < layer.part[2]; ++i) {
                    const char* p = &layer.rgba[(size_t(j) * layer.part[2] + i) * 4];
                    const int x = layer.x + layer.part[0] + i, y = layer.y + layer.part[1] + j;
                    if (static_cast<uint8_t>(p[3]) == 255 && image.contains(x, y))
                        image.set(x, y, {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])});
                }
        return image;
    }

    void forget() { since_.clear(); }

private:
    std::string since_;
    Layer background_;
    std::vector<std::pair<std::string, Layer>> layers_;
};

// In order on one viewer, as a page asks: the window composed of the layers held is the window as
// /frame.png draws it, which is `panelsim panel`'s picture (FramesAreWhatPanelWrites).
TEST_F(LivePanel, LayersComposedAreTheWindowAsPanelDrawsIt) {
    Start(" --set 331=1");
    HeldLayers page;
    const char* const steps[] = {
        "",
        "152=45000&349=24000",
        "fail=1",
        "152=nan&fail=none",
        "gauge00=-30,40",                       // partly off the window
        "gauge00=-30,40&gauge02=600,290,90,90", // and a resize
        "gauge01=500,60,2000,4000",             // far larger than the window: only what shows
        "gauge01=-100,-100,2000,4000",          // moved so, it is sent again
        "window=1",
        "window=0&gauge03=700,500,10,10",       // a box
    };
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        page.fetch(port, step);
        const RgbImage composed = page.compose();
        const RgbImage drawn = PngPixels(Get(port, std::string("/frame.png?") + step).body);
        ASSERT_EQ(composed.width, drawn.width);
        ASSERT_EQ(composed.height, drawn.height);
        size_t differ = 0;
        for (size_t i = 0; i < drawn.pixels.size(); ++i) differ += composed.pixels[i] != drawn.pixels[i];
        EXPECT_EQ(differ, 0u);
    }
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png?window=0&152=nan&fail=none").body,
                            Panel({"--set", "331=1", "--set", "152=nan", "--set", "349=24000"})));
}

// A layer is sent again only when what it shows changed: a variable its gauge reads, a failure it
// names, its size, its module's file; a move sends nothing.
TEST_F(LivePanel, OnlyTheLayersThatChangedAreSent) {
    Start();
    HeldLayers page;
    using Keys = std::set<std::string>;
    const Keys all = {"background", "gauge00", "gauge01", "gauge02", "gauge03"};
    const struct {
        const char* query;
        Keys sent;
    } steps[] = {
        {"", all},
        {"", {}},
        {"152=45000", {"gauge00", "gauge02"}},  // Verrack and its copy read it
        {"152=45000&349=24000", {"gauge01"}},    // Ostlin reads it
        {"152=45000.0&349=24000", {}},           // the same values
        {"gauge01=300,10", {}},                  // moved: nothing drawn
        {"gauge01=300,10&gauge00=20,40,100,100", {"gauge00"}},  // resized
        {"gauge01=300,10&gauge00=20,40,100,100&fail=1", {"gauge01"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.query);
        EXPECT_EQ(page.fetch(port, step.query), step.sent);
    }
    // The module's file rebuilt: its layer alone.
    std::filesystem::copy_file(OSTLIN_PATH, spare, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(page.fetch(port, steps[std::size(steps) - 1].query), Keys{"gauge02"});
    // A page that holds nothing, or what another run or window sent, gets everything.
    page.forget();
    EXPECT_EQ(page.fetch(port, ""), all);
    EXPECT_EQ(Get(port, "/layers?since=1.0.99").header("x-layers-sent"), "5");
}

// The layout's findings of the windows the simulator opens and of see-through black, and the
// window drawn with the outside view the viewer was given, as `panel` draws it.
TEST_F(LivePanel, ReportsTheWindowsOpenedAndSeeThroughBlackAndDrawsTheOutsideAsPanelDoes) {
    RgbImage windscreen(400, 300, {40, 60, 50});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x) windscreen.set(x, y, {0, 0, 0});
    tree.write("Aircraft/Test/Panel/panel.bmp", panel_fixture::PaletteBmp(windscreen));
    Start(" --outside sky");
    const std::string state = Get(port, "/state.json").body;
    EXPECT_TRUE(Has(state, R"({"line":5,"key":"file","text":"10% (12000 of 120000 pixels) of the window's bitmap is pure black)"))
        << state;
    const std::string other = Get(port, "/state.json?window=1").body;
    EXPECT_TRUE(Has(other, R"({"line":12,"key":"[Window01]","text":"Window01 is not listed in [Window Titles] (line 1))"))
        << other;
    // The window list marks the one the simulator never opens, for the picker.
    EXPECT_TRUE(Has(state, R"({"number":1,"section":"Window01","title":"","ident":"","opens":false}])")) << state;
    const std::string sky = Get(port, "/frame.png").body;
    EXPECT_TRUE(SamePicture(sky, Panel({"--outside", "sky"}))) << "differs from panelsim panel --outside sky";
    EXPECT_FALSE(SamePicture(sky, Panel({}))) << "the sky is drawn as the checkerboard";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// What the viewer's terminal says: one line for each save and for each change read from disk.
TEST_F(LivePanel, TheTerminalSaysEachSaveAndEachReload) {
    Start();
    ASSERT_EQ(SaveFromPage(MoveLeft).status, 200);
    EXPECT_EQ(Count(view->stderrText(), "panelsim view: saved gauge00 to " + cfg + " (the file it replaced kept as " +
                                            cfg + ".bak)\n"),
              1u)
        << view->stderrText();
    Rewrite(Replaced(Disk(), "gauge01=Ostlin,500,60", "gauge01=Ostlin,520,90"));
    ASSERT_EQ(Get(port, "/state.json").status, 200);
    ASSERT_EQ(Get(port, "/frame.png").status, 200);
    EXPECT_EQ(Count(view->stderrText(), "panelsim view: panel.cfg changed; read again\n"), 1u) << view->stderrText();
    EXPECT_EQ(Count(view->stderrText(), "changed"), 1u) << "the save's own write told as a change: " << view->stderrText();
    // A module put into the Gauges folder: the folder is named as one.
    tree.copy(OSTLIN_PATH, "Gauges/Nowhere.gau");
    ASSERT_EQ(Get(port, "/frame.png").status, 200);
    EXPECT_EQ(Count(view->stderrText(), "panelsim view: the folder Gauges changed; read again\n"), 1u) << view->stderrText();
}

// A module whose routine runs past its time limit stops the window's frames once, then is a box
// with its finding (the other gauges drawn on) until its file changes.
TEST_F(LivePanel, AHungModuleIsABoxUntilItsFileChanges) {
    tree.copy(HANGING_GAUGE_PATH, "Gauges/Spare.gau");
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", "1000");
    Start();
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", nullptr);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Get(port, "/frame.png?152=" + std::to_string(frame)).status, 200);
    const std::string state = Get(port, "/state.json").body;
    EXPECT_TRUE(Has(state, R"({"line":9,"key":"gauge02","text":")")) << state;
    EXPECT_TRUE(Has(state, "did not return within 1000 ms")) << state;
    EXPECT_EQ(Count(view->stderrText(), "did not return within"), 1u) << "ran again: " << view->stderrText();
    // Mended: drawn again.
    std::filesystem::copy_file(VERRACK_PATH, spare, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=2"})));
    EXPECT_FALSE(Has(Get(port, "/state.json").body, "did not return within"));
}

// While a frame or layers request is held inside a hung module, the state answers, and the
// request waits on that module alone. The module's file replaced meanwhile: the held request,
// once it goes on, draws the new file, as do the frames after it.
TEST_F(LivePanel, TheStateAnswersWhileAModuleHangs) {
    tree.copy(HANGING_GAUGE_PATH, "Gauges/Spare.gau");
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", "600000");  // held until its worker is ended
    Start();
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", nullptr);
    const struct {
        const char* target;
        bool replaced;  // Spare.gau replaced by Verrack while the request is held
    } cases[] = {{"/frame.png?152=1", false}, {"/layers?152=2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::atomic<bool> returned{false};
        HttpAnswer held;
        std::thread request([&] {
            held = Get(port, c.target);
            returned = true;
        });
        DWORD hung = 0;
        // Polled until seen; the cap only keeps a viewer that never gets there from holding the test.
        for (int look = 0; look < 3000 && !returned && !(hung = ChildRunningIn(view->id(), "Spare.gau")); ++look) Sleep(20);
        EXPECT_NE(hung, 0u) << "the request was not seen in the hung module: " << held.status << " " << held.body;
        if (c.replaced) std::filesystem::copy_file(VERRACK_PATH, spare, std::filesystem::copy_options::overwrite_existing);
        const HttpAnswer state = Get(port, "/state.json");
        EXPECT_EQ(state.status, 200) << state.body;
        EXPECT_TRUE(Has(state.body, R"("key":"gauge02")")) << state.body;
        EXPECT_FALSE(returned) << "the held request returned before the state answered";
        EndProcess(hung);  // the held request answers
        request.join();
        EXPECT_EQ(held.status, 200) << held.body;
        if (c.replaced) EXPECT_TRUE(Has(held.body, R"("revision":1,)")) << "not drawn from the file as it is now";
    }
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Panel({"--set", "152=2"})));
    const std::string state = Get(port, "/state.json").body;
    EXPECT_FALSE(Has(state, "ended")) << state;
}

// Workers ended from outside: each module drawn again by a new worker, one line each on stderr.
TEST_F(LivePanel, AWorkerEndedFromOutsideIsReplacedAndDrawsOn) {
    Start(" --set 152=45000");
    ASSERT_EQ(Get(port, "/frame.png").status, 200);
    const std::vector<DWORD> workers = ChildrenOf(view->id());
    ASSERT_EQ(workers.size(), 3u) << "Verrack, Ostlin, Spare";
    for (DWORD id : workers) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        ASSERT_NE(process, nullptr);
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 60000);
        CloseHandle(process);
    }
    // A module runs again only when what it reads changed: these values reach all three.
    const HttpAnswer frame = Get(port, "/frame.png?152=46000&349=24000");
    EXPECT_EQ(frame.status, 200);
    EXPECT_TRUE(SamePicture(frame.body, Panel({"--set", "152=46000", "--set", "349=24000"})));
    EXPECT_EQ(Count(view->stderrText(), "had ended (not through the module's code); a new one serves on\n"), 3u)
        << view->stderrText();
    EXPECT_FALSE(Has(Get(port, "/state.json").body, "ended")) << "a finding left";
}

// Aliases that go round in a loop: the finding itself, at start and while serving.
TEST_F(LivePanel, AnAliasLoopIsToldAsItself) {
    const std::string loop = tree.write("Aircraft/Loop/Panel/panel.cfg", "[fltsim]\r\nalias=Loop\\Panel\r\n");
    {
        std::ostringstream out, err;
        EXPECT_EQ(RunPanelsim({"view", loop}, out, err), 1);
        EXPECT_TRUE(Has(err.str(), "alias: the aliases go round in a loop")) << err.str();
    }
    Start();
    Rewrite("[fltsim]\r\nalias=Loop\\Panel\r\n");
    tree.write("Aircraft/Loop/Panel/panel.cfg", "[fltsim]\r\nalias=Test\\Panel\r\n");
    for (const char* target : {"/frame.png", "/state.json"}) {
        SCOPED_TRACE(target);
        const HttpAnswer answer = Get(port, target);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(Has(answer.body, "the aliases go round in a loop")) << answer.body;
        EXPECT_FALSE(Has(answer.body, "has no such window")) << answer.body;
    }
    // Mended: served again.
    Rewrite(Cfg);
    const HttpAnswer mended = Get(port, "/frame.png");
    EXPECT_TRUE(SamePicture(mended.body, Panel({}))) << mended.status << " " << mended.body.substr(0, 300);
}

}  // namespace
