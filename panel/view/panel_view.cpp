// panel_view.cpp - a panel's windows drawn live, its moves saved, its files watched.
#include "view/panel_view.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <thread>

#include "core/png_output.h"
#include "files/file_reading.h"
#include "files/paths.h"
#include "panelcfg/gauge_finder.h"
#include "panelcfg/panel_drawing.h"
#include "values/arguments.h"
#include "view/json_value.h"
#include "view/module_copy.h"
#include "view/module_view.h"
#include "view/state_json.h"
#include "worker/gauge_worker.h"
#include "worker/trace_lines.h"

namespace {

// Layouts kept for reuse: the window without moves and the latest steps of a drag.
constexpr size_t MaxLayouts = 8;

std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsGaugeKey(const std::string& lower) {
    return lower.size() > 5 && lower.compare(0, 5, "gauge") == 0 &&
           lower.find_first_not_of("0123456789", 5) == std::string::npos;
}

// "X,Y" or "X,Y,W,H", whole numbers.
GaugeMove ReadMove(const std::string& key, const std::string& value) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() != 2 && fields.size() != 4)
        throw BadRequest(key + "=" + value + ": want X,Y or X,Y,W,H in the window's units");
    std::vector<double> numbers;
    for (const std::string& field : fields) {
        const bool negative = !field.empty() && field[0] == '-';
        try {
            const long n = ReadWhole(negative ? field.substr(1) : field, 0, 1000000);
            numbers.push_back(negative ? -n : n);
        } catch (const ValueProblem& problem) {
            throw BadRequest(key + "=" + value + ": '" + field + "': " + problem.what());
        }
    }
    GaugeMove move;
    move.key = key;
    move.x = numbers[0];
    move.y = numbers[1];
    if (numbers.size() == 4) move.width = numbers[2], move.height = numbers[3];
    return move;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename List, typename Write>
std::string JsonList(const List& list, Write write) {
    std::string json = "[";
    for (const auto& item : list) json += (json.size() > 1 ? "," : "") + write(item);
    return json + "]";
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string FindingJson(const PanelFinding& finding) {
    return "{\"line\":" + std::to_string(finding.line) + ",\"key\":" + JsonString(finding.key) +
           ",\"text\":" + JsonString(finding.text) + ",\"error\":" + (finding.error ? "true" : "false") + "}";
}

}  // namespace

PanelRequest ParsePanelQuery(const std::string& query) {
    PanelRequest request;
    std::string rest;  // what the single-gauge viewer's query reads
    bool windowGiven = false;
    for (const std::string& pair : QueryParameters(query)) {
        const size_t equals = pair.find('=');
        const std::string name = LowerText(DecodeQueryComponent(pair.substr(0, equals)));
        if (name == "window" && equals != std::string::npos) {
            if (windowGiven) throw BadRequest("window is given twice");
            windowGiven = true;
            request.window = DecodeQueryComponent(pair.substr(equals + 1));
            if (request.window.empty()) throw BadRequest("window= names no window");
        } else if (IsGaugeKey(name) && equals != std::string::npos) {
            for (const GaugeMove& move : request.moves)
                if (move.key == name) throw BadRequest(name + " is given twice");
            request.moves.push_back(ReadMove(name, DecodeQueryComponent(pair.substr(equals + 1))));
        } else {
            rest += (rest.empty() ? "" : "&") + pair;
        }
    }
    request.settings = ParseFrameQuery(rest);
    return request;
}

