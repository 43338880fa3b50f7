// sweep_command.cpp - `panelsim sweep`: a gauge over a range of one variable, as a contact sheet
// of labelled frames and, with --plot, a plot of each value routine's result against it.
#include <cctype>
#include <cmath>
#include <map>

#include "command_outputs.h"
#include "commands.h"
#include "contact_sheet.h"
#include "png_output.h"
#include "paths.h"
#include "progress.h"
#include "run_control.h"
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
    "  --plot PLOT.svg  also plot each value routine's result against VAR; where an image set's\n"
    "                   result changes between two frames, the change is found through the module\n"
    "                   and marked with its value\n"
    "  --set, --fail, --scale, -o  as for show (- writes the sheet, or the plot, to standard output)\n"
    "\n"
    "A sheet larger than 8192 x 8192 pixels, scale included, is refused before any frame is drawn.\n";

constexpr double MaxSheetPixels = 8192.0 * 8192.0;

struct SweepOptions {
    std::string module, var, from, to, steps, script, scale = "1", sheet, plot;
    GaugeOptions gauge;
    CLI::Option* scriptOption = nullptr;
    CLI::Option* plotOption = nullptr;
};

// One warning for a script that sets the swept variable: the sweep's own value wins.
void WarnIfScriptSets(const ValueScript& script, uint32_t var, CommandContext& context) {
    for (const ScriptStep& step : script.steps())
        for (const auto& [id, value] : step.values)
            if (id == var) {
                Warn(context, script.name() + ":" + std::to_string(step.line) + " sets variable " + std::to_string(var) +
                                  ", which the sweep sets itself before every frame: the script's value is not used");
                return;
            }
}

// The value of `element`'s routine after one update with `var` at `x`, or NaN when it has none.
double ReadingAt(GaugeWorker& worker, uint32_t var, double x, const std::string& element) {
    worker.set(var, x);
    worker.update();
    for (const ElementReading& reading : worker.readings())
        if (reading.element == element) return reading.value;
    return NAN;
}

// The shortest decimal within [low, high]: the edge's position as far as the search knows it.
std::string ShortestWithin(double low, double high) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, (low + high) / 2);
        const double value = std::strtod(text, nullptr);
        if (value >= low && value <= high) return text;
    }
    return FormatValue(high);
}

// Where `element`'s result changes between x0 (result y0) and x1 (y1), by bisection through the
// module with the other variables as they were for the later frame. The module's routines cost
// well under a microsecond, so each edge is found to a billionth of the sweep's range. Returns
// nothing when the ends do not give y0 and y1 again (the change came from the script, or the
// element is frozen by a failure): the plot then draws the step halfway.
std::vector<StepEdge> FindEdges(GaugeWorker& worker, uint32_t var, const std::string& element, double x0, double y0,
                                double x1, double y1, double tolerance) {
    if (ReadingAt(worker, var, x0, element) != y0 || ReadingAt(worker, var, x1, element) != y1) return {};
    std::vector<StepEdge> edges;
    double from = x0, level = y0;
    while (level != y1 && edges.size() < 16) {
        double low = from, high = x1, after = y1;
        while (std::fabs(high - low) > tolerance) {
            const double middle = low + (high - low) / 2;
            if (middle == low || middle == high) break;
            const double value = ReadingAt(worker, var, middle, element);
            if (value == level) low = middle;
            else high = middle, after = value;
        }
        if (std::isnan(after)) return {};
        edges.push_back({high, after, ShortestWithin(std::min(low, high), std::max(low, high))});
        from = high, level = after;
    }
    return edges;
}

// Every variable that --set or the script gives, as it was for frame `k`: a variable the script
// names only later holds its --set value, or 0.
std::map<uint32_t, double> VariablesDuring(const ValueScript& script, const GaugeSettings& settings, size_t k) {
    std::map<uint32_t, double> values;
    for (const ScriptStep& step : script.steps())
        for (const auto& [id, value] : step.values) values[id] = 0.0;
    for (const auto& [id, value] : settings.sets) values[id] = value;
    for (const auto& [id, value] : script.stateDuring(static_cast<uint32_t>(k))) values[id] = value;
    return values;
}

