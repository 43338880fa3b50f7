// panel_error.h - the one error type of the panel simulator: a message for the user that names
// the file, the record and the problem, and its kind, for a caller that acts on what went wrong
// and leaves the words to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace panel::files {

// What went wrong, whatever the words.
enum class ErrorKind {
    WorkFailed,    // the work failed; the message says why
    CommandLine,   // the command line is wrong (UsageError)
    NoSuchFile,    // a file or folder that is not there
    AccessDenied,  // a file that may not be read or written (read-only, held by another program)
    IsAFolder,     // a folder where a file was wanted
    TooLarge,      // a file past what is read
    EmptyValue,    // a value with nothing in it
    NotANumber,    // a value that is not the number, variable, VAR=VALUE or whole number wanted
    OutOfRange,    // a number beyond a double or outside the range taken
    BadRequest,    // a viewer's request refused
    GaugeFault,    // the module's code faulted
    WorkerLost,    // the process running the module ended
    EditConflict,  // a move the file as it now is cannot take
    Interrupted,   // Ctrl-C
};

class PanelError : public std::runtime_error {
public:
    explicit PanelError(const std::string& message, ErrorKind kind = ErrorKind::WorkFailed)
        : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

// The command line is wrong (exit 2), as opposed to the work failing (exit 1).
class UsageError : public PanelError {
public:
    explicit UsageError(const std::string& message) : PanelError(message, ErrorKind::CommandLine) {}
};

}  // namespace panel::files
