// value_script.cpp - reading a script of values over time.
#include "value_script.h"

#include <fstream>
#include <sstream>

#include "arguments.h"

// Turns a script's text into steps in rising order of update, and plays a step's values into a
// VariableStore. Load reads the whole file and hands it to Parse, which throws a PanelError naming
// file and line at the first bad one.
ValueScript ValueScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PanelError(path + ": cannot be read: no such file, or no permission");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

ValueScript ValueScript::Parse(const std::string& text, const std::string& name) {
    ValueScript script;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Cutting the comment first makes a line holding just a comment count as blank; it still
        // advances `number`, so errors name the true line.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = name + ":" + std::to_string(number);
        ScriptStep step{static_cast<uint32_t>(ParseWhole(word, 0, 100000000, where + ": update")), {}};
        // The strict rise rules out two steps for one update, and lets length() take the last step
        // as the highest.
        if (!script.steps_.empty() && step.update <= script.steps_.back().update)
            throw PanelError(where + ": update " + word + " does not come after update " +
                             std::to_string(script.steps_.back().update));
        while (words >> word) step.values.push_back(ParseAssignment(word, where + ":"));
        if (step.values.empty()) throw PanelError(where + ": update " + word + " sets no variable");
        script.steps_.push_back(std::move(step));
    }
    return script;
}

void ValueScript::applyBefore(uint32_t update, VariableStore& variables) const {
    // Values are set in the order the line gives them.
    for (const ScriptStep& step : steps_)
        if (step.update == update)
            for (const auto& [id, value] : step.values) variables.set(id, value);
}
