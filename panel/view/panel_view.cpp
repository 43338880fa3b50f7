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
    std::unique_lock lock(mutex_);
    readPanel();
    if (source_.config.windows.empty()) throw PanelError(noWindowReason());
    PanelRequest first;
    first.window = options.window;
    try {
        chooseWindow(options.window);
    } catch (const BadRequest& error) {
        throw files::UsageError(std::string("--window ") + error.what());
    }
    const std::shared_ptr<Laid> laid = layOut(first);
    while (startModules(lock, *laid)) {
    }  // the workers started, their warnings told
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
    bool read = true;
    try {
        laid->bytes = files::ReadWholeFile(source_.windowsPath);
    } catch (const PanelError&) {
        // Gone since it was read: the lines as last read, without templates to save them by, and
        // the moves kept for when it is back.
        read = false;
    }
    if (read && !request.moves.empty()) {
        // The lines as Save would write them, read back as the file will be read.
        std::vector<GaugeMove> moves = request.moves;
        for (GaugeMove& move : moves) {
            move.window = window.number;
            move.readText.reset();
        }
        try {
            std::string bytes;
            try {
                bytes = panelcfg::ApplyGaugeMoves(laid->bytes, moves);
            } catch (const panelcfg::EditConflict&) {
                // A line edited elsewhere so that its move no longer applies (gone, or no X and Y
                // to rewrite): that move is set aside with its reason, the others still apply.
                std::vector<GaugeMove> kept;
                for (const GaugeMove& move : moves) try {
                        panelcfg::ApplyGaugeMoves(laid->bytes, {move});
                        kept.push_back(move);
                    } catch (const panelcfg::EditConflict& conflict) {
                        laid->setAside.push_back({move.key, conflict.what()});
                    }
                bytes = panelcfg::ApplyGaugeMoves(laid->bytes, kept);
            }
            const panelcfg::PanelConfig moved = panelcfg::ParsePanelConfig(bytes);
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

std::shared_ptr<PanelView::PlacedModule> PanelView::moduleFor(const std::string& path) {
    std::shared_ptr<PlacedModule>& slot = modules_[path];
    if (!slot) slot = std::make_shared<PlacedModule>(path);
    return slot;
}

bool PanelView::current(const PlacedModule& placed) const {
    const auto kept = modules_.find(placed.module.path());
    return kept != modules_.end() && kept->second.get() == &placed;
}

void PanelView::runClaimed(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<PlacedModule>>& claimed,
                           const std::function<void(size_t)>& job, const std::function<void()>& meanwhile) {
    for (const auto& placed : claimed) placed->claimed = true;
    lock.unlock();
    std::exception_ptr failed;
    size_t begun = 0;
    try {
        for (; begun < claimed.size(); ++begun) claimed[begun]->thread.start([&job, begun] { job(begun); });
        if (meanwhile) meanwhile();
    } catch (...) {
        failed = std::current_exception();
    }
    // Every job ended before what one threw goes on: the jobs hold the caller's locals.
    for (size_t i = 0; i < begun; ++i) try {
            claimed[i]->thread.wait();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    lock.lock();
    for (const auto& placed : claimed) {
        placed->claimed = false;
        if (const std::string lines = placed->log.str(); !lines.empty()) {
            warningsOut_ << lines << std::flush;
            placed->log.str("");
        }
    }
    claimEnded_.notify_all();
    if (failed) std::rethrow_exception(failed);
}

bool PanelView::startModules(std::unique_lock<std::mutex>& lock, const Laid& laid) {
    if (released_) return false;  // nothing starts once the gauges have been released
    std::vector<std::shared_ptr<PlacedModule>> due;
    bool waiting = false;
    for (const GaugeLayout& gauge : laid.layout.gauges) {
        if (!gauge.drawable) continue;
        std::shared_ptr<PlacedModule> placed = moduleFor(gauge.path);
        // Not yet started, or its worker ended and none could start then: started (again).
        if (placed->running || !placed->error.empty() || std::find(due.begin(), due.end(), placed) != due.end())
            continue;
        if (placed->claimed) waiting = true;
        else due.push_back(std::move(placed));
    }
    if (due.empty()) {
        if (waiting) claimEnded_.wait(lock);
        return waiting;
    }
    struct Start {
        std::string error;
        std::vector<std::string> warnings;
        worker::GaugeOutline outline;
        bool running = false;
    };
    std::vector<Start> starts(due.size());
    const ModuleSettings settings = settings_;
    runClaimed(lock, due, [&](size_t i) {
        LiveModule& module = due[i]->module;
        try {
            module.start(settings);
        } catch (const PanelError& error) {
            starts[i].error = error.what();
        }
        starts[i].warnings = module.takeWarnings();
        starts[i].outline = module.outline();
        starts[i].running = module.running();
    });
    for (size_t i = 0; i < due.size(); ++i) {
        PlacedModule& placed = *due[i];
        if (!current(placed)) continue;  // replaced meanwhile: the new file is started next
        Start& start = starts[i];
        placed.running = start.running;
        placed.outline = std::move(start.outline);
        placed.error = std::move(start.error);
        for (std::string& text : start.warnings) placed.warnings.push_back(std::move(text));
        for (const std::string& text : placed.warnings) warningsOut_ << "panelsim view: warning: " << text << "\n";
        if (!placed.error.empty()) warningsOut_ << "panelsim view: warning: " << placed.error << "\n";
        warningsOut_ << std::flush;
    }
    return true;
}

void PanelView::applySettings(const FrameSettings& settings, const Laid& laid) {
    std::set<uint32_t> read;
    for (const GaugeLayout& gauge : laid.layout.gauges) {
        if (!gauge.drawable) continue;
        const worker::GaugeOutline& outline = moduleFor(gauge.path)->outline;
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

PanelView::Drawn PanelView::drawGauges(std::unique_lock<std::mutex>& lock, const PanelRequest& request) {
    std::optional<ModuleSettings> settings;  // in force once this request's are applied
    // What this request's own runs drew: kept for its answer, whatever another draws since.
    struct Ran {
        std::shared_ptr<PlacedModule> module;
        std::shared_ptr<const RgbImage> frame;
        uint64_t stamp;
    };
    std::vector<Ran> ran;
    const auto ranOf = [&](const PlacedModule* placed) {
        return std::find_if(ran.begin(), ran.end(), [&](const Ran& r) { return r.module.get() == placed; });
    };
    for (;;) {
        if (released_) throw GaugeFault(panelName() + ": the gauges have been released; the viewer is closing");
        pollFiles();  // the window as the files are now: one mended since is no longer refused
        const std::shared_ptr<Laid> laid = layOut(request);
        if (startModules(lock, *laid)) continue;  // the lock was let go: looked at again
        if (!settings) {
            applySettings(request.settings, *laid);
            settings = settings_;
        }
        std::vector<std::shared_ptr<PlacedModule>> due;  // in order of first placement
        std::vector<ModuleSettings> wanted;
        bool waiting = false;
        for (const GaugeLayout& gauge : laid->layout.gauges) {
            if (!gauge.drawable) continue;
            std::shared_ptr<PlacedModule> placed = moduleFor(gauge.path);
            if (!placed->running || ranOf(placed.get()) != ran.end() ||
                std::find(due.begin(), due.end(), placed) != due.end())
                continue;
            ModuleSettings read = SettingsRead(placed->outline, *settings);
            if (placed->frameStamp != 0 && placed->drawnWith && SameSettings(*placed->drawnWith, read)) continue;
            if (placed->claimed) {
                waiting = true;  // drawing for another request: its frame may be this one's
                continue;
            }
            due.push_back(std::move(placed));
            wanted.push_back(std::move(read));
        }
        if (!due.empty()) {
            struct Run {
                std::optional<RgbImage> image;
                std::string error;
                std::vector<std::string> warnings;
                bool ended = false;    // its worker: the frame is asked again next time
                bool hung = false;     // past its time limit
                bool running = false;  // its worker, after
            };
            std::vector<Run> runs(due.size());
            runClaimed(lock, due, [&](size_t i) {
                Run& run = runs[i];
                LiveModule& module = due[i]->module;
                try {
                    worker::FrameResult result = module.frame(*settings);
                    run.warnings = std::move(result.warnings);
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
                // A module that ran past its time limit would hold up every request drawing its
                // window: it is a box with its finding until its file changes.
                if (run.hung) module.stop();
                run.running = module.running();
            });
            for (size_t i = 0; i < due.size(); ++i) {
                PlacedModule& m = *due[i];
                Run& run = runs[i];
                std::shared_ptr<const RgbImage> frame;
                if (run.image) frame = std::make_shared<const RgbImage>(std::move(*run.image));
                const uint64_t stamp = ++stamps_;
                ran.push_back({due[i], run.running ? frame : nullptr, stamp});
                if (!current(m)) continue;  // replaced meanwhile: what it drew is for this answer only
                for (std::string& warning : run.warnings)
                    if (std::find(m.warnings.begin(), m.warnings.end(), warning) == m.warnings.end())
                        m.warnings.push_back(std::move(warning));
                m.running = run.running;
                m.frame = std::move(frame);
                m.frameError = run.error;
                m.frameStamp = stamp;
                if (run.ended) m.drawnWith.reset();
                else m.drawnWith = std::move(wanted[i]);
                if (run.hung) {
                    m.error = run.error;
                    warningsOut_ << "panelsim view: " << run.error << "; drawn as a box until its file changes\n"
                                 << std::flush;
                }
            }
            continue;  // the lock was let go: looked at again
        }
        if (waiting) {
            claimEnded_.wait(lock);
            continue;
        }
        Drawn drawn;
        drawn.laid = laid;
        drawn.revision = revision_;
        drawn.settings = *settings;
        for (const GaugeLayout& gauge : laid->layout.gauges) {
            std::shared_ptr<PlacedModule> placed = gauge.drawable ? moduleFor(gauge.path) : nullptr;
            std::shared_ptr<const RgbImage> frame;
            uint64_t stamp = 0;
            if (placed) {
                if (const auto own = ranOf(placed.get()); own != ran.end()) {
                    frame = own->frame;
                    stamp = own->stamp;
                } else {
                    if (placed->running) frame = placed->frame;
                    stamp = placed->frameStamp;
                }
            }
            drawn.modules.push_back(std::move(placed));
            drawn.frames.push_back(std::move(frame));
            drawn.stamps.push_back(stamp);
        }
        return drawn;
    }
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
    std::unique_lock lock(mutex_);
    const Drawn drawn = drawGauges(lock, request);
    lock.unlock();
    // Composed from this request's frames, which no other request changes.
    std::vector<std::optional<RgbImage>> frames(drawn.frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        if (drawn.frames[i]) frames[i] = *drawn.frames[i];
    const panelcfg::WindowLayout& layout = drawn.laid->layout;
    const std::optional<RgbImage> image = panelcfg::ComposeWindow(layout, frames, options_.outside);
    if (!image) {
        std::string why = "the window's bitmap cannot be read";
        for (const panelcfg::PanelFinding& finding : layout.findings)
            if (finding.error) why = panelcfg::FormatFinding(options_.cfgPath, finding);
        throw GaugeFault(why + "; nothing to draw");
    }
    const double drawnMilliseconds = Since(start);
    std::string png = pictures::EncodePng(*image, request.settings.scale,
                                          pictures::PngCompression::Fast);  // shown once: speed over size
    return {std::move(png), Since(start), drawnMilliseconds};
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
    std::unique_lock lock(mutex_);
    if (released_) return;
    released_ = true;  // no request claims a module from now on
    claimEnded_.wait(lock, [&] {
        return std::none_of(modules_.begin(), modules_.end(), [](const auto& kept) { return kept.second->claimed; });
    });
    std::map<std::string, std::shared_ptr<PlacedModule>> modules = std::move(modules_);
    modules_.clear();
    lock.unlock();
    // The modules' onRelease run without the lock: a state asked meanwhile is answered.
    std::vector<std::string> faults;
    for (auto& [path, placed] : modules) {
        try {
            placed->module.release();
        } catch (const PanelError& error) {
            faults.push_back(error.what());
        }
    }
    lock.lock();
    for (const std::string& fault : faults) warningsOut_ << "panelsim view: warning: " << fault << "\n";
    for (auto& [path, placed] : modules) warningsOut_ << placed->log.str();
    warningsOut_ << std::flush;
}

}  // namespace panel::view
