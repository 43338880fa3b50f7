// variable_notes.cpp - reading a variables file.
#include "view/variable_notes.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "files/file_reading.h"
#include "files/panel_error.h"
#include "values/arguments.h"

namespace panel::view {

using files::UsageError;

// All or nothing: the first bad line throws, and no partial list is returned. Notes keep the order
// of their lines.
std::vector<VariableNote> ParseVariableNotes(const std::string& text, const std::string& name) {
    std::vector<VariableNote> notes;
    std::istringstream lines(text);
    std::string line;
    // The count goes up in the loop header, so lines skipped by continue are counted too and an
    // error names the line an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        // The cut comes before any word is read, so a name cannot hold '#': "Tank #2" becomes
        // "Tank".
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        // A file with Windows line ends leaves a carriage return here, which would otherwise show
        // up in the message that quotes the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string var, kind, low, high, unit;
        if (!(words >> var)) continue;
        const std::string where = name + ":" + std::to_string(number);
        try {
            // This catches a line of fewer than five words; a missing NAME is found further down.
            if (!(words >> kind >> low >> high >> unit))
                throw UsageError("'" + line + "' is not VAR KIND LOW HIGH UNIT NAME");
            VariableNote note;
            note.id = values::ParseVariableNumber(var, "the variable");
            if (kind != "number" && kind != "switch") throw UsageError("kind '" + kind + "' is neither number nor switch");
            note.isSwitch = kind == "switch";
            note.low = values::ParseValue(low, "LOW");
            note.high = values::ParseValue(high, "HIGH");
            // Equal ends are refused as well: LOW 5 with HIGH 5 leaves a slider no span.
            if (!std::isfinite(note.low) || !std::isfinite(note.high) || !(note.low < note.high))
                throw UsageError("LOW and HIGH must be numbers with LOW below HIGH");
            note.unit = unit == "-" ? "" : unit;
            // NAME keeps its inner spaces. With nothing after UNIT the read fails and the name
            // stays empty, which the check below reports.
            std::getline(words >> std::ws, note.name);
            while (!note.name.empty() && std::isspace(static_cast<unsigned char>(note.name.back()))) note.name.pop_back();
            if (note.name.empty()) throw UsageError("variable " + var + " has no name");
            // Numbers are compared as parsed. Repeats are an error only within one text; between
            // two lists OverlaidNotes lets the later one win.
            for (const VariableNote& earlier : notes)
                if (earlier.id == note.id) throw UsageError("variable " + var + " is given twice");
            notes.push_back(std::move(note));
        } catch (const UsageError& error) {
            // The place is put in front here, once for all the checks above, as in "my.txt:3:
            // variable 152 has no name".
            throw files::PanelError(where + ": " + error.what());
        }
    }
    return notes;
}

// The path doubles as the name that error messages give.
std::vector<VariableNote> LoadVariableNotes(const std::string& path) {
    return ParseVariableNotes(files::ReadWholeFile(path), path);
}

// Generated from docs/variables.txt by the build (variable_notes_text.cpp).
extern const char BuiltInVariablesText[];
extern const unsigned long BuiltInVariablesTextSize;

// Parsed at the first call and kept until the process ends, so the reference stays valid. If
// parsing throws, nothing is kept and the next call parses again.
const std::vector<VariableNote>& BuiltInVariableNotes() {
    // A mistake in the file would stop every viewer at its start, naming the line; the view
    // tests read it.
    static const std::vector<VariableNote> notes =
        ParseVariableNotes(std::string(BuiltInVariablesText, BuiltInVariablesTextSize), "variables.txt (built in)");
    return notes;
}

std::vector<VariableNote> OverlaidNotes(std::vector<VariableNote> base, const std::vector<VariableNote>& over) {
    for (const VariableNote& note : over) {
        // The search covers notes already added from `over`, so a variable repeated there ends up
        // once, with its last note.
        auto same = std::find_if(base.begin(), base.end(), [&](const VariableNote& n) { return n.id == note.id; });
        // The whole note is replaced, not field by field: an override with no unit clears the
        // base's unit. Base 152, 7 overlaid with 7, 200 gives 152, the new 7, 200.
        if (same != base.end()) *same = note;
        else base.push_back(note);
    }
    return base;
}

}  // namespace panel::view
