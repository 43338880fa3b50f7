// panel_view.cpp - a panel's windows drawn live, its moves saved, its files watched.
#include "view/panel_view.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstring>

#include "files/file_reading.h"
#include "files/paths.h"
#include "files/text.h"
#include "panelcfg/gauge_finder.h"
#include "panelcfg/panel_drawing.h"
#include "pictures/png_output.h"
#include "view/module_view.h"

namespace panel::view {

using files::PanelError;
using pictures::RgbImage;
using panelcfg::GaugeLayout;
using panelcfg::GaugeMove;
using panelcfg::PanelWindow;

namespace {

// How a worker's report of a routine past its time limit begins its reason.
const char* const HungWords = "did not return within";

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Layouts kept for reuse: the window without moves and the latest steps of a drag.
constexpr size_t MaxLayouts = 8;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// What of `settings` a module's frame depends on: the variables it reads, the failures it names.
ModuleSettings SettingsRead(const worker::GaugeOutline& outline, const ModuleSettings& settings) {
    ModuleSettings read;
    for (uint32_t id : outline.variables)
        if (const auto value = settings.values.find(id); value != settings.values.end()) read.values.insert(*value);
    for (uint32_t code : outline.failureCodes)
        if (settings.failures.count(code)) read.failures.insert(code);
    return read;
}

// The same to the bit: a NaN set again is no change.
bool SameSettings(const ModuleSettings& a, const ModuleSettings& b) {
    return a.failures == b.failures && a.values.size() == b.values.size() &&
           std::equal(a.values.begin(), a.values.end(), b.values.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && std::memcmp(&x.second, &y.second, sizeof x.second) == 0;
           });
}

}  // namespace


PanelView::PanelView(const PanelViewOptions& options, std::ostream& warnings)
    : options_(options), warningsOut_(warnings),
      epoch_(std::to_string(std::chrono::system_clock::now().time_since_epoch().count())) {
    if (!options.variables.empty()) notesOf(options.variables);  // a file that cannot be read stops the viewer
    for (const auto& [id, value] : options.sets) settings_.values[id] = value;
    settings_.failures.insert(options.failures.begin(), options.failures.end());
    std::lock_guard lock(mutex_);
    readPanel();
    if (source_.config.windows.empty()) throw PanelError(noWindowReason());
    PanelRequest first;
    first.window = options.window;
    try {
        chooseWindow(options.window);
    } catch (const BadRequest& error) {
        throw files::UsageError(std::string("--window ") + error.what());
    }
    std::shared_ptr<Laid> laid = layOut(first);
    runGauges(*laid, false);  // the workers started, their warnings told
}

PanelView::~PanelView() = default;

std::string PanelView::panelName() const { return files::BaseName(options_.cfgPath); }

// Watched from before the read, so that a change made meanwhile is seen at the next request; a
// file that cannot be read leaves the others watched.
void PanelView::readPanel() {
    watch_.watch({options_.cfgPath});
    if (!source_.windowsPath.empty() && source_.windowsPath != options_.cfgPath) watch_.add(source_.windowsPath);
    for (const std::string& path : watchedLaidOut_) watch_.add(path);
    panelcfg::PanelSource source = panelcfg::ReadPanelSource(options_.cfgPath);
    if (source.windowsPath != options_.cfgPath) watch_.add(source.windowsPath);
    source_ = std::move(source);
    layouts_.clear();
}

// Whatever changed on disk since the previous request is read again.
void PanelView::pollFiles() {
    const std::vector<std::string> changed = watch_.changed();
    if (changed.empty()) return;
    std::string names;
    bool panel = false;
    for (const std::string& path : changed) {
        // A folder watched (where gauges are looked for) is named as one: "the folder Panel".
        const bool folder = files::StampOf(path).exists && IsFolder(path);
        names += (names.empty() ? "" : ", ") + std::string(folder ? "the folder " : "") + files::BaseName(path);
        const auto module = modules_.find(path);
        if (module != modules_.end()) modules_.erase(module);  // a new worker loads the new file
        else panel = true;                                  // panel.cfg, a bitmap or a folder
    }
    layouts_.clear();
    ++revision_;
    reason_ = names + " changed";
    if (panel) {
        try {
            readPanel();
        } catch (const PanelError& error) {
            // Being rewritten, or gone: the panel as last read stays on screen.
            reason_ = error.what();
        }
    }
    warningsOut_ << "panelsim view: " << reason_ << (reason_ == names + " changed" ? "; read again" : "") << "\n"
                 << std::flush;
}

