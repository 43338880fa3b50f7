// json_value.h - a small JSON reader for what the page sends: the moves of a save.
//
// Strict RFC 8259 JSON, at most 64 levels deep. Strings are kept as bytes: a code point up to
// U+00FF is the byte of that value, so text the page was given byte for byte (see JsonBytes)
// comes back as those bytes; a string holding anything above U+00FF is refused, since no
// panel.cfg line the page was given holds one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "view/frame_query.h"

struct JsonValue {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // The member `name` of an object; throws BadRequest naming it when it is missing or of
    // another kind.
    const JsonValue& at(const std::string& name, Kind kind) const;
    bool has(const std::string& name) const { return kind == Object && members.count(name); }
};

// Throws BadRequest with what is wrong and where.
JsonValue ParseJson(const std::string& text);

// `bytes` as a JSON string literal, each byte one code point: bytes from 0x80 up as \u0080 to
// \u00ff, so that any bytes, UTF-8 or not, reach the page and come back unchanged.
std::string JsonBytes(const std::string& bytes);
