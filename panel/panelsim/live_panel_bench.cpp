// live_panel_bench.cpp - the live panel's server cost on a 30-gauge window, per change.
//
// Two panels of 30 gauges on a 1280 x 960 bitmap, in a folder of their own: one of 30 copies of
// the first module, where a variable it reads is read by every gauge; one of 29 copies of it and
// one of the second module, where a variable only the second reads is read by one gauge. Each
// change is a /layers request as the page makes it (the values, and what the page holds), timed
// in this process on the live panel itself: the modules run in their workers as in the viewer,
// and the figure is the server's, HTTP left out. A drag step asks nothing of the server; its line
// says what a request with the gauge moved would cost, and that it sends no layer.
#include "panelsim/live_panel_bench.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/panel_error.h"
#include "files/paths.h"
#include "panelsim/run_control.h"
#include "view/panel_view.h"
#include "worker/gauge_worker.h"

namespace panel::panelsim {

using view::PanelView;

namespace {

namespace fs = std::filesystem;

constexpr int WindowWidth = 1280, WindowHeight = 960, PlacedGauges = 30, ChangesTimed = 40;

double Seconds() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, (values.size() * 95 + 99) / 100 - 1)];
}

// A 24-bit bitmap of bands of colour.
std::string BandedBitmap() {
    const int row = (WindowWidth * 3 + 3) / 4 * 4;
    std::string bmp(54 + static_cast<size_t>(row) * WindowHeight, '\0');
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4), put(14, 40, 4), put(18, WindowWidth, 4), put(22, WindowHeight, 4), put(26, 1, 2), put(28, 24, 2);
    for (int y = 0; y < WindowHeight; ++y)
        for (int x = 0; x < WindowWidth; ++x) {
            const size_t at = 54 + static_cast<size_t>(y) * row + x * 3;
            bmp[at] = static_cast<char>(40 + x % 64), bmp[at + 1] = static_cast<char>(50 + y % 48), bmp[at + 2] = 60;
        }
    return bmp;
}

// A panel in `folder` of `modules[i]`'s copies, one gauge line each, on a grid.
std::string WritePanel(const fs::path& folder, const std::vector<std::string>& modules) {
    fs::create_directories(folder / "Gauges");
    const fs::path panel = folder / "Aircraft" / "Bench" / "Panel";  // where the simulator keeps it
    fs::create_directories(panel);
    std::ofstream(panel / "panel.bmp", std::ios::binary) << BandedBitmap();
    std::ostringstream cfg;
    cfg << "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=panel.bmp\r\nsize_mm=" << WindowWidth << "\r\n";
    for (int i = 0; i < PlacedGauges; ++i) {
        const std::string name = "G" + std::to_string(i);
        fs::copy_file(modules[i], folder / "Gauges" / (name + ".gau"), fs::copy_options::overwrite_existing);
        cfg << "gauge" << (i < 10 ? "0" : "") << i << "=" << name << ", " << 10 + (i % 6) * 210 << ", "
            << 10 + (i / 6) * 190 << "\r\n";
    }
    std::ofstream(panel / "panel.cfg", std::ios::binary) << cfg.str();
    return (panel / "panel.cfg").string();
}

// The first variable `module` reads that `other` does not, or its first when `other` is empty.
uint32_t VariableOf(const std::string& module, const std::string& other) {
    std::vector<uint32_t> others;
    if (!other.empty()) {
        worker::GaugeWorker worker(other);
        worker.install();
        others = worker.outline().variables;
    }
    worker::GaugeWorker worker(module);
    worker.install();
    for (uint32_t id : worker.outline().variables)
        if (std::find(others.begin(), others.end(), id) == others.end()) return id;
    throw files::PanelError(module + " reads no variable" + (other.empty() ? "" : " that " + other + " does not"));
}

struct Figures {
    std::vector<double> ms, modules;  // the request's, and of it the modules' updates and draws
    size_t sent = 0;  // layers sent, of the last change
};

// `ChangesTimed` changes of `variable` (or, with `drag`, steps of a drag of gauge07), each asked for
// as the page asks: with what the previous answer said it holds.
Figures TimeChanges(PanelView& view, uint32_t variable, bool drag) {
    view::PanelRequest request;
    request.since = "";
    Figures figures;
    for (int i = -1; i < ChangesTimed; ++i) {
        StopIfInterrupted();
        request.settings.sets = {{variable, 10000.0 + 700.0 * (i + 1)}};
        if (drag && i >= 0) {
            request.settings.sets.clear();
            panelcfg::GaugeMove move;
            move.key = "gauge07";
            move.x = 10 + (7 % 6) * 210 + i;
            move.y = 10 + (7 / 6) * 190 + i / 2;
            request.moves = {move};
        }
        const double start = Seconds();
        const view::PanelLayers answer = view.layers(request);
        if (i >= 0) {
            figures.ms.push_back((Seconds() - start) * 1e3);
            figures.modules.push_back(answer.drawMilliseconds);
            figures.sent = answer.sent;
        }
        const size_t length = static_cast<uint8_t>(answer.message[0]) | static_cast<uint8_t>(answer.message[1]) << 8 |
                              static_cast<uint8_t>(answer.message[2]) << 16;
        const std::string header = answer.message.substr(4, length);
        const size_t at = header.find("\"since\":\"") + 9;
        request.since = header.substr(at, header.find('"', at) - at);
    }
    return figures;
}

void PrintFigures(std::ostream& out, const char* what, const Figures& figures) {
    char line[240];
    std::snprintf(line, sizeof line,
                  "  %-34s %7.2f ms median, %7.2f ms 95th percentile (modules %6.2f ms), %2zu layers sent\n", what,
                  MedianOf(figures.ms), Percentile95(figures.ms), MedianOf(figures.modules), figures.sent);
    out << line << std::flush;
}

}  // namespace

void BenchLivePanel(const std::vector<std::string>& modules, std::ostream& out) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    const fs::path folder = fs::path(std::string(temp, length)) / ("panelsim-bench-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder);
    std::ostringstream ignored;
    try {
        out << "live panel, 1280 x 960, 30 gauges (server time per /layers request, HTTP left out)\n" << std::flush;
        {
            const std::string cfg = WritePanel(folder / "all", std::vector<std::string>(PlacedGauges, modules[0]));
            view::PanelViewOptions options;
            options.cfgPath = cfg;
            PanelView view(options, ignored);
            const uint32_t variable = VariableOf(modules[0], "");
            PrintFigures(out, ("variable " + std::to_string(variable) + ", read by all 30").c_str(), TimeChanges(view, variable, false));
            PrintFigures(out, "drag step (the page asks nothing)", TimeChanges(view, variable, true));
            view.release();
        }
        if (modules.size() > 1) {
            std::vector<std::string> placed(PlacedGauges - 1, modules[0]);
            placed.push_back(modules[1]);
            const std::string cfg = WritePanel(folder / "one", placed);
            view::PanelViewOptions options;
            options.cfgPath = cfg;
            PanelView view(options, ignored);
            const uint32_t variable = VariableOf(modules[1], modules[0]);
            PrintFigures(out, ("variable " + std::to_string(variable) + ", read by 1 of 30").c_str(), TimeChanges(view, variable, false));
            view.release();
        } else {
            out << "  (a variable read by one gauge of 30 wants a second module that reads another)\n";
        }
    } catch (...) {
        std::error_code ignore;
        fs::remove_all(folder, ignore);
        throw;
    }
    std::error_code ignore;
    fs::remove_all(folder, ignore);
}

}  // namespace panel::panelsim
