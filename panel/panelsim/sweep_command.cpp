// sweep_command.cpp - `panelsim sweep`: a gauge over a range of one variable, as a contact sheet
// of labelled frames and, with --plot, a plot of each value routine's result against it.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "files/paths.h"
#include "files/text.h"
#include "panelsim/command_outputs.h"
#include "panelsim/commands.h"
#include "panelsim/contact_sheet.h"
#include "panelsim/progress.h"
#include "panelsim/run_control.h"
#include "panelsim/svg_plot.h"
#include "panelsim/sweep_labels.h"
#include "pictures/png_output.h"
#include "values/value_script.h"

namespace panel::panelsim {

using values::GaugeSettings;
using values::ValueScript;
using worker::GaugeWorker;

namespace {

const CommandHelp SweepHelp{
    "one variable swept over a range: a contact sheet of frames, and a plot",
    "Installs the gauge once, then for k = 0 .. K-1 sets VAR to A + (B - A) k / (K - 1), runs one\n"
    "update and draws a frame. The frames go on a contact sheet, each labelled VAR=VALUE.\n",
    "A sheet larger than 8192 x 8192 pixels, scale included, is refused before any frame is drawn.\n"};

constexpr double MaxSheetPixels = 8192.0 * 8192.0;

// What the command line gives, as text until it is read strictly.
struct SweepWords {
    std::string module, var, from, to, steps, script, scale = "1", sheet, plot;
    values::GaugeWords gauge;
    const Option* scriptOption = nullptr;
    const Option* plotOption = nullptr;
};

struct SweepOptions {
    std::string module, sheet, plot;  // plot empty: no plot
    GaugeSettings settings;
    uint32_t var = 0;
    double from = 0, to = 0;
    std::string fromText, toText;     // as given, for the labels
    long steps = 1;
    int scale = 1;
};

SweepOptions ReadSweepOptions(const SweepWords& words) {
    SweepOptions options{words.module, words.sheet, words.plot, values::ReadGaugeSettings(words.gauge)};
    options.var = values::ParseVariableNumber(words.var, "--var");
    options.from = values::ParseValue(words.from, "--from");
    options.to = values::ParseValue(words.to, "--to");
    if (!std::isfinite(options.from) || !std::isfinite(options.to))
        throw files::UsageError("--from and --to must be finite numbers");
    options.fromText = words.from;
    options.toText = words.to;
    options.steps = values::ParseWhole(words.steps, 1, 400, "--steps");
    options.scale = static_cast<int>(values::ParseWhole(words.scale, 1, 16, "--scale"));
    return options;
}

// One warning for a script that sets the swept variable: the sweep's own value wins.
void WarnIfScriptSets(const ValueScript& script, uint32_t var, CommandContext& context) {
    for (const values::ScriptStep& step : script.steps())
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
    for (const worker::ElementReading& reading : worker.readings())
        if (reading.element == element) return reading.value;
    return NAN;
}

// The shortest decimal within [low, high]: the edge's position as far as the search knows it.
std::string ShortestWithin(double low, double high) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, (low + high) / 2);
        double value = 0;
        std::from_chars(text, text + std::strlen(text), value);  // no locale
        if (value >= low && value <= high) return text;
    }
    return worker::FormatValue(high);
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
    for (const values::ScriptStep& step : script.steps())
        for (const auto& [id, value] : step.values) values[id] = 0.0;
    for (const auto& [id, value] : settings.sets) values[id] = value;
    for (const auto& [id, value] : script.stateDuring(static_cast<uint32_t>(k))) values[id] = value;
    return values;
}

