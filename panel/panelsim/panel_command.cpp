// panel_command.cpp - `panelsim panel`: a window of an aircraft's panel.cfg drawn with its
// gauges, and what is wrong with its gauge lines.
#include "command_outputs.h"
#include "commands.h"
#include "panel_drawing.h"
#include "png_output.h"

namespace {

const char* const Help =
    "usage: panelsim panel PANEL.CFG [--window N|IDENT] [--gauges DIR]... [--set VAR=VALUE]...\n"
    "                      [--fail CODE]... [--scale N] [-o OUT.png] [--check]\n"
    "\n"
    "Reads an aircraft's panel.cfg as Flight Simulator 98 does, finds each gaugeNN line's\n"
    "FILE.gau and draws the window's bitmap with every gauge at its X, Y, scaled to its W[, H].\n"
    "Gauges are drawn through their modules after one update; one that cannot be drawn is an\n"
    "outlined box labelled FILE!NAME. Each problem is a line PANEL.CFG:LINE: KEY: problem.\n"
    "\n"
    "  --window N|IDENT  the window: its number, ident, section name or title (default: the\n"
    "                    first); --check without it checks every window\n"
    "  --gauges DIR      look for gauge files here first (repeatable); then in the simulator's\n"
    "                    Gauges folder three levels above panel.cfg, then beside panel.cfg\n"
    "  --set VAR=VALUE   simulator variable VAR reads VALUE (any number, nan, inf, -inf)\n"
    "  --fail CODE       failure CODE is active\n"
    "  --scale N         enlarge each pixel of the picture to N x N (1 to 16; default 1)\n"
    "  -o OUT.png        the picture to write (- for standard output); its findings go to stderr\n"
    "  --check           print the findings on stdout, and no picture unless -o is given\n"
    "\n"
    "Exit status: 0 drawn, with warnings at most; 1 a finding that keeps a gauge (or the\n"
    "window) off the panel, or an unreadable panel.cfg; 2 a wrong command line.\n";

// What the command line gives, as text until it is read strictly.
struct PanelWords {
    std::string cfg, window, scale = "1", output;
    std::vector<std::string> gaugeDirs;
    GaugeWords gauge;
    bool check = false;
    const Option* outputOption = nullptr;  // given at all, even as an empty name
};

// Reads the command line's words into PanelOptions; throws UsageError.
PanelOptions ReadPanelOptions(const PanelWords& words) {
    PanelOptions options;
    options.cfgPath = words.cfg;
    options.window = words.window;
    options.gaugeDirs = words.gaugeDirs;
    for (const std::string& dir : options.gaugeDirs)
        if (dir.empty()) throw UsageError("--gauges: empty folder name");
    const GaugeSettings settings = ReadGaugeSettings(words.gauge);
    options.sets = settings.sets;
    options.failures = settings.fails;
    options.scale = static_cast<int>(ParseWhole(words.scale, 1, 16, "--scale"));
    options.output = words.output;
    options.check = words.check;
    if (Given(words.outputOption) && options.output.empty()) throw UsageError("-o: the file name is empty");
    if (!options.check && options.output.empty())
        throw UsageError("give -o OUT.png for the picture, or --check for the findings alone");
    if (options.check && (options.output == "-" || options.output == "/dev/stdout"))
        throw UsageError("--check prints its findings on standard output; -o - would mix the picture into them");
    return options;
}

std::string WindowNames(const PanelConfig& config) {
    std::string names;
    for (const PanelWindow& window : config.windows) {
        names += (names.empty() ? "" : ", ") + window.section;
        if (!window.ident.empty()) names += " (" + window.ident + ")";
    }
    return names;
}

std::string Count(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

int RunPanel(const PanelWords& words, CommandContext& context) {
    const PanelOptions options = ReadPanelOptions(words);
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    CommandOutputs outputs(context);
    if (!options.output.empty()) outputs.plan("-o", options.output);
    const PanelConfig config = ReadPanelConfig(options.cfgPath);
    if (config.windows.empty()) throw PanelError(options.cfgPath + ": no [WindowNN] section; nothing to draw");

    std::vector<const PanelWindow*> windows;
    const PanelWindow* drawn = ChooseWindow(config, options.window);
    if (!drawn)
        throw UsageError("--window " + options.window + ": " + options.cfgPath +
                         " has no such window; it has " + WindowNames(config));
    if (options.check && options.window.empty())
        for (const PanelWindow& window : config.windows) windows.push_back(&window);
    else
        windows.push_back(drawn);

    PanelFindings findings = config.findings;
    RgbImage picture;
    size_t gauges = 0;
    for (const PanelWindow* window : windows) {
        DrawnWindow result = DrawPanelWindow(options, *window, window == drawn && !options.output.empty());
        if (window == drawn) picture = std::move(result.image);
        findings.insert(findings.end(), result.findings.begin(), result.findings.end());
        gauges += window->gauges.size();
    }
    SortFindings(findings);

    std::ostream& report = options.check ? out : err;
    size_t errors = 0;
    for (const PanelFinding& finding : findings) {
        report << FormatFinding(options.cfgPath, finding) << "\n";
        errors += finding.error;
    }
    if (options.check) {
        std::string which;
        for (const PanelWindow* window : windows) which += (which.empty() ? "" : ", ") + window->section;
        out << options.cfgPath << ": " << which << ": " << Count(gauges, "gauge") << ", " << Count(errors, "error")
            << ", " << Count(findings.size() - errors, "warning") << "\n";
    }
    if (!options.output.empty()) outputs.write({EncodePng(picture, options.scale)});
    return errors ? 1 : 0;
}

}  // namespace

void DeclarePanelCommand(CommandLine& line) {
    auto words = std::make_shared<PanelWords>();
    Command& panel = line.add("panel", Help, [words](CommandContext& context) { return RunPanel(*words, context); });
    Positional(panel, "PANEL.CFG", words->cfg, "panel.cfg");
    Value(panel, "--window", words->window, "N or IDENT, the window to draw");
    Values(panel, "--gauges", words->gaugeDirs, "DIR, a folder of gauge files (repeatable)");
    DeclareGaugeOptions(panel, words->gauge);
    Value(panel, "--scale", words->scale, "N, 1 to 16");
    words->outputOption = Value(panel, "-o", words->output, "OUT.png, or - for standard output");
    Flag(panel, "--check", words->check, "print the findings only");
}