// Named, not anonymous: a member of PanelView::LiveModule, which other files may see.
namespace panel_view_detail {

// A thread kept for one placed module: a frame hands every module its round trip at once, and
// starting a thread for each, each frame, costs under Wine about as much as a lamp's frame.
class GaugeThread {
public:
    GaugeThread() : thread_([this] { serve(); }) {}
    ~GaugeThread() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void start(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !job_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || job_; });
            if (quit_) return;
            const std::function<void()> job = job_;
            lock.unlock();
            job();
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> job_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace panel_view_detail

using panel_view_detail::GaugeThread;

// A placed module and the worker that runs it for the whole session.
struct PanelView::LiveModule {
    std::unique_ptr<ModuleCopy> copy;       // what the worker loads, so the file can be rebuilt
    std::unique_ptr<GaugeWorker> worker;
    std::string error;                      // why it cannot be started, until its file changes
    std::string frameError;                 // why its latest frame was not drawn
    GaugeOutline outline;
    std::map<uint32_t, double> sent;        // the values its worker holds
    std::set<uint32_t> failures;            // the failures its worker holds
    std::vector<std::string> warnings;      // every warning so far, each once
    GaugeThread thread;                     // where its frames are asked for
};

// A window laid out for one set of moves: what every frame and state of it shares.
struct PanelView::Laid {
    PanelWindow window;                     // its lines, the moves applied
    WindowLayout layout;
    std::string bytes;                      // the file the window is read from, as on disk
};

PanelView::PanelView(const PanelViewOptions& options, std::ostream& warnings)
    : options_(options), warningsOut_(warnings) {
    if (!options.variables.empty()) notes_[options.variables] = LoadVariableNotes(options.variables);
    for (const auto& [id, value] : options.sets) values_[id] = value;
    failures_.insert(options.failures.begin(), options.failures.end());
    std::lock_guard lock(mutex_);
    readPanel();
    if (source_.config.windows.empty())
        throw PanelError(options.cfgPath + ": no [WindowNN] section; nothing to draw");
    PanelRequest first;
    first.window = options.window;
    try {
        chooseWindow(options.window);
    } catch (const BadRequest& error) {
        throw UsageError(std::string("--window ") + error.what());
    }
    std::shared_ptr<Laid> laid = layOut(first);
    runGauges(*laid, false);  // the workers started, their warnings told
}

PanelView::~PanelView() = default;

std::string PanelView::panelName() const { return BaseName(options_.cfgPath); }

// Watched from before the read, so that a change made meanwhile is seen at the next request; a
// file that cannot be read leaves the others watched.
void PanelView::readPanel() {
    watch_.watch({options_.cfgPath});
    if (!source_.windowsPath.empty() && source_.windowsPath != options_.cfgPath) watch_.add(source_.windowsPath);
    for (const std::string& path : watchedLaidOut_) watch_.add(path);
    PanelSource source = ReadPanelSource(options_.cfgPath);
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
        names += (names.empty() ? "" : ", ") + BaseName(path);
        const auto gauge = gauges_.find(path);
        if (gauge != gauges_.end()) gauges_.erase(gauge);  // a new worker loads the new file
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
}

const PanelWindow& PanelView::chooseWindow(const std::string& choice) const {
    if (const PanelWindow* window = ChooseWindow(source_.config, choice.empty() ? options_.window : choice)) return *window;
    std::string names;
    for (const PanelWindow& window : source_.config.windows)
        names += (names.empty() ? "" : ", ") + window.section + (window.ident.empty() ? "" : " (" + window.ident + ")");
    throw BadRequest(choice + ": " + panelName() + " has no such window; it has " + names);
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
        laid->bytes = ReadWholeFile(source_.windowsPath);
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
            const PanelConfig moved = ParsePanelConfig(ApplyGaugeMoves(laid->bytes, moves));
            for (const PanelWindow& w : moved.windows)
                if (w.number == window.number) laid->window.gauges = w.gauges;
        } catch (const PanelError& error) {
            throw BadRequest(error.what());
        }
    }
    laid->layout = LayOutWindow(source_, laid->window, options_.gaugeDirs);

    // Its bitmap, modules and the folders gauges are looked for in are watched from now on.
    std::vector<std::string> paths;
    if (!laid->layout.bitmapPath.empty()) paths.push_back(laid->layout.bitmapPath);
    GaugeFinder finder(source_.windowsPath, options_.gaugeDirs);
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

PanelView::LiveModule& PanelView::gaugeFor(const std::string& path) {
    std::unique_ptr<LiveModule>& slot = gauges_[path];
    if (!slot) slot = std::make_unique<LiveModule>();
    LiveModule& gauge = *slot;
    if (gauge.worker || !gauge.error.empty()) return gauge;
    try {
        gauge.copy = std::make_unique<ModuleCopy>(path);
        auto worker = std::make_unique<GaugeWorker>(gauge.copy->path());
        for (const auto& [id, value] : values_) worker->set(id, value);
        for (uint32_t code : failures_) worker->fail(code, true);
        worker->install();
        worker->takeTrace();
        gauge.outline = worker->outline();
        gauge.sent = values_;
        gauge.failures = failures_;
        for (std::string& text : worker->takeWarnings()) gauge.warnings.push_back(gauge.copy->asOriginal(text));
        gauge.worker = std::move(worker);
    } catch (const PanelError& error) {
        gauge.error = gauge.copy ? gauge.copy->asOriginal(error.what()) : error.what();
    }
    for (const std::string& text : gauge.warnings) warningsOut_ << "panelsim view: warning: " << text << "\n";
    if (!gauge.error.empty()) warningsOut_ << "panelsim view: warning: " << gauge.error << "\n";
    warningsOut_ << std::flush;
    return gauge;
}

