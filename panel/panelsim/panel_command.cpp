// panel_command.cpp - `panelsim panel`: a window of an aircraft's panel.cfg drawn with its
// gauges, and what is wrong with its gauge lines.
#include <filesystem>
#include <system_error>

#include "panelcfg/panel_drawing.h"
#include "panelsim/command_outputs.h"
#include "panelsim/commands.h"
#include "pictures/png_output.h"

namespace panel::panelsim {

using files::UsageError;
using panelcfg::PanelFinding;
using panelcfg::PanelOptions;
using panelcfg::PanelWindow;

namespace {

// Checks an aircraft's panel and, on request, paints one of its windows. The option words are
// collected as text, turned into values in one strict pass, and only then is panel.cfg read.
// Findings are streamed as each window is handled, while the summary lines are held back to the
// end. One error count, fed first by the findings outside the windows and then by each window's
// own, decides the exit status. The picture's name is planned before panel.cfg is read, and the
// picture is written last.
const CommandHelp PanelHelp{
    "an aircraft's panel.cfg read as the simulator reads it: a window drawn, its lines checked",
    "Reads an aircraft's panel.cfg as Flight Simulator 98 does (following [fltsim] alias=), finds\n"
    "each gaugeNN line's FILE.gau and draws the window's bitmap with every gauge at its X, Y,\n"
    "W[, H] in the window's size_mm units (pixels without size_mm; without W, the gauge's default\n"
    "width). Gauges are drawn through their modules after one update; one that cannot be drawn\n"
    "is an outlined box labelled FILE!NAME. Pure black in the window's bitmap is see-through in\n"
    "the simulator, which shows the view outside there: the picture shows it as --outside says.\n"
    "Each problem is a line PANEL.CFG:LINE: KEY: problem.\n"
    "The picture is written whenever the window's bitmap can be read, and never without it.\n",
    "Exit status: 0 drawn, with warnings at most; 1 a finding that keeps a gauge (or the\n"
    "window) off the panel, or an unreadable panel.cfg; 2 a wrong command line.\n"};

// What the command line gives, as text until it is read strictly.
struct PanelWords {
    // Defaults are text like typed words, so "1" and "checker" go through the same parsing as a
    // value from the user.
    std::string cfg, window, scale = "1", outside = "checker", output;
    std::vector<std::string> gaugeDirs;
    values::GaugeWords gauge;
    bool check = false;
    const Option* outputOption = nullptr;  // given at all, even as an empty name
};

// Reads the command line's words into PanelOptions; throws UsageError.
PanelOptions ReadPanelOptions(const PanelWords& words) {
    PanelOptions options;
    options.cfgPath = words.cfg;
    options.window = words.window;
    options.gaugeDirs = words.gaugeDirs;
    for (const std::string& dir : options.gaugeDirs) {
        if (dir.empty()) throw UsageError("--gauges: empty folder name");
        std::error_code error;
        // The error_code form does not throw. A path whose status cannot be had, for whatever
        // reason, counts as not existing and gets the "no such folder" message.
        const auto status = std::filesystem::status(dir, error);
        if (!std::filesystem::exists(status)) throw UsageError("--gauges " + dir + ": no such folder");
        if (!std::filesystem::is_directory(status)) throw UsageError("--gauges " + dir + ": a file, not a folder");
    }
    const values::GaugeSettings settings = values::ReadGaugeSettings(words.gauge);
    options.sets = settings.sets;
    options.failures = settings.fails;
    options.scale = static_cast<int>(values::ParseWhole(words.scale, 1, 16, "--scale"));
    options.outside = ReadOutsideView(words.outside);
    options.output = words.output;
    options.check = words.check;
    // An empty -o name and no -o at all both leave the output empty; only the option itself tells
    // them apart. This must come before the next test, and it also stops --check with an empty
    // name from passing as --check alone.
    if (Given(words.outputOption) && options.output.empty()) throw UsageError("-o: the file name is empty");
    if (!options.check && options.output.empty())
        throw UsageError("give -o OUT.png for the picture, or --check for the findings alone");
    // Without --check the findings go to stderr, so the picture may then have standard output to
    // itself.
    if (options.check && (options.output == "-" || options.output == "/dev/stdout"))
        throw UsageError("--check prints its findings on standard output; -o - would mix the picture into them");
    return options;
}

// Lists the windows for the --window usage error: section names, each with its ident in brackets
// when it has one, as in "Window00 (MAIN), Window01".
std::string WindowNames(const panelcfg::PanelConfig& config) {
    std::string names;
    for (const PanelWindow& window : config.windows) {
        names += (names.empty() ? "" : ", ") + window.section;
        if (!window.ident.empty()) names += " (" + window.ident + ")";
    }
    return names;
}

std::string Count(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// Each finding is an error or, failing that, a warning: five findings with two errors give "2
// errors, 3 warnings". The errors are added to the caller's total, not assigned, so successive
// calls accumulate; a null pointer skips that.
std::string Summary(const panelcfg::PanelFindings& findings, size_t* errors) {
    size_t count = 0;
    for (const PanelFinding& finding : findings) count += finding.error;
    if (errors) *errors += count;
    return Count(count, "error") + ", " + Count(findings.size() - count, "warning");
}

int RunPanel(const PanelWords& words, CommandContext& context) {
    const PanelOptions options = ReadPanelOptions(words);
    std::ostream& err = context.err;
    // With --check the findings are the command's result and belong on stdout; otherwise they go
    // to stderr, clear of a picture sent to stdout.
    std::ostream& report = options.check ? context.out : err;
    CommandOutputs outputs(context);
    if (!options.output.empty()) outputs.plan("-o", options.output);
    const panelcfg::PanelSource source = panelcfg::ReadPanelSource(options.cfgPath);
    const panelcfg::PanelConfig& config = source.config;
    size_t errors = 0;
    // This is the summary of the findings outside the windows, not the --outside view. It is
    // printed only near the end, but its errors must enter the total here, because the test for a
    // file without windows depends on them.
    const std::string outside = Summary(source.findings, &errors);
    for (const PanelFinding& finding : source.findings)
        report << panelcfg::FormatFinding(options.cfgPath, finding) << "\n";
    if (config.windows.empty()) {
        // An error already printed explains the failure, so status 1 is enough. With warnings
        // alone, or no findings, nothing would say why there is no result, so the message is
        // thrown below.
        if (errors) {  // an alias that leads nowhere: its finding says so
            if (!options.output.empty()) err << "panelsim panel: " << options.output << ": not written: no window to draw\n";
            return 1;
        }
        throw files::PanelError(source.windowsPath + ": no [WindowNN] section; nothing to draw");
    }

    // These point into source.config, as the chosen window must too, because the loop compares
    // addresses to find the one to paint.
    std::vector<const PanelWindow*> windows;
    const PanelWindow* drawn = panelcfg::ChooseWindow(config, options.window);
    if (!drawn)
        throw UsageError("--window " + options.window + ": " + source.windowsPath +
                         " has no such window; it has " + WindowNames(config));
    // Only --check without --window covers the whole file. Otherwise the list holds just the
    // chosen window, which is the default one when none was named.
    if (options.check && options.window.empty())
        for (const PanelWindow& window : config.windows) windows.push_back(&window);
    else
        windows.push_back(drawn);

    // Stays empty unless the chosen window yields an image, which is how the last step knows
    // whether there is anything to write.
    std::optional<pictures::RgbImage> picture;
    std::vector<std::string> summaries;
    for (const PanelWindow* window : windows) {
        // With --check, -o and no --window, each window is checked but just the chosen one is
        // painted. Without -o none is.
        const bool draw = window == drawn && !options.output.empty();
        panelcfg::DrawnWindow result = panelcfg::DrawPanelWindow(options, source, *window, draw);
        if (draw) picture = std::move(result.image);
        const panelcfg::PanelFindings findings = result.layout.allFindings();
        for (const PanelFinding& finding : findings)
            report << panelcfg::FormatFinding(options.cfgPath, finding) << "\n";
        // The window's errors join the same total, so one bad window makes the whole run return 1.
        summaries.push_back(source.windowsPath + ": " + window->section + ": " + Count(window->gauges.size(), "gauge") +
                            ", " + Summary(findings, &errors));
    }
    if (options.check) {
        if (!source.findings.empty()) context.out << options.cfgPath << ": outside the windows: " << outside << "\n";
        for (const std::string& summary : summaries) context.out << summary << "\n";
    }
    // The picture is written whenever the window's bitmap could be read, gauges in error or not.
    if (!options.output.empty()) {
        if (picture) outputs.write({pictures::EncodePng(*picture, options.scale)});
        else err << "panelsim panel: " << options.output << ": not written: the window's bitmap cannot be read\n";
    }
    // The status rests on error findings alone: warnings leave it at 0, and the "not written"
    // message does not change it.
    return errors ? 1 : 0;
}

}  // namespace

// The options are declared on the members of a shared struct. The lambda's copy of the pointer
// keeps that struct alive after this routine returns, until the command runs and reads it.
void DeclarePanelCommand(CommandLine& line) {
    auto words = std::make_shared<PanelWords>();
    Command& panel = line.add("panel", PanelHelp, [words](CommandContext& context) { return RunPanel(*words, context); });
    Positional(panel, "PANEL.CFG", words->cfg, "panel.cfg");
    Value(panel, "--window", words->window, "N|IDENT",
          "the window: its number, ident, section name or title (default: the first); --check reports its "
          "lines alone, and without it every window");
    Values(panel, "--gauges", words->gaugeDirs, "DIR",
           "look for gauge files here first (repeatable); then in the simulator's Gauges folder three levels "
           "above panel.cfg (one found only beside panel.cfg is an error: only later simulators look there)");
    DeclareGaugeOptions(panel, words->gauge);
    Value(panel, "--scale", words->scale, "N", "enlarge each pixel of the picture to N x N (1 to 16; default 1)");
    Value(panel, "--outside", words->outside, "checker|sky|black",
          "what shows through the bitmap's see-through black: checker (a light checkerboard, the default), "
          "sky, or black (the bitmap as it is)");
    words->outputOption = Value(panel, "-o", words->output, "OUT.png",
                                "the picture to write (- for standard output); its findings go to stderr");
    Flag(panel, "--check", words->check, "print the findings on stdout, and no picture unless -o is given");
}

}  // namespace panel::panelsim
