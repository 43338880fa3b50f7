// panel_config_fuzz.cpp - a panel.cfg read as `panelsim panel` reads it, and its gauge lines
// placed on a window and checked against its bitmap and each other.
//
// Beyond no memory error or overflow: every finding names a line that exists, and one that names
// a key names a line holding that key; each window's section, file= and gauge lines are lines of
// the file holding what was read from them; a box given a width alone keeps its gauge's shape (up to its cap).
//
// The sizes the placement needs come from files the input cannot hold: each gauge's own size is
// picked by its file name from a table of sizes a module's records allow, and the window's bitmap
// size by its file= name.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "fuzz_support.h"
#include "gauge_placement.h"
#include "panel_config.h"

namespace {

struct Size {
    int width, height;
};
// 0 x 0: the module's bitmap cannot be read. A module's bitmaps are at most 32768 pixels a side.
constexpr Size GaugeSizes[] = {{0, 0}, {64, 64}, {311, 311}, {1, 32768}, {32768, 1}, {32768, 32768}};
// 0 x 0: no bitmap could be read. stb_image reads at most 2^24 pixels a side.
constexpr Size BitmapSizes[] = {{0, 0}, {640, 480}, {1, 1}, {1 << 24, 1}, {8192, 8192}};

template <size_t N>
Size Pick(const Size (&table)[N], const std::string& name) {
    size_t sum = 0;
    for (char c : name) sum += static_cast<unsigned char>(c);
    return table[sum % N];
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class Checker {
public:
    explicit Checker(const std::string& text) : lines_(Lines(text)) {}

    void requireLine(int line, const std::string& what) const {
        REQUIRE(line >= 1 && line <= static_cast<int>(lines_.size()), what + " on line " + std::to_string(line));
    }
    // The line exists and holds `text`, without regard to case.
    void requireOnLine(int line, const std::string& text, const std::string& what) const {
        requireLine(line, what);
        REQUIRE(Lower(lines_[line - 1]).find(Lower(text)) != std::string::npos,
                what + ": '" + text + "' is not on line " + std::to_string(line));
    }
    void requireFinding(const PanelFinding& finding) const {
        const std::string what = "finding '" + FormatFinding("panel.cfg", finding) + "'";
        REQUIRE(FormatFinding("panel.cfg", finding).find('\n') == std::string::npos, what);
        if (!finding.key.empty() && finding.key.front() == '[') requireLine(finding.line, what);  // the section it is in
        else requireOnLine(finding.line, finding.key, what);
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = InputText(data, size);
    const PanelConfig config = ParsePanelConfig(text);
    const Checker checker(text);
    for (const PanelFinding& finding : config.findings) checker.requireFinding(finding);

    for (const PanelWindow& window : config.windows) {
        checker.requireOnLine(window.line, window.section, "section");
        if (!window.file.empty()) checker.requireOnLine(window.fileLine, window.file, "file=");
        std::vector<PlacedBox> boxes;
        for (const GaugeLine& gauge : window.gauges) {
            checker.requireOnLine(gauge.line, gauge.key, "gauge line");
            checker.requireOnLine(gauge.line, gauge.file, "gauge file");
            const Size native = Pick(GaugeSizes, gauge.file);
            const GaugeRect box = GaugeBox(gauge, native.width, native.height);
            if (gauge.width && !gauge.height && native.width > 0) {
                const double shape = double(*gauge.width) * native.height / native.width;
                REQUIRE(std::fabs(box.height - std::clamp(shape, 1.0, double(MaxKeptShapeHeight))) <= 0.5,
                        gauge.key + ": " + std::to_string(box.height) + " pixels high for " + std::to_string(shape));
            }
            boxes.push_back({&gauge, box});
        }
        PanelFindings placement;
        const Size bitmap = Pick(BitmapSizes, window.file);
        if (bitmap.width > 0) CheckBounds(boxes, bitmap.width, bitmap.height, placement);
        CheckOverlaps(boxes, placement);
        for (const PanelFinding& finding : placement) {
            checker.requireFinding(finding);
            REQUIRE(std::any_of(window.gauges.begin(), window.gauges.end(),
                                [&](const GaugeLine& g) { return g.line == finding.line && g.key == finding.key; }),
                    FormatFinding("panel.cfg", finding));
        }
    }
    return 0;
}