// Why the panel has no window to show: an alias's finding (a loop, a missing file), else none written.
std::string PanelView::noWindowReason() const {
    for (const panelcfg::PanelFinding& finding : source_.findings)
        if (finding.error) return panelcfg::FormatFinding(options_.cfgPath, finding) + "; nothing to draw";
    return source_.windowsPath + ": no [WindowNN] section; nothing to draw";
}

const PanelWindow& PanelView::chooseWindow(const std::string& choice) const {
    if (source_.config.windows.empty()) throw BadRequest(noWindowReason());
    if (const PanelWindow* window = panelcfg::ChooseWindow(source_.config, choice.empty() ? options_.window : choice))
        return *window;
    std::string names;
    for (const PanelWindow& window : source_.config.windows)
        names += (names.empty() ? "" : ", ") + window.section + (window.ident.empty() ? "" : " (" + window.ident + ")");
    throw BadRequest(files::OneLine(choice) + ": " + panelName() + " has no such window; it has " + names);
}

std::shared_ptr<PanelView::Laid> PanelView::layOut(const PanelRequest& request) {
    const PanelWindow& window = chooseWindow(request.window);
    std::string key = std::to_string(window.number);
    for (const GaugeMove& move : request.moves)
        key += " " + move.key + "=" + Number(move.x) + "," + Number(move.y) +
               (move.width ? "," + Number(*move.width) + "," + Number(*move.height) : "");
    if (const auto known = layouts_.find(key); known != layouts_.end()) return known->second;

    auto laid = std::make_shared<Laid>();
    laid->window = window;
    try {
        laid->bytes = files::ReadWholeFile(source_.windowsPath);
    } catch (const PanelError&) {
        // Gone since it was read: the lines as last read, without templates to save them by.
    }
    if (!request.moves.empty()) {
        // The lines as Save would write them, read back as the file will be read.
        std::vector<GaugeMove> moves = request.moves;
        for (GaugeMove& move : moves) {
            move.window = window.number;
            move.readText.reset();
        }
        try {
            const panelcfg::PanelConfig moved =
                panelcfg::ParsePanelConfig(panelcfg::ApplyGaugeMoves(laid->bytes, moves));
            // Its findings too, which may quote a moved line: the line as it will be saved.
            for (const PanelWindow& w : moved.windows)
                if (w.number == window.number) {
                    laid->window.gauges = w.gauges;
                    laid->window.findings = w.findings;
                }
        } catch (const PanelError& error) {
            throw BadRequest(error.what());
        }
    }
    laid->layout = panelcfg::LayOutWindow(source_, laid->window, options_.gaugeDirs);

    // Its bitmap, modules and the folders gauges are looked for in are watched from now on.
    std::vector<std::string> paths;
    if (!laid->layout.bitmapPath.empty()) paths.push_back(laid->layout.bitmapPath);
    panelcfg::GaugeFinder finder(source_.windowsPath, options_.gaugeDirs);
    for (const std::string& folder : finder.folders()) paths.push_back(folder.empty() ? "." : folder);
    paths.push_back(finder.panelFolder().empty() ? "." : finder.panelFolder());
    for (const GaugeLayout& gauge : laid->layout.gauges)
        if (!gauge.path.empty()) paths.push_back(gauge.path);
    for (const std::string& path : paths) {
        watchedLaidOut_.insert(path);
        watch_.add(path);
    }
    // A drag asks for a new set of moves at every step: only the latest few are kept.
    if (layouts_.size() >= MaxLayouts) layouts_.clear();
    layouts_[key] = laid;
    return laid;
}

