// panel_view.h - an aircraft's panel.cfg served live: its windows drawn as `panelsim panel`
// draws them, its gauges moved and saved back into the file, its files watched.
//
// The file is read with the same reader, finder and layout as `panelsim panel`, and a window is
// composed by the same code, so a frame asked for without moves is that command's picture byte
// for byte. Each placed module runs in a GaugeWorker of its own, kept for the session: a frame
// runs every module's update and draw at once, each module still one routine at a time.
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
#include "panelcfg/gauge_line_edits.h"
#include "panelcfg/panel_layout.h"
#include "panelcfg/panel_source.h"
#include "view/frame_query.h"
#include "view/variable_notes.h"

struct PanelViewOptions {
    std::string cfgPath;                              // as given
    std::string window;                               // --window; empty: the first
    std::vector<std::string> gaugeDirs;               // --gauges, in order
    std::vector<std::pair<uint32_t, double>> sets;    // starting values
    std::vector<uint32_t> failures;                   // failures active from the start
    std::string variables;                            // a variables file; empty: variables.txt
                                                      // beside each placed module, when there
    uint16_t port = 0;
    std::string host = "127.0.0.1";
};

// What one request asks of the panel: the query of the single-gauge viewer (VAR=VALUE, fail=,
// scale=), plus
//     window=N        the window, by number, ident, section or title, as --window takes it
//     gaugeNN=X,Y     an unsaved move of that gauge line, in the window's units;
//     gaugeNN=X,Y,W,H a move and resize: the window as it will be once saved
struct PanelRequest {
    std::string window;
    FrameSettings settings;
    std::vector<GaugeMove> moves;
};

// Reads a request's query; throws BadRequest.
PanelRequest ParsePanelQuery(const std::string& query);

struct PanelFrame {
    std::string png;
    double milliseconds = 0.0;      // on the server, PNG included
    double drawMilliseconds = 0.0;  // of which the gauges' updates, draws and the composing
};

struct PanelSaved {
    std::string path;               // the file written
    std::string backup;             // PATH.bak when this save made it, else empty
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

    struct LiveModule;

private:
    struct Laid;
    void pollFiles();
    void readPanel();
    const PanelWindow& chooseWindow(const std::string& choice) const;
    std::shared_ptr<Laid> layOut(const PanelRequest& request);
    void applySettings(const FrameSettings& settings, const Laid& laid);
    std::vector<std::optional<RgbImage>> runGauges(Laid& laid, bool draw);
    LiveModule& gaugeFor(const std::string& path);
    PanelFindings runFindings(const GaugeLayout& gauge);
    const VariableNote* noteFor(uint32_t variable, const std::string& modulePath);
    void watchFiles();

    const PanelViewOptions options_;
    std::ostream& warningsOut_;
    mutable std::mutex mutex_;
    PanelSource source_;
    std::map<std::string, std::unique_ptr<LiveModule>> gauges_;   // by module path
    std::map<std::string, std::shared_ptr<Laid>> layouts_;       // by window and moves, this revision
    std::map<uint32_t, double> values_;   // every variable set so far
    std::set<uint32_t> failures_;
    FileWatch watch_;
    std::set<std::string> watchedLaidOut_;  // bitmaps, modules and folders of the windows laid out
    uint64_t revision_ = 0;               // counts the changes read from disk and saves
    std::string reason_;                  // what the latest revision read
    std::map<std::string, std::vector<VariableNote>> notes_;  // by variables file
    bool backedUp_ = false;
    bool released_ = false;
};
