// panel_run.cpp - the command run in-process, the PNGs it writes read back.
#include "panel_run.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <sstream>

#include "files/file_reading.h"
#include "panelsim/panelsim.h"
#include "png_pixels.h"

using namespace panel::pictures;
using namespace panel::panelcfg;
using namespace panel::panelsim;

namespace panel_run {

Outcome Panel(std::vector<std::string> args) {
    // The subcommand goes in front, so a test passes only what follows it: {"a.cfg"} reaches
    // RunPanelsim as {"panel", "a.cfg"}.
    args.insert(args.begin(), "panel");
    std::ostringstream out, err;
    const int code = RunPanelsim(args, out, err);
    return {code, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n' and a final one adds no empty line: "a\n\nb\n" gives "a", "", "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

RgbImage ReadPng(const std::string& path) {
    try {
        return PngPixels(panel::files::ReadWholeFile(path));
    } catch (const panel::files::PanelError&) {
        return {};  // none written
    }
}

GaugeRect Extent(const RgbImage& image, const GaugeRect& area, Rgb empty) {
    // The bounds start inverted, so the first pixel that differs from `empty` sets all four.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (image.contains(x, y) && image.get(x, y) != empty)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // x1 and y1 are the last pixels found, not one past them, hence the + 1: columns 3 to 7 are 5
    // wide.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string Text(const GaugeRect& r) {
    return std::to_string(r.width) + " x " + std::to_string(r.height) + " at " + std::to_string(r.x) + ", " +
           std::to_string(r.y);
}

// True for a folder as well as a file; any failure to read the attributes counts as absent.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// `text` with a [Window Titles] after it naming each of its [WindowNN] sections (Window00=Panel 00).
std::string WithTitles(const std::string& text) {
    // Only the searches use the lowered copy, so headings match in any case while the result keeps
    // the text's own.
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("[window titles]") != std::string::npos) return text;
    std::set<std::string> numbers;
    for (size_t at = lower.find("[window"); at != std::string::npos; at = lower.find("[window", at + 1)) {
        const size_t close = lower.find(']', at);
        // Skips the 7 characters of "[window": for "[window00]" at 0, `close` is 9 and 9 - 0 - 7
        // leaves "00". An unclosed heading gives no digits and is passed over.
        const std::string digits = lower.substr(at + 7, close == std::string::npos ? 0 : close - at - 7);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            numbers.insert(digits);
    }
    // A text whose last line is unended gets a newline first, or the heading would run on from
    // that line.
    std::string titled = text + (text.empty() || text.back() == '\n' ? "" : "\n") + "[Window Titles]\n";
    for (const std::string& number : numbers) titled += "Window" + number + "=Panel " + number + "\n";
    return titled;
}

Simulator::Simulator(const std::string& text, int width, int height, Titles titles) {
    tree.copy(VERRACK_PATH, "Gauges/Verrack.gau");
    tree.copy(OSTLIN_PATH, "Gauges/Ostlin.gau");
    tree.write("Aircraft/Twin/Panel/panel.bmp", panel_fixture::SolidBmp(width, height, Background, 8));
    cfg = tree.write("Aircraft/Twin/Panel/panel.cfg", titles == Titles::Listed ? WithTitles(text) : text);
}

// `name` has neither folder nor extension: "Second" becomes Gauges/Second.gau.
void Simulator::copy(const char* module, const std::string& name) const { tree.copy(module, "Gauges/" + name + ".gau"); }

}  // namespace panel_run