PanelView::PlacedModule& PanelView::moduleFor(const std::string& path) {
    std::unique_ptr<PlacedModule>& slot = modules_[path];
    if (!slot) slot = std::make_unique<PlacedModule>(path, warningsOut_);
    PlacedModule& placed = *slot;
    if (placed.module.running() || !placed.error.empty()) return placed;
    try {
        placed.module.start(settings_);
    } catch (const PanelError& error) {
        placed.error = error.what();
    }
    for (std::string& text : placed.module.takeWarnings()) placed.warnings.push_back(std::move(text));
    for (const std::string& text : placed.warnings) warningsOut_ << "panelsim view: warning: " << text << "\n";
    if (!placed.error.empty()) warningsOut_ << "panelsim view: warning: " << placed.error << "\n";
    warningsOut_ << std::flush;
    return placed;
}

void PanelView::applySettings(const FrameSettings& settings, const Laid& laid) {
    std::set<uint32_t> read;
    for (const GaugeLayout& gauge : laid.layout.gauges) {
        if (!gauge.drawable) continue;
        const worker::GaugeOutline& outline = moduleFor(gauge.path).module.outline();
        read.insert(outline.variables.begin(), outline.variables.end());
    }
    for (const auto& [id, value] : settings.sets)
        if (!read.count(id)) {
            std::string list;
            for (uint32_t v : read) list += (list.empty() ? "" : ", ") + std::to_string(v);
            throw BadRequest("variable " + std::to_string(id) + " is read by no gauge of " + laid.window.section +
                             (list.empty() ? "; they read none" : "; they read " + list));
        }
    for (const auto& [id, value] : settings.sets) settings_.values[id] = value;
    if (settings.failures) settings_.failures = std::set<uint32_t>(settings.failures->begin(), settings.failures->end());
}

