// frame_query.cpp - reading a /frame.png query string.
#include "view/frame_query.h"

#include <algorithm>
#include <cstdio>

#include "files/text.h"
#include "values/arguments.h"

namespace panel::view {

using files::OneLine;

namespace {

// Turns a request's query string into frame settings, refusing the whole query at the first
// problem. ParseFrameQuery wraps ReadFrameQuery, which splits the text at '&', decodes names and
// values, and sorts each pair by its name into scale, failures or variable values. The number
// readers' UsageErrors become BadRequests on the way, so that the outer wrapper can put those
// reasons on one line too.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number readers speak of command-line words; a request's reason names its parameter.
template <typename Read>
auto AsBadRequest(Read read) {
    // Other exception types pass through unchanged.
    try {
        return read();
    } catch (const files::UsageError& error) {
        throw BadRequest(error.what());
    }
}

FrameSettings ReadFrameQuery(const std::string& query);

}  // namespace

// Whatever the query holds, a refusal's reason is one line: its control characters escaped.
FrameSettings ParseFrameQuery(const std::string& query) {
    try {
        return ReadFrameQuery(query);
    } catch (const BadRequest& error) {
        throw BadRequest(OneLine(error.what()));
    }
}

std::string DecodeQueryComponent(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text, so a cut-off "%4" gives -1 here and is
            // refused. "%2C" gives 2 * 16 + 12 = 44, a comma.
            const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0) throw BadRequest("'" + text + "' has a '%' not followed by two hex digits");
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::vector<std::string> QueryParameters(const std::string& query) {
    std::vector<std::string> parameters;
    for (size_t start = 0; start < query.size();) {
        // With no further '&' the end is the query's size, so start moves past it and the loop
        // stops. "a=1&&b=2" yields two parameters, the empty one between them being skipped.
        const size_t end = std::min(query.find('&', start), query.size());
        if (end > start) parameters.push_back(query.substr(start, end - start));
        start = end + 1;
    }
    return parameters;
}

namespace {

FrameSettings ReadFrameQuery(const std::string& query) {
    FrameSettings settings;
    bool scaleGiven = false, noFailure = false;
    for (const std::string& pair : QueryParameters(query)) {
        const size_t equals = pair.find('=');
        // Splitting comes before decoding, so an encoded %26 or %3D stays part of its name or
        // value. Only the first '=' separates the two.
        const std::string name = DecodeQueryComponent(pair.substr(0, equals));
        if (equals == std::string::npos) throw BadRequest("parameter '" + name + "' has no value (want NAME=VALUE)");
        const std::string value = DecodeQueryComponent(pair.substr(equals + 1));
        // OneLine changes a text that holds control characters, so a difference means there is
        // one.
        if (OneLine(name) != name || OneLine(value) != value)
            throw BadRequest("parameter '" + OneLine(name) + "=" + OneLine(value) + "' holds a control character");
        if (name == "scale") {
            if (scaleGiven) throw BadRequest("scale is given twice");
            scaleGiven = true;
            settings.scale = static_cast<int>(AsBadRequest([&] { return values::ParseWhole(value, 1, 16, "scale"); }));
        } else if (name == "fail") {
            // Any fail parameter makes the set present, even if it stays empty: that is how
            // fail=none differs from a query without fail, which leaves the optional unset.
            if (!settings.failures) settings.failures.emplace();
            if (value == "none") {
                noFailure = true;
                continue;
            }
            const auto code =
                static_cast<uint32_t>(AsBadRequest([&] { return values::ParseWhole(value, 1, 2147483647, "fail"); }));
            // Compares the parsed codes, not their spelling.
            if (std::count(settings.failures->begin(), settings.failures->end(), code))
                throw BadRequest("fail=" + value + " is given twice");
            // A name made of digits alone is a variable number; the check for an empty name keeps
            // "=5" out of this branch and sends it to the unknown ones.
            settings.failures->push_back(code);
        } else if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            const uint32_t id = AsBadRequest([&] { return values::ParseVariableNumber(name, "variable"); });
            for (const auto& set : settings.sets)
                if (set.first == id) throw BadRequest("variable " + name + " is given twice");
            settings.sets.emplace_back(id, AsBadRequest([&] { return values::ParseValue(value, "variable " + name); }));
        } else {
            throw BadRequest("unknown parameter '" + name + "' (want VAR=VALUE, fail=CODE, fail=none or scale=N)");
        }
    }
    // Checked after the loop, so the clash is found whichever came first. noFailure is set only
    // once failures exists, which makes the dereference valid.
    if (noFailure && !settings.failures->empty()) throw BadRequest("fail=none is given beside a failure code");
    return settings;
}

}  // namespace

}  // namespace panel::view
