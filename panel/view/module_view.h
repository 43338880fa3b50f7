// module_view.h - the one gauge a viewer serves, driven from requests that may come from many
// connections at once.
//
// The module's routines run one at a time, each frame from the settings of its own request; its
// PNG is encoded outside that, beside the next frame's drawing. The module runs without the
// view's lock, claimed by the request that runs it: /state.json answers meanwhile with what the
// latest frame left, however long the module takes. The settings in
// force (variables set, failures active) are kept here too, so that when the module's code ends
// the worker process a new worker is made, given them again and installed, and the viewer goes
// on serving.
//
// The module is a LiveModule (live_module.h), and its file is watched by its size and time: when
// it is replaced or rewritten (by make, say), the next request loads the new file in a new
// worker, given the settings in force. A rebuild that cannot be loaded is
// refused with its reason until the file changes again; the page keeps its last good frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_watch.h"
#include "values/value_script.h"
#include "view/frame_budget.h"
#include "view/frame_query.h"
#include "view/live_module.h"
#include "view/module_view_options.h"
#include "view/variable_notes.h"
#include "view/view_errors.h"
#include "worker/gauge_worker.h"

namespace panel::view {

// What /state.json reports: the gauge and what its latest update left.
struct ViewState {
    std::string module;                       // the module file's name
    std::string path;                         // its path as given
    worker::GaugeOutline outline;
    std::map<uint32_t, double> values;        // each variable the gauge reads, current value
    std::vector<SliderRange> ranges;          // one per variable read, in outline order
    std::map<uint32_t, VariableNote> notes;   // what is known of those read: built in, or the file's
    std::string variablesFile;                // the file read over the notes built in, empty for none
    std::vector<uint32_t> activeFailures;     // ascending
    std::vector<worker::ElementReading> readings;  // after the latest update
    std::vector<std::string> trace;           // the latest update's calls and values, as trace prints them
    std::vector<std::string> warnings;        // every warning so far, each once
    std::string fault;                        // why the latest frame failed, empty when it did not
    uint64_t updates = 0;                     // updates run so far
    uint64_t revision = 0;                    // counts the module files loaded after the first
    std::string reloadError;                  // why the file as it is now cannot be loaded, or empty
    std::vector<values::ScriptStep> script;   // --script's steps, for the page to play
};

// What one update left, kept for the latest frames: each page shows its own frame's.
struct FrameRecord {
    uint64_t update = 0;
    std::vector<worker::ElementReading> readings;
    std::vector<std::string> trace;           // as `trace` prints that update
    std::string fault;                        // empty when the frame was drawn
};

struct DrawnFrame {
    std::string png;
    FrameRecord record;                       // its update's values and calls
    double milliseconds = 0.0;                // on the server: waiting for the module, then
    double waitMilliseconds = 0.0;            //   settings, update and draw, then encoding
    double drawMilliseconds = 0.0;
};

class ModuleView {
public:
    // Loads the module, sets the starting values and failures, installs the gauge and runs a
    // first update and draw (a fault there is kept in the state, not thrown). Throws PanelError (or UsageError for a range of a variable the
    // gauge does not read) as the other commands do. Warnings go to `warnings` as they come.
    ModuleView(const ModuleViewOptions& options, std::ostream& warnings);
    ~ModuleView();

    // Throws BadRequest for settings this gauge cannot take: a variable it does not read.
    // Loads the module again first when its file changed.
    void check(const FrameSettings& settings);
    // Applies the settings, runs one update and one draw; the frame as PNG. Throws GaugeFault.
    DrawnFrame frame(const FrameSettings& settings);
    ViewState state();  // loads the module again first when its file changed
    std::optional<FrameRecord> frameRecord(uint64_t update) const;  // none once no longer kept
    void release();  // onRelease, once; later frames are refused

private:
    // Runs `use` with the module claimed and the lock let go, once no other request holds it;
    // the lock is held again when it returns or throws.
    template <class Use>
    void unlocked(std::unique_lock<std::mutex>& lock, Use&& use);
    // A new copy and worker when the module's file changed; the module must not be claimed.
    void reloadIfChanged(std::unique_lock<std::mutex>& lock);
    // One update and draw, once the module is free; the image, unencoded. Throws GaugeFault.
    pictures::RgbImage drawLocked(std::unique_lock<std::mutex>& lock, const FrameSettings& settings, FrameRecord& kept);
    void keep(FrameRecord record);
    void reportWarnings(std::vector<std::string> warnings);

    const ModuleViewOptions options_;
    std::ostream& warningsOut_;
    values::ValueScript script_;
    mutable std::mutex mutex_;
    std::condition_variable claimEnded_;
    bool claimed_ = false;                    // a request uses the module, the lock let go
    FrameBudget budget_;                      // the pixels of the frames being drawn
    std::ostringstream moduleLog_;            // the module's lines, told once its claim ends
    LiveModule module_;                       // used only while claimed, or under the lock
    files::FileWatch watch_;
    std::vector<VariableNote> notes_;         // built in and the file's, for a rebuild reading others
    bool released_ = false;
    ModuleSettings settings_;                 // every variable ever set, the failures in force
    ViewState state_;
    std::deque<FrameRecord> records_;         // the latest frames', oldest first
};

}  // namespace panel::view
