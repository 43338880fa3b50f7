// state_json.cpp - the viewer's state as JSON.
#include "view/state_json.h"

#include <cstdio>

#include "core/element_tree.h"
#include "core/failures.h"
#include "worker/trace_lines.h"

namespace {

template <typename List, typename Write>
std::string JsonArray(const List& list, Write write) {
    std::string json = "[";
    bool first = true;
    for (const auto& item : list) {
        json += first ? "" : ",";
        first = false;
        json += write(item);
    }
    return json + "]";
}

std::string Value(double value) { return JsonString(FormatValue(value)); }

}  // namespace


std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

namespace {

std::string ElementsJson(const std::vector<ElementReading>& readings) {
    return JsonArray(readings, [](const ElementReading& reading) {
        return "{\"element\":" + JsonString(reading.element) +
               ",\"kind\":" + JsonString(ElementKindName(reading.kind)) + ",\"value\":" + Value(reading.value) +
               ",\"failureAction\":" +
               (reading.failureAction ? JsonString(FailureActionName(reading.failureAction)) : "null") + "}";
    });
}

}  // namespace

std::string FrameRecordJson(const FrameRecord& record) {
    return "{\"update\":" + std::to_string(record.update) + ",\"elements\":" + ElementsJson(record.readings) +
           ",\"trace\":" + JsonArray(record.trace, JsonString) +
           ",\"fault\":" + (record.fault.empty() ? std::string("null") : JsonString(record.fault)) + "}";
}

std::string StateJson(const ViewState& state) {
    const auto number = [](uint32_t n) { return std::to_string(n); };
    std::string json = "{";
    json += "\"module\":" + JsonString(state.module);
    json += ",\"path\":" + JsonString(state.path);
    json += ",\"name\":" + JsonString(state.outline.name);
    json += ",\"width\":" + std::to_string(state.outline.width);
    json += ",\"height\":" + std::to_string(state.outline.height);
    json += ",\"variables\":" + JsonArray(state.ranges, [&](const SliderRange& range) {
        const auto value = state.values.find(range.variable);
        const auto note = state.notes.find(range.variable);
        const bool noted = note != state.notes.end();
        return "{\"id\":" + number(range.variable) +
               ",\"value\":" + Value(value == state.values.end() ? 0.0 : value->second) +
               ",\"low\":" + Value(range.low) + ",\"high\":" + Value(range.high) +
               (noted ? ",\"name\":" + JsonString(note->second.name) + ",\"unit\":" + JsonString(note->second.unit) +
                            ",\"kind\":" + JsonString(note->second.isSwitch ? "switch" : "number")
                      : std::string()) + "}";
    });
    json += ",\"failureCodes\":" + JsonArray(state.outline.failureCodes, number);
    json += ",\"failures\":" + JsonArray(state.activeFailures, number);
    json += ",\"elements\":" + ElementsJson(state.readings);
    json += ",\"trace\":" + JsonArray(state.trace, JsonString);
    json += ",\"warnings\":" + JsonArray(state.warnings, JsonString);
    json += ",\"fault\":" + (state.fault.empty() ? std::string("null") : JsonString(state.fault));
    json += ",\"variablesFile\":" + (state.variablesFile.empty() ? std::string("null") : JsonString(state.variablesFile));
    json += ",\"updates\":" + std::to_string(state.updates);
    json += ",\"revision\":" + std::to_string(state.revision);
    json += ",\"reloadError\":" + (state.reloadError.empty() ? std::string("null") : JsonString(state.reloadError));
    json += ",\"script\":" + JsonArray(state.script, [&](const ScriptStep& step) {
        return "{\"update\":" + number(step.update) + (step.seconds ? ",\"t\":" + FormatValue(*step.seconds) : "") + ",\"values\":" +
               JsonArray(step.values, [](const std::pair<uint32_t, double>& set) {
                   return "{\"id\":" + std::to_string(set.first) + ",\"value\":" + Value(set.second) + "}";
               }) + "}";
    });
    return json + "}";
}
