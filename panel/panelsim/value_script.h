// value_script.h - simulator variables over time, for `sweep` and `trace`.
//
// A script is a text file of lines
//
//     UPDATE VAR=VALUE [VAR=VALUE]...
//
// where UPDATE counts updates from 0 and rises strictly down the file, and each VAR=VALUE is
// taken as --set takes it. The values of a line are set just before that update and hold until
// a later line changes them. Blank lines and text after '#' are ignored. For example:
//
//     # indexer: enable, then sweep the angle of attack up through the states
//     0  331=1 60=0 349=18000
//     4  349=23500
//     8  349=26000 60=1
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "variable_store.h"

struct ScriptStep {
    uint32_t update;
    std::vector<std::pair<uint32_t, double>> values;
};

class ValueScript {
public:
    ValueScript() = default;
    // Reads a script file; throws PanelError("<path>:<line>: <problem>") or ("<path>: cannot be read").
    static ValueScript Load(const std::string& path);
    static ValueScript Parse(const std::string& text, const std::string& name);

    // Sets what the script gives for `update` (nothing when no line names it).
    void applyBefore(uint32_t update, VariableStore& variables) const;
    // The number of updates the script spans: its last line's update + 1, or 0 when empty.
    uint32_t length() const { return steps_.empty() ? 0 : steps_.back().update + 1; }
    const std::vector<ScriptStep>& steps() const { return steps_; }

private:
    std::vector<ScriptStep> steps_;
};
