// frame_query.h - the settings a /frame.png request asks for, read from its query string:
//
//     VAR=VALUE   simulator variable VAR reads VALUE (as --set takes it); each VAR once
//     fail=CODE   failure CODE is active; the fail parameters of a request give the whole set
//                 of active failures, `fail=none` none at all; a request naming none keeps the
//                 failures in force
//     scale=N     each pixel drawn N x N (1 to 16, as show takes it; default 1)
//
// Anything else is a BadRequest with a one-line reason. Variables not named keep their values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "view/view_errors.h"

namespace panel::view {

struct FrameSettings {
    std::vector<std::pair<uint32_t, double>> sets;
    std::optional<std::vector<uint32_t>> failures;  // the whole set, when the request names it
    int scale = 1;
};

// Reads the part of a request target after '?'; throws BadRequest.
FrameSettings ParseFrameQuery(const std::string& query);

// The query's parameters as written ("NAME=VALUE", or a bare "NAME"), split at '&', still encoded;
// empty ones are passed over.
std::vector<std::string> QueryParameters(const std::string& query);

// Undoes %XX escapes and '+' for space, as browsers encode query strings; throws BadRequest.
std::string DecodeQueryComponent(const std::string& text);

}  // namespace panel::view
