// variable_notes.h - what simulator variables are, so that the viewers' pages show "manifold
// pressure, inHg/1000" and a slider of the right span, or an on/off box, rather than
// "Variable 152" from 0 to 65535.
//
// panelsim carries docs/variables.txt, compiled in when it is built, as what it knows by default;
// a variables file of the user's (beside the modules, or named with --variables) adds variables
// to it or overrides them, variable by variable.
//
// One variable a line:   VAR  KIND  LOW  HIGH  UNIT  NAME...
// KIND is number or switch (off is LOW, on HIGH); UNIT one word, - for none; NAME the rest of
// the line. Blank lines and text after '#' are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace panel::view {

struct VariableNote {
    uint32_t id = 0;
    bool isSwitch = false;
    double low = 0.0, high = 0.0;
    std::string unit;  // empty for none
    std::string name;
};

// Throws PanelError "FILE:LINE: problem" for a line that is not as above, or a variable given twice.
std::vector<VariableNote> ParseVariableNotes(const std::string& text, const std::string& name);
std::vector<VariableNote> LoadVariableNotes(const std::string& path);  // PanelError when unreadable

// docs/variables.txt as built in, read once.
const std::vector<VariableNote>& BuiltInVariableNotes();
// `base` with each note of `over` put in place of base's of the same variable, or added after.
std::vector<VariableNote> OverlaidNotes(std::vector<VariableNote> base, const std::vector<VariableNote>& over);

}  // namespace panel::view
