// save_request_fuzz.cpp - a live panel's save: a POST /save body read as the viewer reads it, its
// moves applied to a panel.cfg as the save applies them.
//
// The input is the panel.cfg, a NUL byte, then the body. Beyond no memory error or overflow, the
// save's promise: a refused body is one line saying what is wrong; an applied save changes only
// the numbers of the gauge lines it names, in that window, and every other byte stays (the other
// lines, the line ends, the key, the file name, the spacing, the comment; a gauge resized that
// lacked W and H gains them, written with the separator its line puts between X and Y); and the
// file read again gives each named gauge the numbers asked for, rounded.
#include <cmath>
#include <map>

#include "files/panel_error.h"
#include "files/text.h"
#include "fuzz_support.h"
#include "panelcfg/panel_config.h"
#include "view/save_request.h"
#include "view/view_errors.h"

using namespace panel::files;
using namespace panel::panelcfg;
using namespace panel::view;

namespace {

// The lines of `bytes`, each with its '\n' (the last without one).
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t newline; (newline = bytes.find('\n', start)) != std::string::npos; start = newline + 1)
        lines.push_back(bytes.substr(start, newline + 1 - start));
    lines.push_back(bytes.substr(start));
    return lines;
}

// `line` without the characters a number is written with: what a save must leave as it was.
std::string Skeleton(const std::string& line) {
    std::string kept;
    for (const char c : line)
        if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != '.') kept += c;
    return kept;
}

// Whether `after` is `before` with one or two copies of one separator (a comma and blanks)
// inserted: the W and H a resize adds to a line without them.
bool GainedSizes(const std::string& before, const std::string& after) {
    if (after.size() <= before.size()) return false;
    const size_t added = after.size() - before.size();
    for (size_t at = 0; at <= before.size(); ++at) {
        if (after.compare(0, at, before, 0, at) != 0) break;
        if (after.compare(at + added, std::string::npos, before, at, std::string::npos) != 0) continue;
        const std::string inserted = after.substr(at, added);
        for (const size_t copies : {1, 2}) {
            if (added % copies) continue;
            const std::string one = inserted.substr(0, added / copies);
            bool same = true;
            for (size_t i = 1; i < copies; ++i) same = same && inserted.compare(i * one.size(), one.size(), one) == 0;
            size_t commas = 0, blanks = 0;
            for (const char c : one) commas += c == ',', blanks += c == ' ' || c == '\t';
            if (same && commas == 1 && commas + blanks == one.size()) return true;
        }
    }
    return false;
}

const PanelWindow* Window(const PanelConfig& config, int number) {
    for (const PanelWindow& window : config.windows)
        if (window.number == number) return &window;
    return nullptr;
}

const GaugeLine* Gauge(const PanelWindow* window, const std::string& key) {
    if (window)
        for (const GaugeLine& gauge : window->gauges)
            if (Lower(gauge.key) == Lower(key)) return &gauge;
    return nullptr;
}

int Rounded(double value) { return static_cast<int>(std::round(value)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = InputText(data, size);
    const size_t split = input.find('\0');
    if (split == std::string::npos) return 0;
    const std::string cfg = input.substr(0, split), body = input.substr(split + 1);

    SaveRequest request;
    try {
        request = ReadSaveRequest(body);
    } catch (const BadRequest& error) {
        const std::string why = error.what();
        REQUIRE(why.rfind("the JSON body: ", 0) == 0, why);
        REQUIRE(why.find('\n') == std::string::npos, why);
        return 0;
    }
    std::string after;
    try {
        after = ApplyGaugeMoves(cfg, request.moves);
    } catch (const PanelError& error) {  // a conflict, or numbers no panel.cfg can hold
        const std::string why = error.what();
        REQUIRE(!why.empty() && why.find('\n') == std::string::npos, why);
        return 0;
    }

    // The lines named: the last move of each key wins.
    const PanelConfig before = ParsePanelConfig(cfg);
    std::map<int, const GaugeMove*> named;  // by line
    for (const GaugeMove& move : request.moves) {
        const GaugeLine* gauge = Gauge(Window(before, request.window), move.key);
        REQUIRE(gauge != nullptr, "a move applied to a key the window does not hold: " + move.key);
        named[gauge->line] = &move;
    }
    const std::vector<std::string> old = Lines(cfg), now = Lines(after);
    REQUIRE(old.size() == now.size(), "a save added or removed lines");
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] == now[i]) continue;
        const int line = static_cast<int>(i + 1);
        REQUIRE(named.count(line), "line " + std::to_string(line) + " changed without a move naming it");
        const std::string a = Skeleton(old[i]), b = Skeleton(now[i]);
        REQUIRE(a == b || (named[line]->width && GainedSizes(a, b)),
                "line " + std::to_string(line) + " changed beyond its numbers: '" + old[i] + "' became '" + now[i] + "'");
    }

    // Read again, each named gauge stands where it was asked to.
    const PanelConfig reread = ParsePanelConfig(after);
    for (const auto& [line, move] : named) {
        const GaugeLine* gauge = Gauge(Window(reread, request.window), move->key);
        REQUIRE(gauge != nullptr && gauge->line == line, move->key + " is no longer read where it was");
        REQUIRE(gauge->x == Rounded(move->x) && gauge->y == Rounded(move->y),
                move->key + " reads " + std::to_string(gauge->x) + ", " + std::to_string(gauge->y));
        if (move->width)
            REQUIRE(gauge->width == Rounded(*move->width) && gauge->height == Rounded(*move->height),
                    move->key + " has not the size asked for");
    }
    return 0;
}