void PanelView::applySettings(const FrameSettings& settings, const Laid& laid) {
    std::set<uint32_t> read;
    for (const GaugeLayout& gauge : laid.layout.gauges) {
        if (!gauge.drawable) continue;
        const LiveModule& live = gaugeFor(gauge.path);
        read.insert(live.outline.variables.begin(), live.outline.variables.end());
    }
    for (const auto& [id, value] : settings.sets)
        if (!read.count(id)) {
            std::string list;
            for (uint32_t v : read) list += (list.empty() ? "" : ", ") + std::to_string(v);
            throw BadRequest("variable " + std::to_string(id) + " is read by no gauge of " + laid.window.section +
                             (list.empty() ? "; they read none" : "; they read " + list));
        }
    for (const auto& [id, value] : settings.sets) values_[id] = value;
    if (settings.failures) failures_ = std::set<uint32_t>(settings.failures->begin(), settings.failures->end());
}

// Every drawable gauge's module, each in its own worker, all at once. The frames are in the
// order of the layout's gauges, none for a gauge drawn as a box.
std::vector<std::optional<RgbImage>> PanelView::runGauges(Laid& laid, bool draw) {
    std::vector<LiveModule*> live;  // one per module, in order of first placement
    std::vector<std::string> paths;
    for (const GaugeLayout& gauge : laid.layout.gauges)
        if (gauge.drawable && std::find(paths.begin(), paths.end(), gauge.path) == paths.end()) {
            paths.push_back(gauge.path);
            live.push_back(&gaugeFor(gauge.path));
        }
    std::vector<std::optional<RgbImage>> byModule(live.size());
    if (draw) {
        std::vector<GaugeThread*> started;
        std::vector<std::string> lost(live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            LiveModule& gauge = *live[i];
            if (!gauge.worker) continue;
            FrameChanges changes;
            for (const auto& [id, value] : values_) {
                const auto held = gauge.sent.find(id);
                if (held == gauge.sent.end() || std::memcmp(&held->second, &value, sizeof value) != 0)
                    changes.sets.emplace_back(id, value);
            }
            for (uint32_t code : gauge.failures)
                if (!failures_.count(code)) changes.failures.emplace_back(code, false);
            for (uint32_t code : failures_)
                if (!gauge.failures.count(code)) changes.failures.emplace_back(code, true);
            gauge.sent = values_;
            gauge.failures = failures_;
            started.push_back(&gauge.thread);
            gauge.thread.start([&, i, changes] {
                try {
                    FrameResult result = live[i]->worker->frame(changes);
                    for (const std::string& text : result.warnings) {
                        std::string warning = live[i]->copy->asOriginal(text);
                        if (std::find(live[i]->warnings.begin(), live[i]->warnings.end(), warning) == live[i]->warnings.end())
                            live[i]->warnings.push_back(std::move(warning));
                    }
                    if (result.error.empty()) byModule[i] = std::move(result.image);
                    else lost[i] = live[i]->copy->asOriginal(result.error);
                } catch (const PanelError& error) {
                    lost[i] = live[i]->copy->asOriginal(error.what());
                    live[i]->worker.reset();  // ended: a new one is started at the next frame
                }
            });
        }
        for (GaugeThread* thread : started) thread->wait();
        for (size_t i = 0; i < live.size(); ++i) live[i]->frameError = lost[i];
    }
    std::vector<std::optional<RgbImage>> frames(laid.layout.gauges.size());
    for (size_t i = 0; i < laid.layout.gauges.size(); ++i) {
        const GaugeLayout& gauge = laid.layout.gauges[i];
        if (!gauge.drawable) continue;
        const size_t at = std::find(paths.begin(), paths.end(), gauge.path) - paths.begin();
        frames[i] = byModule[at];
    }
    return frames;
}

PanelFrame PanelView::frame(const PanelRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<RgbImage> image;
    {
        std::lock_guard lock(mutex_);
        if (released_) throw GaugeFault(panelName() + ": the gauges have been released; the viewer is closing");
        pollFiles();
        std::shared_ptr<Laid> laid = layOut(request);
        applySettings(request.settings, *laid);
        image = ComposeWindow(laid->layout, runGauges(*laid, true));
        if (!image) {
            std::string why = "the window's bitmap cannot be read";
            for (const PanelFinding& finding : laid->layout.findings)
                if (finding.error) why = FormatFinding(options_.cfgPath, finding);
            throw GaugeFault(why + "; nothing to draw");
        }
    }
    const double drawn = Since(start);
    std::string png = EncodePng(*image, request.settings.scale);
    return {std::move(png), Since(start), drawn};
}

