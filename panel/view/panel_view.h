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
// Its parts, by job: panel_query.cpp reads a request, panel_state.cpp writes /state.json,
// panel_layers.cpp makes the layers and their message, panel_view.cpp reads the files, lays
// windows out, runs the modules and saves.
//
// panel.cfg (and a panel it borrows through alias=), the windows' bitmaps, the placed modules and
// the folders gauges are looked for in are watched by their size and time. A change is read
// again at the next request: a module replaced gets a new worker, one that no longer loads is a
// box with its finding while the other gauges go on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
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
    void pollFiles();
    void readPanel();
    const panelcfg::PanelWindow& chooseWindow(const std::string& choice) const;
    std::string noWindowReason() const;
    std::shared_ptr<Laid> layOut(const PanelRequest& request);
    void applySettings(const FrameSettings& settings, const Laid& laid);
    // Each drawable gauge's frame in layout order, none for a box; with `draw`, the modules whose
    // frame is out of date run first, all at once, each on its own thread.
    std::vector<std::optional<pictures::RgbImage>> runGauges(Laid& laid, bool draw);
    void makeLayers(Laid& laid, const std::vector<std::optional<pictures::RgbImage>>& frames);
    std::shared_ptr<Laid> drawnLaid(const PanelRequest& request, double& drawMilliseconds);
    PlacedModule& moduleFor(const std::string& path);
    panelcfg::PanelFindings runFindings(const panelcfg::GaugeLayout& gauge);
    const VariableNote* noteFor(uint32_t variable, const std::string& modulePath);
    const std::vector<VariableNote>& notesOf(const std::string& file);
    void watchFiles();

    const PanelViewOptions options_;
    std::ostream& warningsOut_;
    mutable std::mutex mutex_;
    FrameBudget budget_;                  // the pixels of the frames being drawn
    panelcfg::PanelSource source_;
    std::map<std::string, std::unique_ptr<PlacedModule>> modules_;  // by module path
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

// A placed module, kept for the session with the thread its frames are asked on.
struct PanelView::PlacedModule {
    PlacedModule(const std::string& path, std::ostream& log) : module(path, log) {}
    LiveModule module;
    std::string error;                      // why it cannot be started, until its file changes
    std::string frameError;                 // why its latest frame was not drawn
    std::vector<std::string> warnings;      // every warning so far, each once
    ModuleThread thread;
    std::optional<pictures::RgbImage> frame;  // the latest drawn, none when it failed
    uint64_t frameStamp = 0;                // when it was drawn; 0 before the first
    std::optional<ModuleSettings> drawnWith;  // the settings its frame depends on, as drawn
};

// A window laid out for one set of moves: what every frame and state of it shares.
struct PanelView::Laid {
    panelcfg::PanelWindow window;           // its lines, the moves applied
    panelcfg::WindowLayout layout;
    std::string bytes;                      // the file the window is read from, as on disk
    std::shared_ptr<const Layer> background;  // once asked for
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
