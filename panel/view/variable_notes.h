// variable_notes.h - what simulator variables are, read from a small text file (docs/variables.txt,
// dist/variables.txt), so that the viewer's page shows "manifold pressure, inHg/1000" and a
// slider of the right span, or an on/off box, rather than "Variable 152" from 0 to 65535.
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

}  // namespace panel::view