// What the variables file says of `variable`: the one given, else variables.txt beside the
// module (read once; one that cannot be read names nothing).
const VariableNote* PanelView::noteFor(uint32_t variable, const std::string& modulePath) {
    const std::string file = !options_.variables.empty() ? options_.variables : JoinPath(FolderOf(modulePath), "variables.txt");
    auto known = notes_.find(file);
    if (known == notes_.end()) {
        std::vector<VariableNote> notes;
        if (StampOf(file).exists) {
            try {
                notes = LoadVariableNotes(file);
            } catch (const PanelError& error) {
                warningsOut_ << "panelsim view: warning: " << error.what() << "\n" << std::flush;
            }
        }
        known = notes_.emplace(file, std::move(notes)).first;
    }
    for (const VariableNote& note : known->second)
        if (note.id == variable) return &note;
    return nullptr;
}

// What running the gauge's module found: its warnings so far, and why it cannot be run.
PanelFindings PanelView::runFindings(const GaugeLayout& gauge) {
    PanelFindings findings;
    if (!gauge.drawable) return findings;
    const LiveModule& live = gaugeFor(gauge.path);
    for (const std::string& warning : live.warnings) findings.push_back({gauge.line.line, gauge.line.key, warning, false});
    if (const std::string why = live.error.empty() ? live.frameError : live.error; !why.empty())
        findings.push_back({gauge.line.line, gauge.line.key, CannotRunWarning(why), false});
    return findings;
}

