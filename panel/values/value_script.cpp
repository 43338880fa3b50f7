// value_script.cpp - reading a script of values over time.
#include "values/value_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "files/file_reading.h"
#include "files/panel_error.h"
#include "values/arguments.h"

namespace panel::values {

using files::PanelError;

// Turns script text into steps in rising update order and answers lookups on them. Load hands the
// file's text to Parse, with the path as the name that starts each line's error. Parse checks a
// line against the steps already kept and appends it only once it is complete, so the first
// problem throws and no partial script gets out. Both lookups rely on the rising order that Parse
// enforces.
ValueScript ValueScript::Load(const std::string& path) { return Parse(files::ReadWholeFile(path), path); }

ValueScript ValueScript::Parse(const std::string& text, const std::string& name) {
    ValueScript script;
    script.name_ = name;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        ScriptStep step{0, number, {}};
        try {
            // The upper bound also keeps length(), the last update + 1, at MaxUpdates or less.
            step.update = static_cast<uint32_t>(ReadWhole(word, 0, MaxUpdates - 1));
        } catch (const ValueProblem&) {
            throw PanelError(where + "'" + word + "' is not an update number (want a whole number from 0 to " +
                             std::to_string(MaxUpdates - 1) + ")");
        }
        // An equal update is refused as well, since valuesBefore looks for a single step per
        // update.
        if (!script.steps_.empty() && step.update <= script.steps_.back().update)
            throw PanelError(where + "update " + word + " does not come after update " +
                             std::to_string(script.steps_.back().update));
        bool first = true;
        while (words >> word) {
            // A time is recognised only right after the update number; further along, a t= word
            // goes to ReadAssignment like the rest.
            if (first && word.rfind("t=", 0) == 0) {
                first = false;
                double seconds;
                try {
                    seconds = ReadValue(word.substr(2));
                } catch (const ValueProblem& problem) {
                    throw PanelError(where + word + ": " + problem.what());
                }
                // NaN < 0 is false, so the sign test alone would let NaN through.
                if (!std::isfinite(seconds) || seconds < 0)
                    throw PanelError(where + word + ": a time is a number of seconds, 0 or more");
                if (!script.steps_.empty() && script.steps_.back().seconds && seconds < *script.steps_.back().seconds)
                    throw PanelError(where + word + ": the time goes back from line " +
                                     std::to_string(script.steps_.back().line) + "'s");
                step.seconds = seconds;
                continue;
            }
            first = false;
            try {
                step.values.push_back(ReadAssignment(word));
            } catch (const ValueProblem& problem) {
                const bool assignment = word.find('=') != std::string::npos;
                throw PanelError(where + (assignment ? word + ": " : "") + problem.what());
            }
        }
        if (step.values.empty()) throw PanelError(where + "update " + std::to_string(step.update) + " sets no variable");
        // Comparing with the first step is enough, because each step kept since then passed this
        // same test.
        if (!script.steps_.empty() && script.steps_.front().seconds.has_value() != step.seconds.has_value())
            throw PanelError(where + "this line gives " + (step.seconds ? "a time" : "no time") + " (t=SECONDS) and line " +
                             std::to_string(script.steps_.front().line) + (step.seconds ? " none" : " one") +
                             ": either every line gives one or none does");
        script.steps_.push_back(std::move(step));
    }
    return script;
}

const std::vector<std::pair<uint32_t, double>>& ValueScript::valuesBefore(uint32_t update) const {
    // Static, so the reference returned for an unnamed update outlives the call.
    static const std::vector<std::pair<uint32_t, double>> none;
    // With steps at 0, 4 and 8, update 5 lands on step 8, whose number differs, so the empty list
    // is returned.
    const auto step = std::lower_bound(steps_.begin(), steps_.end(), update,
                                       [](const ScriptStep& s, uint32_t u) { return s.update < u; });
    return step != steps_.end() && step->update == update ? step->values : none;
}

std::map<uint32_t, double> ValueScript::stateDuring(uint32_t update) const {
    std::map<uint32_t, double> state;
    // Later steps overwrite earlier ones: 349=18000 at update 0 and 349=23500 at update 4 give
    // 23500 during update 5.
    for (const ScriptStep& step : steps_) {
        if (step.update > update) break;
        for (const auto& [id, value] : step.values) state[id] = value;
    }
    return state;
}

}  // namespace panel::values
