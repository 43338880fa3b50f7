// state_json.cpp - the viewer's state as JSON.
#include "view/state_json.h"

#include "core/element_tree.h"
#include "core/failures.h"
#include "view/json_value.h"
#include "worker/trace_lines.h"

namespace panel::view {

namespace json = boost::json;

namespace {

// Each text goes through JsonText, as the single strings of both answers do, so lists and lone
// fields are converted alike.
json::value Texts(const std::vector<std::string>& texts) {
    return JsonList(texts, [](const std::string& text) { return JsonText(text); });
}

// The result is a JSON string and not a number: 45000 goes out as "45000". Gauge values, slider
// ends and script values all pass through here, so a page can compare them in one form.
json::string Value(double value) { return JsonText(worker::FormatValue(value)); }

// Shared by both answers, so an element looks the same in /frame.json as in /state.json.
json::array ElementsJson(const std::vector<worker::ElementReading>& readings) {
    return JsonList(readings, [](const worker::ElementReading& reading) {
        // A failureAction of 0 means none is in force and is written as null, so its name is
        // looked up only for a nonzero action.
        return json::object{
            {"element", JsonText(reading.element)},
            {"kind", JsonText(check::ElementKindName(reading.kind))},
            {"value", Value(reading.value)},
            {"failureAction", reading.failureAction
                                  ? json::value(JsonText(core::FailureActionName(reading.failureAction)))
                                  : json::value(nullptr)}};
    });
}

}  // namespace

// The same text is sent percent-encoded in the X-Frame-Record header of each frame drawn by GET,
// so whatever is added here also lengthens that header.
std::string FrameRecordJson(const FrameRecord& record) {
    return JsonBody({{"update", record.update},
                     {"elements", ElementsJson(record.readings)},
                     {"trace", Texts(record.trace)},
                     {"fault", JsonTextOrNull(record.fault)}});
}

std::string StateJson(const ViewState& state) {
    json::object out;
    out["module"] = JsonText(state.module);
    out["path"] = JsonText(state.path);
    out["name"] = JsonText(state.outline.name);
    out["width"] = state.outline.width;
    out["height"] = state.outline.height;
    // The list follows state.ranges in order and length. Values and notes are looked up by
    // variable number, and either may lack the variable.
    out["variables"] = JsonList(state.ranges, [&](const SliderRange& range) {
        const auto value = state.values.find(range.variable);
        // A variable with no value held is shown as 0. The slider's ends come from the range, not
        // from the note.
        json::object variable{{"id", range.variable},
                              {"value", Value(value == state.values.end() ? 0.0 : value->second)},
                              {"low", Value(range.low)},
                              {"high", Value(range.high)}};
        // Without a note the three keys are left out rather than set to null, so a reader has to
        // allow for their absence.
        if (const auto note = state.notes.find(range.variable); note != state.notes.end()) {
            variable["name"] = JsonText(note->second.name);
            variable["unit"] = JsonText(note->second.unit);
            variable["kind"] = note->second.isSwitch ? "switch" : "number";
        }
        return variable;
    });
    // Every code the gauge's failure lists name, while "failures" below holds just those now on.
    // Codes are 32-bit, so a JSON number holds them exactly.
    out["failureCodes"] = JsonList(state.outline.failureCodes, [](uint32_t code) { return code; });
    out["failures"] = JsonList(state.activeFailures, [](uint32_t code) { return code; });
    out["elements"] = ElementsJson(state.readings);
    out["trace"] = Texts(state.trace);
    out["warnings"] = Texts(state.warnings);
    out["fault"] = JsonTextOrNull(state.fault);
    out["variablesFile"] = JsonTextOrNull(state.variablesFile);
    out["updates"] = state.updates;
    out["revision"] = state.revision;
    out["reloadError"] = JsonTextOrNull(state.reloadError);
    // A step's values are a list of id and value pairs, which keeps the order they have in the
    // step.
    out["script"] = JsonList(state.script, [](const values::ScriptStep& step) {
        json::object line{{"update", step.update},
                          {"values", JsonList(step.values, [](const std::pair<uint32_t, double>& set) {
                               return json::object{{"id", set.first}, {"value", Value(set.second)}};
                           })}};
        if (step.seconds) line["t"] = *step.seconds;  // a timed script's, which the page plays at its pace
        return line;
    });
    return JsonBody(out);
}

}  // namespace panel::view
