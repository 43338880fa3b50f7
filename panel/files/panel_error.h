// panel_error.h - the one error type of the panel simulator: a message for the user that names
// the file, the record and the problem.
#pragma once

#include <stdexcept>
#include <string>

class PanelError : public std::runtime_error {
public:
    explicit PanelError(const std::string& message) : std::runtime_error(message) {}
};

// The command line is wrong (exit 2), as opposed to the work failing (exit 1).
class UsageError : public PanelError {
public:
    using PanelError::PanelError;
};
