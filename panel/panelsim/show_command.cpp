// show_command.cpp - `panelsim show`: one frame of a gauge as a PNG.
#include "commands.h"
#include "png_output.h"

namespace {

const char* const Help =
    "usage: panelsim show MODULE.gau [--set VAR=VALUE]... [--fail CODE]... [--scale N] -o OUT.png\n"
    "\n"
    "Loads the module, installs and initializes its gauge, runs one update and draws one frame,\n"
    "written as a 24-bit PNG the size of the gauge's background bitmap (times N with --scale).\n"
    "\n"
    "  --set VAR=VALUE  simulator variable VAR (a number) reads VALUE: any number, nan, inf, -inf;\n"
    "                   variables not set read 0\n"
    "  --fail CODE      failure CODE is active (elements whose failure lists name it react)\n"
    "  --scale N        enlarge each pixel to N x N (1 to 16; default 1)\n"
    "  -o OUT.png       the picture to write (written whole or not at all)\n";

}  // namespace

int ShowCommand(const Words& args, std::ostream& out, std::ostream& err) {
    const Arguments arguments("show", args, {SetOption, FailOption, {"--scale", true, false}, {"-o", true, false}}, 0, 1);
    if (arguments.help()) {
        out << Help;
        return 0;
    }
    if (arguments.positionals().empty()) throw UsageError("panelsim show: no module given (see panelsim show --help)");
    const std::string& output = arguments.required("-o");
    const int scale = arguments.has("--scale") ? static_cast<int>(ParseWhole(arguments.value("--scale"), 1, 16, "--scale")) : 1;

    GaugeWorker worker(arguments.positionals()[0]);
    ApplySetsAndFailures(arguments, worker);
    worker.install();
    worker.update();
    const RgbImage frame = worker.draw();
    worker.release();
    ReportWarnings(worker, err);
    WritePng(output, frame, scale);
    return 0;
}
