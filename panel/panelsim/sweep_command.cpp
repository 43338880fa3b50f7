// sweep_command.cpp - `panelsim sweep`: a gauge over a range of one variable, as a contact sheet
// of labelled frames and, with --plot, a plot of each value routine's result against it.
#include <cmath>

#include "commands.h"
#include "contact_sheet.h"
#include "gauge_session.h"
#include "output_file.h"
#include "png_output.h"
#include "svg_plot.h"
#include "value_script.h"

namespace {

const char* const Help =
    "usage: panelsim sweep MODULE.gau --var VAR --from A --to B --steps K [--set VAR=VALUE]...\n"
    "                      [--fail CODE]... [--script FILE] [--scale N] -o SHEET.png [--plot PLOT.svg]\n"
    "\n"
    "Installs the gauge once, then for k = 0 .. K-1 sets VAR to A + (B - A) k / (K - 1), runs one\n"
    "update and draws a frame. The frames go on a contact sheet, each labelled VAR=VALUE.\n"
    "\n"
    "  --var VAR        the variable swept\n"
    "  --from A, --to B the range, ends included (finite numbers)\n"
    "  --steps K        frames, 1 to 400 (one frame shows A)\n"
    "  --script FILE    other variables over the sweep: line 'K VAR=VALUE...' applies before frame K\n"
    "  --plot PLOT.svg  also plot each value routine's result against VAR\n"
    "  --set, --fail, --scale, -o  as for show\n";

}  // namespace

int SweepCommand(const Words& args, std::ostream& out, std::ostream& err) {
    const Arguments arguments("sweep", args,
                              {SetOption, FailOption, {"--var", true, false}, {"--from", true, false},
                               {"--to", true, false}, {"--steps", true, false}, {"--script", true, false},
                               {"--scale", true, false}, {"-o", true, false}, {"--plot", true, false}},
                              0, 1);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    if (arguments.positionals().empty()) throw UsageError("panelsim sweep: no module given (see panelsim sweep --help)");
    const uint32_t var = ParseVariableNumber(arguments.required("--var"), "--var");
    const double from = ParseValue(arguments.required("--from"), "--from");
    const double to = ParseValue(arguments.required("--to"), "--to");
    if (!std::isfinite(from) || !std::isfinite(to)) throw UsageError("panelsim sweep: --from and --to must be finite");
    const long steps = ParseWhole(arguments.required("--steps"), 1, 400, "--steps");
    const std::string& sheetPath = arguments.required("-o");
    const int scale = arguments.has("--scale") ? static_cast<int>(ParseWhole(arguments.value("--scale"), 1, 16, "--scale")) : 1;
    const ValueScript script = arguments.has("--script") ? ValueScript::Load(arguments.value("--script")) : ValueScript();

    GaugeSession session(arguments.positionals()[0]);
    Panel& panel = session.panel();
    ApplySetsAndFailures(arguments, panel);
    session.install();

    std::vector<LabelledFrame> frames;
    PlotSpec plot;
    std::vector<const ElementBase*> valued;
    for (long k = 0; k < steps; ++k) {
        const double value = steps == 1 ? from : from + (to - from) * static_cast<double>(k) / static_cast<double>(steps - 1);
        script.applyBefore(static_cast<uint32_t>(k), panel.variables());
        panel.variables().set(var, value);
        session.update();
        session.draw();
        frames.push_back({panel.frame(), std::to_string(var) + "=" + FormatValue(value)});
        plot.x.push_back(value);
        for (const auto& [element, state] : panel.elementStates()) {
            if (!state.hasValue) continue;
            size_t s = 0;
            while (s < valued.size() && valued[s] != element) ++s;
            if (s == valued.size()) {
                valued.push_back(element);
                plot.series.push_back({DescribeElement(element), std::vector<double>(static_cast<size_t>(k), NAN),
                                       element->kind == ImageSetKind});
            }
            plot.series[s].y.push_back(state.value);
        }
    }
    ReportWarnings(panel, err);

    const std::string sheet = EncodePng(ComposeContactSheet(frames), scale);
    std::string svg;
    if (arguments.has("--plot")) {
        const std::string& path = session.module().path();
        const std::string file = path.substr(path.find_last_of("/\\") + 1);  // npos + 1 is 0
        plot.title = file + ": value routine result against variable " + std::to_string(var);
        plot.xTitle = "variable " + std::to_string(var);
        plot.yTitle = "value routine result";
        svg = RenderSvgPlot(plot);
    }
    WriteFileAtomically(sheetPath, sheet);
    if (arguments.has("--plot")) WriteFileAtomically(arguments.value("--plot"), svg);
    return 0;
}