int Sweep(const SweepWords& words, CommandContext& context) {
    const SweepOptions options = ReadSweepOptions(words);
    const GaugeSettings& settings = options.settings;
    const uint32_t var = options.var;
    const double from = options.from, to = options.to;
    const long steps = options.steps;
    const int scale = options.scale;
    CommandOutputs outputs(context);
    outputs.plan("-o", options.sheet);
    const bool plotting = Given(words.plotOption);
    if (plotting) outputs.plan("--plot", options.plot);
    files::RequireReadable(options.module);
    const ValueScript script = LoadScript(words.scriptOption, words.script);
    WarnIfScriptSets(script, var, context);
    if (script.length() > static_cast<uint32_t>(steps))
        Warn(context, script.name() + " runs to frame " + std::to_string(script.length() - 1) + ", but the sweep has " +
                          std::to_string(steps) + " frames: its later lines are not used");

    // The values swept, and their labels.
    std::vector<double> xs;
    for (long k = 0; k < steps; ++k) {
        const bool last = k == steps - 1 && steps > 1;
        xs.push_back(k == 0 ? from : last ? to : from + (to - from) * static_cast<double>(k) / static_cast<double>(steps - 1));
    }
    std::vector<std::string> labels;
    for (const std::string& text : SweepValueTexts(xs, options.fromText, options.toText))
        labels.push_back(std::to_string(var) + "=" + files::Lower(text));  // 1e+06, nan, inf

    const std::unique_ptr<GaugeWorker> worker = OpenGauge(options.module);
    const worker::GaugeOutline outline = InstallGauge(*worker, settings, context);
    if (!ReadsVariable(outline, var))
        Warn(context, "--var " + std::to_string(var) + " changes nothing: " + VariablesRead(outline) + ", not " +
                          std::to_string(var) + "; every frame is the same");
    WarnOfUnreadScript(script, outline, context);
    ContactSheet sheet(outline.width, outline.height, labels);
    const double pixels = static_cast<double>(sheet.width()) * sheet.height() * scale * scale;
    if (pixels > MaxSheetPixels)
        throw files::UsageError("-o " + options.sheet + ": a sheet of " + std::to_string(sheet.width() * scale) +
                                " x " + std::to_string(sheet.height() * scale) + " pixels is too large (at most " +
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
        for (const worker::ElementReading& reading : worker->readings()) {
            auto [at, added] = seriesOf.emplace(reading.element, series.size());
            if (added)
                series.push_back({reading.element, std::vector<double>(static_cast<size_t>(k), NAN),
                                  reading.kind == ImageSetKind, {}});
            series[at->second].y.push_back(reading.value);
        }
        sheet.place(static_cast<size_t>(k), worker->draw());
        progress.done(k + 1);
    }

    PlotContent plot;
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
        plot.title = files::BaseName(options.module) + ": value routine result against variable " + std::to_string(var);
        plot.xTitle = "variable " + std::to_string(var);
        plot.yTitle = "value routine result";
        plot.x = xs;
        plot.series = std::move(series);
    }
    worker->release();
    ReportWarnings(*worker, context);

    std::vector<std::string> files{pictures::EncodePng(sheet.image(), scale)};
    if (plotting) files.push_back(RenderSvgPlot(plot));
    outputs.write(files);
    return 0;
}

}  // namespace

void DeclareSweepCommand(CommandLine& line) {
    auto words = std::make_shared<SweepWords>();
    Command& sweep = line.add("sweep", SweepHelp, [words](CommandContext& context) { return Sweep(*words, context); });
    Positional(sweep, "MODULE.gau", words->module, "module");
    DeclareGaugeOptions(sweep, words->gauge);
    Required(Value(sweep, "--var", words->var, "VAR", "the variable swept, by number"));
    Required(Value(sweep, "--from", words->from, "A", "the first value, a finite number"));
    Required(Value(sweep, "--to", words->to, "B", "the last value, a finite number (the ends are included)"));
    Required(Value(sweep, "--steps", words->steps, "K", "frames, 1 to 400 (one frame shows A)"));
    words->scriptOption = Value(sweep, "--script", words->script, "FILE",
                                "other variables over the sweep: line 'K VAR=VALUE...' applies before frame K");
    Value(sweep, "--scale", words->scale, "N", "enlarge each pixel of every frame to N x N (1 to 16; default 1)");
    Required(Value(sweep, "-o", words->sheet, "SHEET.png", "the contact sheet to write; - writes it to standard output"));
    words->plotOption = Value(sweep, "--plot", words->plot, "PLOT.svg",
                              "also plot each value routine's result against VAR; where an image set's result "
                              "changes between two frames, the change is found through the module and marked with its "
                              "value (- writes the plot to standard output)");
}

}  // namespace panel::panelsim
