// panel_view.h - an aircraft's panel.cfg served live: its windows drawn as `panelsim panel`
// draws them, its gauges moved and saved back into the file, its files watched.
//
// The file is read with the same reader, finder and layout as `panelsim panel`, and a window is
// composed by the same code, so a frame asked for without moves is that command's picture byte
// for byte. Each placed module is a LiveModule (live_module.h) kept for the session, with a
// thread of its own (module_thread.h): a frame runs every module's update and draw at once, each
// module still one routine at a time.
//
// A module is run again only when something its frame depends on changed: a variable it reads,
// a failure it names, its file. Each placed gauge is also kept as a layer, its frame scaled to
// its rectangle as `panel` scales it; the live page composes the window from the window's
// background and those layers, and asks only for the layers made since the ones it holds.
//
// The modules run without the panel's lock: a request claims the modules it must start or run,
// lets the lock go while they do, and takes it again to keep what they gave. A module claimed by
// one request is waited for by another that needs it, and by it alone; /state.json waits only on
// a module being started (its variables are not known before), never on a frame, so a module
// that hangs holds up only the requests that draw it.
//
// Its parts, by job: panel_query.cpp reads a request, panel_state.cpp writes /state.json,
// panel_layers.cpp makes the layers and their message, panel_view.cpp reads the files, lays
// windows out, runs the modules and saves.
//
// panel.cfg (and a panel it borrows through alias=), the windows' bitmaps, the placed modules and
// the folders gauges are looked for in are watched by their size and time. A change is read
// again at the next request: a module replaced gets a new worker, one that no longer loads is a
// box with its finding while the other gauges go on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/file_watch.h"
#include "panelcfg/outside_view.h"
#include "panelcfg/panel_layout.h"
#include "panelcfg/panel_source.h"
#include "view/frame_budget.h"
#include "view/live_module.h"
#include "view/module_thread.h"
#include "view/module_view_options.h"
#include "view/panel_query.h"
#include "view/variable_notes.h"

namespace panel::view {

struct PanelViewOptions {
    std::string cfgPath;                              // as given
    std::string window;                               // --window; empty: the first
    std::vector<std::string> gaugeDirs;               // --gauges, in order
    std::vector<std::pair<uint32_t, double>> sets;    // starting values
    std::vector<uint32_t> failures;                   // failures active from the start
    panelcfg::OutsideView outside = panelcfg::OutsideView::Checker;  // what shows through see-through black
    std::string variables;                            // a variables file over the notes built in;
                                                      // empty: variables.txt beside each placed
                                                      // module, when there
    std::vector<SliderRange> ranges;                  // --range: sliders' spans, over the notes
    uint16_t port = 0;
    std::string host = "127.0.0.1";
};

struct PanelFrame {
    std::string png;
    double milliseconds = 0.0;      // on the server, PNG included
    double drawMilliseconds = 0.0;  // of which the gauges' updates, draws and the composing
};

// The layers a page lacks, in one message of raw pixels (panel_layers.cpp has its layout).
struct PanelLayers {
    std::string message;
    size_t sent = 0;                // layers (the background counted) whose pixels it carries
    double milliseconds = 0.0;      // on the server
    double drawMilliseconds = 0.0;  // of which the modules' updates and draws
};

struct PanelSaved {
    std::string path;               // the file written
    std::string backup;             // where this save kept the file it replaced, else empty
    int attempts = 1;               // more when an edit made elsewhere came in during the save
    std::vector<std::string> keys;  // the lines rewritten
    uint64_t revision = 0;
};

class PanelView {
public:
    // Reads the panel and starts the chosen window's gauges. Throws PanelError as `panelsim
    // panel` does, or UsageError for a window the file does not have. Warnings go to `warnings`.
    PanelView(const PanelViewOptions& options, std::ostream& warnings);
    ~PanelView();

    // The window as `panelsim panel --window ... --set ... --fail ... --scale N -o -` writes
    // it. Throws BadRequest, or GaugeFault when there is no picture (the bitmap cannot be read).
    PanelFrame frame(const PanelRequest& request);
    // The layers of the request's window made since `request.since`, the background too when it
    // changed since; all of them for a `since` of another run or window, or none. Throws as
    // frame() does.
    PanelLayers layers(const PanelRequest& request);
    // /state.json of the request's window; throws BadRequest.
    std::string stateJson(const PanelRequest& request);
    // Writes `moves` of window `window` into the file; throws EditConflict or PanelError.
    PanelSaved save(int window, const std::vector<panelcfg::GaugeMove>& moves);
    void release();

    std::string panelName() const;  // panel.cfg's file name

    struct PlacedModule;
    struct Laid;
    struct Layer;

private:
    struct Drawn;

