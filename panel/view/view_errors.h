// view_errors.h - the two errors a viewer answers a request with, besides PanelError: a request
// it refuses, and a fault of the module's code while drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/panel_error.h"

// A request the viewer refuses, with a one-line reason (an answer of 400).
class BadRequest : public PanelError {
public:
    explicit BadRequest(const std::string& message) : PanelError(message, ErrorKind::BadRequest) {}
};

// A fault of the module's code while drawing: the message `show` would print.
class GaugeFault : public PanelError {
public:
    GaugeFault(const std::string& message, std::optional<uint64_t> at = std::nullopt)
        : PanelError(message, ErrorKind::GaugeFault), update(at) {}
    std::optional<uint64_t> update;           // the update it ended, when one ran
};
