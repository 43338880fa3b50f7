// value_script.h - simulator variables over time, for `sweep` and `trace`.
//
// A script is a text file of lines
//
//     UPDATE VAR=VALUE [VAR=VALUE]...
//
// where UPDATE counts updates from 0 (up to MaxUpdates - 1) and rises strictly down the file, and
// each VAR=VALUE is taken as --set takes it. The values of a line are set just before that update
// and hold until a later line changes them. Blank lines and text after '#' are ignored:
//
//     # indexer: enable, then sweep the angle of attack up through the states
//     0  331=1 60=0 349=18000
//     4  349=23500
//     8  349=26000 60=1
//
// A line may give its time after the update number, as t=SECONDS from the script's start: then
// every line does, the times rise or stay down the file, and a viewer plays the script at that
// pace (a recorded feed is such a script, one update a datagram). Commands that run updates one
// after another, trace and sweep, pass the times over:
//
//     0  t=0.000  152=21340 349=20100 331=1 60=0
//     1  t=0.050  152=21352 349=20180
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panel::values {

// The most updates a command runs, whether --updates or a script asks for them.
constexpr uint32_t MaxUpdates = 1000000;

struct ScriptStep {
    uint32_t update;
    int line;  // in the file, from 1
    std::optional<double> seconds;  // its time, in a timed script
    std::vector<std::pair<uint32_t, double>> values;
};

class ValueScript {
public:
    ValueScript() = default;
    // Reads a script file. Every problem in it is a PanelError (exit 1): "<path>: <problem>" for
    // the file, "<path>:<line>: <problem>" for a line.
    static ValueScript Load(const std::string& path);
    static ValueScript Parse(const std::string& text, const std::string& name);

    // The values the script sets just before `update`, none when no line names it.
    const std::vector<std::pair<uint32_t, double>>& valuesBefore(uint32_t update) const;
    // Every variable the script names, with the value it holds during `update` (its latest line
    // at or before it); variables first named later are absent.
    std::map<uint32_t, double> stateDuring(uint32_t update) const;
    // The number of updates the script spans: its last line's update + 1, or 0 when empty.
    uint32_t length() const { return steps_.empty() ? 0 : steps_.back().update + 1; }
    const std::vector<ScriptStep>& steps() const { return steps_; }
    bool timed() const { return !steps_.empty() && steps_.front().seconds.has_value(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<ScriptStep> steps_;
};

}  // namespace panel::values