    void pollFiles();
    void readPanel();
    const panelcfg::PanelWindow& chooseWindow(const std::string& choice) const;
    std::string noWindowReason() const;
    std::shared_ptr<Laid> layOut(const PanelRequest& request);
    void applySettings(const FrameSettings& settings, const Laid& laid);
    std::shared_ptr<PlacedModule> moduleFor(const std::string& path);  // made when first asked, not started
    bool current(const PlacedModule& placed) const;  // still the one kept for its path
    // Runs job(i) for each of `claimed` on its module's thread, and `meanwhile` on this one, the
    // lock let go until all have ended; the modules are claimed until then, whatever is thrown.
    void runClaimed(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<PlacedModule>>& claimed,
                    const std::function<void(size_t)>& job, const std::function<void()>& meanwhile = {});
    // Starts the window's modules not yet started, or waits for those another request starts;
    // false when there was nothing to do, the lock then held throughout.
    bool startModules(std::unique_lock<std::mutex>& lock, const Laid& laid);
    // The request's window laid out, its settings applied and every drawable gauge's frame up to
    // date with them: those out of date run, all at once, each module at most once a request.
    Drawn drawGauges(std::unique_lock<std::mutex>& lock, const PanelRequest& request);
    // Each gauge's layer, in layout order: the one kept when it still fits, else made anew (its
    // stamp 0 until it is kept).
    std::vector<std::shared_ptr<const Layer>> makeLayers(std::unique_lock<std::mutex>& lock, const Drawn& drawn);
    panelcfg::PanelFindings runFindings(const panelcfg::GaugeLayout& gauge);
    const VariableNote* noteFor(uint32_t variable, const std::string& modulePath);
    const std::vector<VariableNote>& notesOf(const std::string& file);
    void watchFiles();

    const PanelViewOptions options_;
    std::ostream& warningsOut_;
    mutable std::mutex mutex_;
    std::condition_variable claimEnded_;  // told each time a request's claim on modules ends
    FrameBudget budget_;                  // the pixels of the frames being drawn
    panelcfg::PanelSource source_;
    // By module path. Shared with the requests running them: one replaced while it runs lives on
    // until its run has ended, its results then dropped.
    std::map<std::string, std::shared_ptr<PlacedModule>> modules_;
    std::map<std::string, std::shared_ptr<Laid>> layouts_;       // by window and moves, this revision
    ModuleSettings settings_;             // every variable set so far, the failures in force
    files::FileWatch watch_;
    std::set<std::string> watchedLaidOut_;  // bitmaps, modules and folders of the windows laid out
    uint64_t revision_ = 0;               // counts the changes read from disk and saves
    std::string reason_;                  // what the latest revision read
    std::map<std::string, std::vector<VariableNote>> notes_;  // by variables file, "" for none
    std::map<std::string, std::shared_ptr<const Layer>> layers_;  // by window number and gauge key
    std::map<int, std::shared_ptr<const Layer>> backgrounds_;    // by window number
    uint64_t stamps_ = 0;                 // counts frames drawn and layers made
    const std::string epoch_;             // this run's, apart from any other's
    bool backedUp_ = false;
    bool released_ = false;
};

// A placed module, kept for the session with the thread its frames are asked on. Its module,
// thread and log are used by the request that claimed it and only while it holds the claim, the
// panel's lock let go; the rest only under the lock.
struct PanelView::PlacedModule {
    PlacedModule(const std::string& path) : module(path, log) {}
    std::ostringstream log;                 // the module's lines, told once its run has ended
    LiveModule module;
    ModuleThread thread;
    bool claimed = false;
    bool running = false;                   // its worker, as its latest start or frame left it
    worker::GaugeOutline outline;           // of its latest start
    std::string error;                      // why it cannot be started, until its file changes
    std::string frameError;                 // why its latest frame was not drawn
    std::vector<std::string> warnings;      // every warning so far, each once
    std::shared_ptr<const pictures::RgbImage> frame;  // the latest drawn, none when it failed
    uint64_t frameStamp = 0;                // when it was drawn; 0 before the first
    std::optional<ModuleSettings> drawnWith;  // the settings its frame depends on, as drawn
};

// A window's gauges as drawn for one request, kept apart from what later requests draw.
struct PanelView::Drawn {
    std::shared_ptr<Laid> laid;
    uint64_t revision = 0;                  // of the files it was laid out from
    ModuleSettings settings;                // in force for its frames
    std::vector<std::shared_ptr<PlacedModule>> modules;  // by gauge, none for one not drawable
    std::vector<std::shared_ptr<const pictures::RgbImage>> frames;  // by gauge, none for a box
    std::vector<uint64_t> stamps;           // by gauge, its frame's
};

// A window laid out for one set of moves: what every frame and state of it shares.
struct PanelView::Laid {
    panelcfg::PanelWindow window;           // its lines, the moves applied
    panelcfg::WindowLayout layout;
    std::string bytes;                      // the file the window is read from, as on disk
    // The moves asked for that the file as it is now cannot take, by key, with the reason; the
    // window is laid out without them.
    std::vector<std::pair<std::string, std::string>> setAside;
    std::shared_ptr<const Layer> background;  // once asked for; under the panel's lock
};

// A gauge's frame scaled to its rectangle (or its box), as RGBA with black clear; or the window's
// background. `part` is the part of the rectangle it holds: all of it unless it is far larger
// than the window, then what lies in the window.
struct PanelView::Layer {
    uint64_t stamp = 0;                     // when made
    uint64_t source = 0;                    // the frame's stamp; 0 for a box
    std::string label;                      // a box's
    int width = 0, height = 0;              // the rectangle's size
    panelcfg::GaugeRect part;               // in the rectangle's pixels
    std::string rgba;                       // part.width * part.height * 4 bytes
};

}  // namespace panel::view
