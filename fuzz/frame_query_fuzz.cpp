// frame_query_fuzz.cpp - a whole /frame.png query string read into the settings of a frame.
//
// Beyond no memory error: a refusal is one line; an accepted query gives the same settings as
// the equivalent command line (each VAR=VALUE a --set, each fail=CODE a --fail, scale=N
// --scale), read as the commands read theirs.
#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "values/arguments.h"
#include "values/gauge_settings.h"
#include "view/frame_query.h"

using namespace panel::files;
using namespace panel::values;
using namespace panel::view;

namespace {

// The query's parameters decoded, as the words of a command line.
struct CommandWords {
    GaugeWords gauge;
    std::string scale = "1";
};

CommandWords Equivalent(const std::string& query) {
    CommandWords words;
    for (const std::string& pair : QueryParameters(query)) {
        const size_t equals = pair.find('=');
        const std::string name = DecodeQueryComponent(pair.substr(0, equals));
        const std::string value = DecodeQueryComponent(pair.substr(equals + 1));
        if (name == "scale") words.scale = value;
        else if (name == "fail") {
            if (value != "none") words.gauge.fails.push_back(value);
        } else words.gauge.sets.push_back(name + "=" + value);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string query = InputText(data, size);
    FrameSettings settings;
    try {
        settings = ParseFrameQuery(query);
    } catch (const BadRequest& error) {
        const std::string reason = error.what();
        REQUIRE(reason.find_first_of("\r\n") == std::string::npos, reason);
        return 0;
    }
    const CommandWords words = Equivalent(query);
    GaugeSettings command;
    int scale = 0;
    try {
        command = ReadGaugeSettings(words.gauge);
        scale = static_cast<int>(ParseWhole(words.scale, 1, 16, "--scale"));
    } catch (const UsageError& error) {
        PropertyFailed("the equivalent command line reads", __FILE__, __LINE__, query + ": " + error.what());
    }
    REQUIRE(scale == settings.scale, query);
    REQUIRE(command.sets.size() == settings.sets.size(), query);
    for (size_t i = 0; i < command.sets.size(); ++i)
        REQUIRE(command.sets[i].first == settings.sets[i].first && SameDouble(command.sets[i].second, settings.sets[i].second),
                query);
    if (settings.failures) REQUIRE(*settings.failures == command.fails, query);
    else REQUIRE(command.fails.empty(), query);
    return 0;
}
