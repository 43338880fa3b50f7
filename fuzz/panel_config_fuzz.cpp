// panel_config_fuzz.cpp - a panel.cfg read as `panelsim panel` reads it, aliases followed, and each
// window laid out in a small simulator folder: its bitmap read, its gauge files found and their
// records read, each gauge placed and checked against the bitmap and the others.
//
// Beyond no memory error or overflow: every finding names a line that exists in the file it names,
// and one of the given file that names a key names a line holding that key; each window's section
// and gauge lines are lines holding what was read from them; a gauge given a width alone keeps its
// gauge's shape in pixels.
//
// The folder, made once in /tmp: Aircraft/Twin/Panel/ (the panel.cfg under test, an 8-bit
// panel.bmp, a 24-bit radios.bmp), Gauges/ (the built modules, when dist/ holds them), and
// Aircraft/Other/Panel/ (the sample panel, for alias=Other\Panel).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/panel_error.h"
#include "files/text.h"
#include "fuzz_support.h"
#include "panelcfg/panel_layout.h"
#include "panelcfg/panel_source.h"

using namespace panel::files;
using namespace panel::panelcfg;

namespace fs = std::filesystem;

namespace {

fs::path Root;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(std::string& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A bitmap of one colour, 8-bit (a grey palette) or 24-bit.
std::string Bmp(int width, int height, int bits) {
    const uint32_t palette = bits == 8 ? 1024 : 0, row = (width * (bits / 8) + 3) / 4 * 4, offset = 54 + palette;
    std::string bytes(offset + row * height, '\x40');
    bytes[0] = 'B', bytes[1] = 'M';
    Put(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    Put(bytes, 6, 0, 4);
    Put(bytes, 10, offset, 4);
    Put(bytes, 14, 40, 4);
    Put(bytes, 18, width, 4);
    Put(bytes, 22, height, 4);
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, bits, 2);
    for (size_t at = 30; at < 54; ++at) bytes[at] = 0;
    Put(bytes, 34, row * height, 4);
    if (bits == 8) Put(bytes, 46, 256, 4);
    return bytes;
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

class Checker {
public:
    Checker(const std::string& cfgPath, const std::string& text) : cfgPath_(cfgPath), lines_(Lines(text)) {}

    void requireLine(const std::vector<std::string>& lines, int line, const std::string& what) const {
        REQUIRE(line >= 1 && line <= static_cast<int>(lines.size()), what + " on line " + std::to_string(line));
    }
    // The line of the given file exists and holds `text`, without regard to case.
    void requireOnLine(int line, const std::string& text, const std::string& what) const {
        requireLine(lines_, line, what);
        REQUIRE(Lower(lines_[line - 1]).find(Lower(text)) != std::string::npos,
                what + ": '" + text + "' is not on line " + std::to_string(line));
    }
    void requireFinding(const PanelFinding& finding) const {
        const std::string printed = FormatFinding(cfgPath_, finding);
        REQUIRE(printed.find('\n') == std::string::npos, printed);
        if (!finding.file.empty() && finding.file != cfgPath_) {
            requireLine(Lines(Read(finding.file)), finding.line, printed);
            return;
        }
        // A finding of a window's section or a line left out names the section it is in.
        if (finding.key.empty() || finding.key.front() == '[') requireLine(lines_, finding.line, printed);
        else requireOnLine(finding.line, finding.key, printed);
    }

private:
    std::string cfgPath_;
    std::vector<std::string> lines_;
};

void CheckShape(const WindowLayout& layout, const GaugeLayout& gauge) {
    const GaugeLine& line = gauge.line;
    if (!line.width || line.height || gauge.gauge.width <= 0 || gauge.gauge.height <= 0) return;
    const double k = layout.pixelsPerUnit();
    const double top = line.y * k, height = *line.width * k * gauge.gauge.height / gauge.gauge.width;
    if (std::fabs(top) >= (1 << 27) || std::fabs(top + height) >= (1 << 27)) return;  // held to the pixels a panel may span
    REQUIRE(std::fabs(gauge.rect.height - std::max(1.0, height)) <= 1.0,
            line.key + ": " + std::to_string(gauge.rect.height) + " pixels high for " + std::to_string(height));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/panel_config_fuzz.XXXXXX";
    REQUIRE(mkdtemp(folder) != nullptr, "a folder in /tmp");
    Root = folder;
    std::atexit([] { std::error_code ignored; fs::remove_all(Root, ignored); });
    Write(Root / "Aircraft/Twin/Panel/panel.bmp", Bmp(100, 80, 8));
    Write(Root / "Aircraft/Twin/Panel/radios.bmp", Bmp(40, 30, 24));
    Write(Root / "Aircraft/Other/Panel/panel.bmp", Bmp(64, 48, 8));
    Write(Root / "Aircraft/Other/Panel/panel.cfg", Read(SOURCE_DIR "/preview/sample_panel/panel.cfg"));
    fs::create_directories(Root / "Gauges");
    for (const char* module : {"Verrack.gau", "Ostlin.gau"}) {
        std::error_code missing;
        fs::copy_file(fs::path(SOURCE_DIR "/dist") / module, Root / "Gauges" / module, missing);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = InputText(data, size);
    const std::string cfgPath = (Root / "Aircraft/Twin/Panel/panel.cfg").string();
    Write(cfgPath, text);
    PanelSource source;
    try {
        source = ReadPanelSource(cfgPath);
    } catch (const PanelError& error) {
        PropertyFailed("the panel.cfg written reads", __FILE__, __LINE__, error.what());
    }
    const Checker checker(cfgPath, text);
    for (const PanelFinding& finding : source.findings) checker.requireFinding(finding);
    if (source.windowsPath != cfgPath) return 0;  // the windows are another file's

    for (const PanelWindow& window : source.config.windows) {
        checker.requireOnLine(window.line, window.section, "section");
        const WindowLayout layout = LayOutWindow(source, window, {});
        for (const PanelFinding& finding : layout.allFindings()) checker.requireFinding(finding);
        for (const GaugeLayout& gauge : layout.gauges) {
            checker.requireOnLine(gauge.line.line, gauge.line.key, "gauge line");
            CheckShape(layout, gauge);
        }
    }
    return 0;
}