int Sweep(const SweepOptions& options, CommandContext& context) {
    const GaugeSettings settings = ReadGaugeOptions(options.gauge);
    const uint32_t var = ParseVariableNumber(options.var, "--var");
    const double from = ParseValue(options.from, "--from");
    const double to = ParseValue(options.to, "--to");
    if (!std::isfinite(from) || !std::isfinite(to)) throw UsageError("--from and --to must be finite numbers");
    const long steps = ParseWhole(options.steps, 1, 400, "--steps");
    const int scale = static_cast<int>(ParseWhole(options.scale, 1, 16, "--scale"));
    CommandOutputs outputs(context);
    outputs.plan("-o", options.sheet);
    const bool plotting = Given(options.plotOption);
    if (plotting) outputs.plan("--plot", options.plot);
    RequireReadable(options.module);
    const ValueScript script = LoadScript(options.scriptOption, options.script);
    WarnIfScriptSets(script, var, context);
    if (script.length() > static_cast<uint32_t>(steps))
        Warn(context, script.name() + " runs to frame " + std::to_string(script.length() - 1) + ", but the sweep has " +
                          std::to_string(steps) + " frames: its later lines are not used");

    // The values swept, and their labels: the ends as given, the others in their shortest form.
    std::vector<double> xs;
    std::vector<std::string> labels;
    for (long k = 0; k < steps; ++k) {
        const bool last = k == steps - 1 && steps > 1;
        const double x = k == 0 ? from : last ? to : from + (to - from) * static_cast<double>(k) / static_cast<double>(steps - 1);
        xs.push_back(x);
        std::string text = k == 0 ? options.from : last ? options.to : FormatValue(x);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));  // the font's letters
        labels.push_back(std::to_string(var) + "=" + text);
    }

    const std::unique_ptr<GaugeWorker> worker = OpenGauge(options.module);
    const GaugeOutline outline = InstallGauge(*worker, settings, context);
    ContactSheet sheet(outline.width, outline.height, labels);
    const double pixels = static_cast<double>(sheet.width()) * sheet.height() * scale * scale;
    if (pixels > MaxSheetPixels)
        throw UsageError("-o " + options.sheet + ": a sheet of " + std::to_string(sheet.width() * scale) + " x " +
                         std::to_string(sheet.height() * scale) + " pixels is too large (at most " +
                         std::to_string(static_cast<long long>(MaxSheetPixels)) +
                         " pixels); use fewer --steps or a smaller --scale");
    sheet.start();

    std::vector<PlotSeries> series;
    std::map<std::string, size_t> seriesOf;
    Progress progress(context, "frame", steps);
    for (long k = 0; k < steps; ++k) {
        StopIfInterrupted();
        for (const auto& [id, value] : script.valuesBefore(static_cast<uint32_t>(k))) worker->set(id, value);
        worker->set(var, xs[k]);
        worker->update();
        for (const ElementReading& reading : worker->readings()) {
            auto [at, added] = seriesOf.emplace(reading.element, series.size());
            if (added)
                series.push_back({reading.element, std::vector<double>(static_cast<size_t>(k), NAN),
                                  reading.kind == ImageSetKind, {}});
            series[at->second].y.push_back(reading.value);
        }
        sheet.place(static_cast<size_t>(k), worker->draw());
        progress.done(k + 1);
    }

    PlotSpec plot;
    if (plotting) {
        const double tolerance = std::max(std::fabs(to - from), std::fabs(from) * 1e-12) * 1e-9;
        for (PlotSeries& s : series) {
            if (!s.steps) continue;
            s.edges.resize(s.y.size());
            for (size_t i = 1; i < s.y.size(); ++i) {
                if (s.y[i] == s.y[i - 1] || !std::isfinite(s.y[i]) || !std::isfinite(s.y[i - 1])) continue;
                StopIfInterrupted();
                for (const auto& [id, value] : VariablesDuring(script, settings, i)) worker->set(id, value);
                s.edges[i] = FindEdges(*worker, var, s.name, xs[i - 1], s.y[i - 1], xs[i], s.y[i], tolerance);
            }
        }
        plot.title = BaseName(options.module) + ": value routine result against variable " + std::to_string(var);
        plot.xTitle = "variable " + std::to_string(var);
        plot.yTitle = "value routine result";
        plot.x = xs;
        plot.series = std::move(series);
    }
    worker->release();
    ReportWarnings(*worker, context);

    std::vector<std::string> files{EncodePng(sheet.image(), scale)};
    if (plotting) files.push_back(RenderSvgPlot(plot));
    outputs.write(files);
    return 0;
}

}  // namespace

void DeclareSweepCommand(CommandLine& line) {
    auto options = std::make_shared<SweepOptions>();
    CLI::App& sweep = line.add("sweep",
                               "sweep MODULE.gau --var VAR --from A --to B --steps K [--set VAR=VALUE]... [--fail CODE]...\n"
                               "        [--script FILE] [--scale N] -o SHEET.png [--plot PLOT.svg]",
                               Help, [options](CommandContext& context) { return Sweep(*options, context); });
    Positional(sweep, "MODULE.gau", options->module, "the module");
    DeclareGaugeOptions(sweep, options->gauge);
    Required(Value(sweep, "--var", options->var, "VAR, a variable number"));
    Required(Value(sweep, "--from", options->from, "A, a finite number"));
    Required(Value(sweep, "--to", options->to, "B, a finite number"));
    Required(Value(sweep, "--steps", options->steps, "K, 1 to 400"));
    options->scriptOption = Value(sweep, "--script", options->script, "a script file");
    Value(sweep, "--scale", options->scale, "N, 1 to 16");
    Required(Value(sweep, "-o", options->sheet, "SHEET.png, or - for standard output"));
    options->plotOption = Value(sweep, "--plot", options->plot, "PLOT.svg, or - for standard output");
}
