// panel_view.h - an aircraft's panel.cfg served live: its windows drawn as `panelsim panel`
// draws them, its gauges moved and saved back into the file, its files watched.
//
// The file is read with the same reader, finder and layout as `panelsim panel`, and a window is
// composed by the same code, so a frame asked for without moves is that command's picture byte
// for byte. Each placed module is a LiveModule (live_module.h) kept for the session, with a
// thread of its own (module_thread.h): a frame runs every module's update and draw at once, each
// module still one routine at a time.
//
// Its parts, by job: panel_query.cpp reads a request, panel_state.cpp writes /state.json,
// panel_view.cpp reads the files, lays windows out, runs the modules and saves.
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
#include "view/panel_query.h"
#include "view/variable_notes.h"

struct PanelViewOptions {
    std::string cfgPath;                              // as given
    std::string window;                               // --window; empty: the first
    std::vector<std::string> gaugeDirs;               // --gauges, in order
    std::vector<std::pair<uint32_t, double>> sets;    // starting values
    std::vector<uint32_t> failures;                   // failures active from the start
    OutsideView outside = OutsideView::Checker;       // what shows through see-through black
    std::string variables;                            // a variables file; empty: variables.txt
                                                      // beside each placed module, when there
    uint16_t port = 0;
    std::string host = "127.0.0.1";
};

struct PanelFrame {
    std::string png;
    double milliseconds = 0.0;      // on the server, PNG included
    double drawMilliseconds = 0.0;  // of which the gauges' updates, draws and the composing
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
    // /state.json of the request's window; throws BadRequest.
    std::string stateJson(const PanelRequest& request);
    // Writes `moves` of window `window` into the file; throws EditConflict or PanelError.
    PanelSaved save(int window, const std::vector<GaugeMove>& moves);
    void release();

    std::string panelName() const;  // panel.cfg's file name

    struct PlacedModule;
    struct Laid;

private:
    void pollFiles();
    void readPanel();
    const PanelWindow& chooseWindow(const std::string& choice) const;
    std::string noWindowReason() const;
    std::shared_ptr<Laid> layOut(const PanelRequest& request);
    void applySettings(const FrameSettings& settings, const Laid& laid);
    std::vector<std::optional<RgbImage>> runGauges(Laid& laid, bool draw);
    PlacedModule& moduleFor(const std::string& path);
    PanelFindings runFindings(const GaugeLayout& gauge);
    const VariableNote* noteFor(uint32_t variable, const std::string& modulePath);
    void watchFiles();

    const PanelViewOptions options_;
    std::ostream& warningsOut_;
    mutable std::mutex mutex_;
    FrameBudget budget_;                  // the pixels of the frames being drawn
    PanelSource source_;
    std::map<std::string, std::unique_ptr<PlacedModule>> modules_;  // by module path
    std::map<std::string, std::shared_ptr<Laid>> layouts_;       // by window and moves, this revision
    ModuleSettings settings_;             // every variable set so far, the failures in force
    FileWatch watch_;
    std::set<std::string> watchedLaidOut_;  // bitmaps, modules and folders of the windows laid out
    uint64_t revision_ = 0;               // counts the changes read from disk and saves
    std::string reason_;                  // what the latest revision read
    std::map<std::string, std::vector<VariableNote>> notes_;  // by variables file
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
};

// A window laid out for one set of moves: what every frame and state of it shares.
struct PanelView::Laid {
    PanelWindow window;                     // its lines, the moves applied
    WindowLayout layout;
    std::string bytes;                      // the file the window is read from, as on disk
};
