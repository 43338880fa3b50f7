// show_command.cpp - `panelsim show`: one frame of a gauge as a PNG.
#include "panelsim/command_outputs.h"
#include "panelsim/commands.h"
#include "pictures/png_output.h"

namespace panel::panelsim {

namespace {

// Draws a single frame of one gauge to a PNG. The words are read strictly and the output planned
// before the module is opened; the gauge is then installed with its settings, updated once, drawn
// and released. The file is written last, so an exception from any earlier step leaves before the
// write.
const CommandHelp ShowHelp{
    "one frame of the gauge, as a PNG",
    "Loads the module, installs and initializes its gauge, runs one update and draws one frame,\n"
    "written as a 24-bit PNG the size of the gauge's background bitmap (times N with --scale).\n"};

// What the command line gives, as text until it is read strictly.
struct ShowWords {
    std::string module, scale = "1", output;
    values::GaugeWords gauge;
};

struct ShowOptions {
    std::string module, output;
    values::GaugeSettings settings;
    int scale = 1;
};

ShowOptions ReadShowOptions(const ShowWords& words) {
    // The braces fill the members in declaration order: module, output, settings. Reordering the
    // struct would swap the two strings without a compile error.
    ShowOptions options{words.module, words.output, values::ReadGaugeSettings(words.gauge)};
    options.scale = static_cast<int>(values::ParseWhole(words.scale, 1, 16, "--scale"));
    return options;
}

int Show(const ShowWords& words, CommandContext& context) {
    const ShowOptions options = ReadShowOptions(words);
    CommandOutputs outputs(context);
    outputs.plan("-o", options.output);

    const std::unique_ptr<worker::GaugeWorker> worker = OpenGauge(options.module);
    InstallGauge(*worker, options.settings, context);
    // The update comes before the draw so that the frame reflects the settings given at
    // installation.
    worker->update();
    const pictures::RgbImage frame = worker->draw();
    // The frame is held here by value, so it can still be encoded after the gauge is released.
    worker->release();
    ReportWarnings(*worker, context);
    outputs.write({pictures::EncodePng(frame, options.scale)});
    return 0;
}

}  // namespace

void DeclareShowCommand(CommandLine& line) {
    // The lambda shares ownership of the words, which must outlive this routine because they are
    // read when the command runs.
    auto words = std::make_shared<ShowWords>();
    Command& show = line.add("show", ShowHelp, [words](CommandContext& context) { return Show(*words, context); });
    Positional(show, "MODULE.gau", words->module, "module");
    DeclareGaugeOptions(show, words->gauge);
    Value(show, "--scale", words->scale, "N", "enlarge each pixel to N x N (1 to 16; default 1)");
    Required(Value(show, "-o", words->output, "OUT.png", "the picture to write, whole or not at all; - writes it to standard output"));
}

}  // namespace panel::panelsim
