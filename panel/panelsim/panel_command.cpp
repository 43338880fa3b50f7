// panel_command.cpp - `panelsim panel`: a window of an aircraft's panel.cfg drawn with its
// gauges, and what is wrong with its gauge lines.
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
    "  -o OUT.png        the picture to write; its findings go to stderr\n"
    "  --check           print the findings on stdout, and no picture unless -o is given\n"
    "\n"
    "Exit status: 0 drawn, with warnings at most; 1 a finding that keeps a gauge (or the\n"
    "window) off the panel, or an unreadable panel.cfg; 2 a wrong command line.\n";

// Reads the command line into PanelOptions; throws UsageError.
PanelOptions ReadPanelOptions(const Arguments& arguments) {
    PanelOptions options;
    if (arguments.positionals().empty()) throw UsageError("panelsim panel: no panel.cfg given (see panelsim panel --help)");
    options.cfgPath = arguments.positionals()[0];
    if (arguments.has("--window")) {
        options.window = arguments.value("--window");
        if (options.window.empty()) throw UsageError("panelsim panel: --window: empty; give a number or an ident");
    }
    options.gaugeDirs = arguments.values("--gauges");
    for (const std::string& dir : options.gaugeDirs)
        if (dir.empty()) throw UsageError("panelsim panel: --gauges: empty folder name");
    for (const std::string& text : arguments.values("--set")) options.sets.push_back(ParseAssignment(text, "--set"));
    for (const std::string& text : arguments.values("--fail"))
        options.failures.push_back(static_cast<uint32_t>(ParseWhole(text, 1, 2147483647, "--fail")));
    if (arguments.has("--scale")) options.scale = static_cast<int>(ParseWhole(arguments.value("--scale"), 1, 16, "--scale"));
    if (arguments.has("-o")) {
        options.output = arguments.value("-o");
        if (options.output.empty()) throw UsageError("panelsim panel: -o: empty file name");
    }
    options.check = arguments.has("--check");
    if (!options.check && options.output.empty())
        throw UsageError("panelsim panel: give -o OUT.png for the picture, or --check for the findings alone");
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

}  // namespace

int PanelCommand(const Words& args, std::ostream& out, std::ostream& err) {
    const Arguments arguments("panel", args,
                              {{"--window", true, false}, {"--gauges", true, true}, SetOption, FailOption,
                               {"--scale", true, false}, {"-o", true, false}, {"--check", false, false}},
                              0, 1);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    const PanelOptions options = ReadPanelOptions(arguments);
    const PanelConfig config = ReadPanelConfig(options.cfgPath);
    if (config.windows.empty()) throw PanelError(options.cfgPath + ": no [WindowNN] section; nothing to draw");

    std::vector<const PanelWindow*> windows;
    const PanelWindow* drawn = ChooseWindow(config, options.window);
    if (!drawn)
        throw UsageError("panelsim panel: --window " + options.window + ": " + options.cfgPath +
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
    if (!options.output.empty()) WritePng(options.output, picture, options.scale);
    return errors ? 1 : 0;
}
