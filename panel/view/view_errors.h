// view_errors.h - the two errors a viewer answers a request with, besides PanelError: a request
// it refuses, and a fault of the module's code while drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/panel_error.h"

namespace panel::view {

// A request the viewer refuses, with a one-line reason (an answer of 400).
class BadRequest : public files::PanelError {
public:
    explicit BadRequest(const std::string& message) : files::PanelError(message, files::ErrorKind::BadRequest) {}
};

// A fault of the module's code while drawing: the message `show` would print.
class GaugeFault : public files::PanelError {
public:
    GaugeFault(const std::string& message, std::optional<uint64_t> at = std::nullopt)
        : files::PanelError(message, files::ErrorKind::GaugeFault), update(at) {}
    std::optional<uint64_t> update;           // the update it ended, when one ran
};

}  // namespace panel::view