std::string PanelView::stateJson(const PanelRequest& request) {
    std::lock_guard lock(mutex_);
    pollFiles();
    std::shared_ptr<Laid> laid = layOut(request);
    const WindowLayout& layout = laid->layout;
    applySettings(FrameSettings{}, *laid);  // starts the workers of gauges not yet run

    std::string json = "{\"panel\":" + JsonString(panelName()) + ",\"path\":" + JsonString(options_.cfgPath) +
                       ",\"windowsPath\":" + JsonString(source_.windowsPath) +
                       ",\"revision\":" + std::to_string(revision_) + ",\"reason\":" + JsonString(reason_);
    json += ",\"windows\":" + JsonList(source_.config.windows, [](const PanelWindow& w) {
        return "{\"number\":" + std::to_string(w.number) + ",\"section\":" + JsonString(w.section) +
               ",\"title\":" + JsonString(w.title) + ",\"ident\":" + JsonString(w.ident) + "}";
    });
    json += ",\"window\":{\"number\":" + std::to_string(laid->window.number) +
            ",\"section\":" + JsonString(laid->window.section) + ",\"title\":" + JsonString(laid->window.title) +
            ",\"ident\":" + JsonString(laid->window.ident) + ",\"bitmap\":" + JsonString(layout.bitmapPath) +
            ",\"width\":" + std::to_string(layout.bitmapWidth) + ",\"height\":" + std::to_string(layout.bitmapHeight) +
            ",\"unitsPerPixel\":" + Number(layout.unitsPerPixel) + "}";

    // Each gauge line as the file holds it now; its rectangle and findings with the moves.
    std::map<uint32_t, std::vector<std::string>> readers;
    std::map<uint32_t, const VariableNote*> noted;
    std::set<uint32_t> codes;
    json += ",\"gauges\":" + JsonList(layout.gauges, [&](const GaugeLayout& gauge) {
        const GaugeLine& line = gauge.line;
        int fileLine = line.line;
        const GaugeLine* asRead = &line;
        for (const PanelWindow& w : source_.config.windows)
            if (w.number == laid->window.number)
                for (const GaugeLine& g : w.gauges)
                    if (LowerText(g.key) == LowerText(line.key)) asRead = &g, fileLine = g.line;
        const std::string text = LineText(laid->bytes, fileLine);
        const auto movedTemplate = RewriteGaugeLine(text, "\x01x", "\x01y", std::nullopt, std::nullopt);
        const auto sizedTemplate = RewriteGaugeLine(text, "\x01x", "\x01y", std::string("\x01w"), std::string("\x01h"));
        PanelFindings findings = gauge.findings;
        const PanelFindings run = runFindings(gauge);
        findings.insert(findings.end(), run.begin(), run.end());
        if (gauge.drawable) {
            const LiveModule& live = gaugeFor(gauge.path);
            for (uint32_t id : live.outline.variables) {
                readers[id].push_back(LowerText(line.key));
                if (!noted[id]) noted[id] = noteFor(id, gauge.path);
            }
            codes.insert(live.outline.failureCodes.begin(), live.outline.failureCodes.end());
        }
        const auto optional = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("null"); };
        return "{\"key\":" + JsonString(line.key) + ",\"line\":" + std::to_string(fileLine) +
               ",\"file\":" + JsonString(line.file) + ",\"gauge\":" + JsonString(gauge.gauge.name) +
               ",\"label\":" + JsonString(gauge.label) + ",\"module\":" + JsonString(gauge.path) +
               ",\"x\":" + std::to_string(asRead->x) + ",\"y\":" + std::to_string(asRead->y) +
               ",\"w\":" + optional(asRead->width) + ",\"h\":" + optional(asRead->height) +
               ",\"rect\":{\"x\":" + std::to_string(gauge.rect.x) + ",\"y\":" + std::to_string(gauge.rect.y) +
               ",\"width\":" + std::to_string(gauge.rect.width) + ",\"height\":" + std::to_string(gauge.rect.height) +
               "},\"drawable\":" + (gauge.drawable ? "true" : "false") + ",\"text\":" + JsonBytes(text) +
               ",\"movedTemplate\":" + (movedTemplate ? JsonBytes(*movedTemplate) : "null") +
               ",\"sizedTemplate\":" + (sizedTemplate ? JsonBytes(*sizedTemplate) : "null") +
               ",\"findings\":" + JsonList(findings, FindingJson) + "}";
    });
    json += ",\"variables\":" + JsonList(readers, [&](const auto& entry) {
        const auto value = values_.find(entry.first);
        const VariableNote* note = noted[entry.first];
        return "{\"id\":" + std::to_string(entry.first) +
               ",\"value\":" + JsonString(FormatValue(value == values_.end() ? 0.0 : value->second)) +
               (note ? ",\"name\":" + JsonString(note->name) + ",\"unit\":" + JsonString(note->unit) +
                           ",\"kind\":" + JsonString(note->isSwitch ? "switch" : "number") +
                           ",\"low\":" + JsonString(FormatValue(note->low)) + ",\"high\":" + JsonString(FormatValue(note->high))
                     : std::string()) +
               ",\"gauges\":" + JsonList(entry.second, JsonString) + "}";
    });
    json += ",\"failureCodes\":" + JsonList(codes, [](uint32_t code) { return std::to_string(code); });
    json += ",\"failures\":" + JsonList(failures_, [](uint32_t code) { return std::to_string(code); });

    PanelFindings all = layout.allFindings();
    for (const PanelFinding& finding : source_.findings) all.push_back(finding);
    for (const GaugeLayout& gauge : layout.gauges) {
        const PanelFindings run = runFindings(gauge);
        all.insert(all.end(), run.begin(), run.end());
    }
    SortFindings(all);
    json += ",\"findings\":" + JsonList(all, FindingJson);
    json += ",\"fault\":" + (layout.bitmap ? std::string("null") : JsonString("the window's bitmap cannot be read; nothing to draw"));
    return json + "}";
}

PanelSaved PanelView::save(int window, const std::vector<GaugeMove>& moves) {
    std::lock_guard lock(mutex_);
    if (moves.empty()) throw BadRequest("no move to save");
    std::vector<GaugeMove> edits = moves;
    for (GaugeMove& move : edits) move.window = window;
    const std::string path = source_.windowsPath;
    SaveGaugeMoves(path, edits, !backedUp_);
    PanelSaved saved;
    saved.path = path;
    if (!backedUp_) saved.backup = path + ".bak";
    backedUp_ = true;
    for (const GaugeMove& move : moves) saved.keys.push_back(move.key);
    // Read again at once: the file this save wrote is no change from elsewhere.
    pollFiles();
    readPanel();
    layouts_.clear();
    saved.revision = revision_;
    return saved;
}

void PanelView::release() {
    std::lock_guard lock(mutex_);
    if (released_) return;
    released_ = true;
    for (auto& [path, gauge] : gauges_)
        if (gauge->worker) {
            try {
                gauge->worker->release();
            } catch (const PanelError& error) {
                warningsOut_ << "panelsim view: warning: " << error.what() << "\n";
            }
        }
    gauges_.clear();
}