std::vector<std::optional<RgbImage>> PanelView::runGauges(Laid& laid, bool draw) {
    std::vector<PlacedModule*> placed;  // one per module, in order of first placement
    std::vector<std::string> paths;
    for (const GaugeLayout& gauge : laid.layout.gauges)
        if (gauge.drawable && std::find(paths.begin(), paths.end(), gauge.path) == paths.end()) {
            paths.push_back(gauge.path);
            placed.push_back(&moduleFor(gauge.path));
        }
    if (draw) {
        struct Run {
            PlacedModule* module;
            ModuleSettings wanted;
            std::optional<RgbImage> image;
            std::string error;
            bool ended = false;  // its worker: the frame is asked again next time
            bool hung = false;   // past its time limit
        };
        std::vector<Run> runs;
        for (PlacedModule* module : placed) {
            if (!module->module.running()) continue;
            ModuleSettings wanted = SettingsRead(module->module.outline(), settings_);
            if (module->frameStamp != 0 && module->drawnWith && SameSettings(*module->drawnWith, wanted)) continue;
            runs.push_back({module, std::move(wanted), std::nullopt, {}, false, false});
        }
        for (Run& run : runs)
            run.module->thread.start([this, &run] {
                PlacedModule& m = *run.module;
                try {
                    worker::FrameResult result = m.module.frame(settings_);
                    for (std::string& warning : result.warnings)
                        if (std::find(m.warnings.begin(), m.warnings.end(), warning) == m.warnings.end())
                            m.warnings.push_back(std::move(warning));
                    if (result.error.empty()) run.image = std::move(result.image);
                    else run.error = result.error;
                } catch (const worker::WorkerLost& error) {
                    run.error = error.what();  // a new worker, when one could start, draws the next frame
                    run.ended = true;
                    run.hung = run.error.find(HungWords) != std::string::npos;
                } catch (const PanelError& error) {
                    run.error = error.what();
                    run.ended = true;
                }
            });
        // Every job ended before what one threw goes on: the jobs hold this frame's locals.
        std::exception_ptr failed;
        for (Run& run : runs) try {
                run.module->thread.wait();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        if (failed) std::rethrow_exception(failed);
        for (Run& run : runs) {
            PlacedModule& m = *run.module;
            m.frame = std::move(run.image);
            m.frameError = run.error;
            m.frameStamp = ++stamps_;
            if (run.ended) m.drawnWith.reset();
            else m.drawnWith = std::move(run.wanted);
            // A module that ran past its time limit would hold up every frame of the window at
            // each request: it is a box with its finding until its file changes.
            if (run.hung) {
                m.error = run.error;
                m.module.stop();
                warningsOut_ << "panelsim view: " << run.error << "; drawn as a box until its file changes\n" << std::flush;
            }
        }
    }
    std::vector<std::optional<RgbImage>> frames(laid.layout.gauges.size());
    for (size_t i = 0; i < laid.layout.gauges.size(); ++i) {
        const GaugeLayout& gauge = laid.layout.gauges[i];
        if (!gauge.drawable) continue;
        const PlacedModule& m = *placed[std::find(paths.begin(), paths.end(), gauge.path) - paths.begin()];
        if (m.module.running()) frames[i] = m.frame;
    }
    return frames;
}

PanelFrame PanelView::frame(const PanelRequest& request) {
    uint64_t pixels = 0;
    {
        std::lock_guard lock(mutex_);
        if (released_) throw GaugeFault(panelName() + ": the gauges have been released; the viewer is closing");
        pollFiles();  // the window as the files are now: one mended since is no longer refused
        std::shared_ptr<Laid> laid = layOut(request);
        CheckFrameSize(laid->layout.bitmapWidth, laid->layout.bitmapHeight, request.settings.scale, laid->layout.section);
        pixels = static_cast<uint64_t>(laid->layout.bitmapWidth) * laid->layout.bitmapHeight * request.settings.scale *
                 request.settings.scale;
    }
    // Held until the frame is encoded: its pixels are the memory it takes.
    const FrameBudget::Share share = budget_.take(pixels);
    const auto start = std::chrono::steady_clock::now();
    std::optional<RgbImage> image;
    {
        std::lock_guard lock(mutex_);
        if (released_) throw GaugeFault(panelName() + ": the gauges have been released; the viewer is closing");
        pollFiles();
        std::shared_ptr<Laid> laid = layOut(request);
        applySettings(request.settings, *laid);
        image = panelcfg::ComposeWindow(laid->layout, runGauges(*laid, true), options_.outside);
        if (!image) {
            std::string why = "the window's bitmap cannot be read";
            for (const panelcfg::PanelFinding& finding : laid->layout.findings)
                if (finding.error) why = panelcfg::FormatFinding(options_.cfgPath, finding);
            throw GaugeFault(why + "; nothing to draw");
        }
    }
    const double drawn = Since(start);
    std::string png = pictures::EncodePng(*image, request.settings.scale,
                                          pictures::PngCompression::Fast);  // shown once: speed over size
    return {std::move(png), Since(start), drawn};
}

PanelSaved PanelView::save(int window, const std::vector<GaugeMove>& moves) {
    std::lock_guard lock(mutex_);
    if (moves.empty()) throw BadRequest("no move to save");
    pollFiles();  // what changed elsewhere is read first, so that the save's own write is no news
    std::vector<GaugeMove> edits = moves;
    for (GaugeMove& move : edits) move.window = window;
    const std::string path = source_.windowsPath;
    const panelcfg::SavedMoves done = panelcfg::SaveGaugeMoves(path, edits, !backedUp_);
    PanelSaved saved;
    saved.path = path;
    saved.backup = done.backup;
    saved.attempts = done.attempts;
    backedUp_ = true;
    std::string keys;
    for (const GaugeMove& move : moves) {
        saved.keys.push_back(move.key);
        keys += (keys.empty() ? "" : ", ") + move.key;
    }
    // Read again at once: the file this save wrote is no change from elsewhere.
    readPanel();
    ++revision_;
    reason_ = "saved";
    saved.revision = revision_;
    warningsOut_ << "panelsim view: saved " << keys << " to " << path
                 << (saved.backup.empty() ? "" : " (the file it replaced kept as " + saved.backup + ")")
                 << (saved.attempts > 1 ? "; an edit made elsewhere during the save was taken in" : "") << "\n"
                 << std::flush;
    return saved;
}

void PanelView::release() {
    std::lock_guard lock(mutex_);
    if (released_) return;
    released_ = true;
    for (auto& [path, placed] : modules_) {
        try {
            placed->module.release();
        } catch (const PanelError& error) {
            warningsOut_ << "panelsim view: warning: " << error.what() << "\n";
        }
    }
    modules_.clear();
}

}  // namespace panel::view
