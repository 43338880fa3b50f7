// json_value.cpp - Boost.JSON's writer as the answers use it, and its parser held to what a save
// may send.
#include "view/json_value.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "view/view_errors.h"
#include "view/windows_1252.h"

namespace panel::view {

namespace json = boost::json;

namespace {

// Writes JSON for the answers and reads a sent body under tighter rules than Boost.JSON's own.
// ParseJson calls Parse, whose basic_parser hands each event to Builder; Builder stacks the pieces
// up and gives the finished tree. JsonObject, JsonArray, JsonNumber and JsonBytes then pick that
// tree apart, the last three finding their member through Member. What they reject goes through
// Refuse, so it reaches the caller as BadRequest with one common prefix.
constexpr std::size_t MaxDepth = 64;

// Marked noreturn because Member dereferences its pointer, and JsonBytes its optional, straight
// after a check that ends here.
[[noreturn]] void Refuse(const std::string& what) { throw BadRequest("the JSON body: " + what); }

// Boost.JSON's own tree builder with two checks of its parser's handler: a member name seen
// twice in one object (Boost.JSON would keep the last) and a number that overflows a double.
class Builder {
public:
    // basic_parser requires these four constants of its handler. The largest size_t sets no limit,
    // so only the length of the text bounds a value.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    // Public because Parse takes the finished tree out of it once the parser has succeeded.
    json::value_stack stack;
    std::string refusal;  // why the handler stopped the parser, if it did

    // value_stack must be reset before a new tree is built on it. Here, as in the handlers below,
    // the comma discards the push and returns true, which tells the parser to go on.
    bool on_document_begin(json::error_code&) { return stack.reset(), true; }
    bool on_document_end(json::error_code&) { return true; }
    bool on_array_begin(json::error_code&) { return true; }
    // The array's n elements are the top n values of the stack; push_array replaces them with one
    // array.
    bool on_array_end(std::size_t n, json::error_code&) { return stack.push_array(n), true; }
    bool on_object_begin(json::error_code&) { return names_.emplace_back(), true; }
    // Dropping the closed object's names brings those of the object around it back to the end of
    // names_, where on_key looks.
    bool on_object_end(std::size_t n, json::error_code&) {
        names_.pop_back();
        return stack.push_object(n), true;
    }
    bool on_string_part(json::string_view s, std::size_t, json::error_code&) { return stack.push_chars(s), true; }
    bool on_string(json::string_view s, std::size_t, json::error_code&) { return stack.push_string(s), true; }
    // A key can arrive in pieces. They are gathered twice: on the stack for the tree, and in key_
    // for the comparison in on_key.
    bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
        key_.append(s.data(), s.size());
        return stack.push_chars(s), true;
    }
    // `s` is only the last piece of the key, so key_ is what gets compared. In {"a":1,"a":2} the
    // second "a" stops the parser, while {"a":{"a":1}} passes because each open object has its own
    // list.
    bool on_key(json::string_view s, std::size_t, json::error_code& error) {
        key_.append(s.data(), s.size());
        std::vector<std::string>& names = names_.back();
        for (const std::string& name : names)
            if (name == key_) return stop(error, "member '" + key_ + "' given twice");
        names.push_back(std::move(key_));
        // A moved-from string has no guaranteed content; without this the next key could start
        // with leftovers.
        key_.clear();
        return stack.push_key(s), true;
    }
    // Nothing to keep: the finished number comes whole through on_int64, on_uint64 or on_double.
    bool on_number_part(json::string_view, json::error_code&) { return true; }
    bool on_int64(std::int64_t i, json::string_view, json::error_code&) { return stack.push_int64(i), true; }
    bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) { return stack.push_uint64(u), true; }
    // A literal such as 1e400 has no finite double and would otherwise enter the tree as infinity.
    bool on_double(double d, json::string_view, json::error_code& error) {
        if (!std::isfinite(d)) return stop(error, "a number too large");
        return stack.push_double(d), true;
    }
    bool on_bool(bool b, json::error_code&) { return stack.push_bool(b), true; }
    bool on_null(json::error_code&) { return stack.push_null(), true; }
    // The handler must have the comment callbacks, but Parse leaves the option for comments off,
    // so a comment is a syntax error.
    bool on_comment_part(json::string_view, json::error_code&) { return true; }
    bool on_comment(json::string_view, json::error_code&) { return true; }

private:
    // The parser expects an error code to be set whenever a handler returns false. The syntax code
    // only fills that need; Parse prefers the words in `refusal`.
    bool stop(json::error_code& error, std::string why) {
        refusal = std::move(why);
        error = json::error::syntax;
        return false;
    }

    std::vector<std::vector<std::string>> names_;  // the member names of each object open
    std::string key_;
};

// What stopped the parser at `text[at]`.
std::string Reason(const json::error_code& error, std::string_view text, std::size_t at) {
    if (error == json::error::too_deep) return "values nested too deep";
    if (error == json::error::incomplete) return "the text ends inside a value";
    if (error == json::error::extra_data) return "text after the value";
    if (error == json::error::exponent_overflow) return "a number too large";
    // The library's own words serve for other errors, and for a syntax error at the end of the
    // text, where there is no byte to show.
    if (error != json::error::syntax || at >= text.size()) return error.message();
    // Unsigned, so that bytes from 0x80 up don't compare as negative and pass for control
    // characters.
    const auto byte = static_cast<unsigned char>(text[at]);
    char shown[48];
    if (byte < 0x20) std::snprintf(shown, sizeof shown, "a control character (0x%02x)", byte);
    else if (byte >= 0x80) std::snprintf(shown, sizeof shown, "a byte that is not UTF-8 (0x%02x)", byte);
    else std::snprintf(shown, sizeof shown, "an unexpected '%c'", byte);
    return shown;
}

const char* KindName(json::kind kind) {
    switch (kind) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "true or false";
    case json::kind::int64: case json::kind::uint64: case json::kind::double_: return "a number";
    case json::kind::string: return "a string";
    case json::kind::array: return "an array";
    case json::kind::object: return "an object";
    }
    return "a value";
}

// double_ as the wanted kind stands for any number, since the parser stores 3 as int64 and 3.5 as
// double. The reference points into `object` and lasts no longer than it.
const json::value& Member(const json::object& object, std::string_view name, json::kind wanted) {
    const json::value* member = object.if_contains(json::string_view(name.data(), name.size()));
    if (!member) Refuse("'" + std::string(name) + "' is missing");
    if (member->is_number() ? !(wanted == json::kind::double_) : member->kind() != wanted)
        Refuse("'" + std::string(name) + "' is not " + KindName(wanted));
    return *member;
}

}  // namespace

json::string JsonText(std::string_view text) {
    const std::string utf8 = Windows1252ToUtf8(text);
    return json::string(utf8.data(), utf8.size());
}

json::value JsonTextOrNull(std::string_view text) { return text.empty() ? json::value(nullptr) : json::value(JsonText(text)); }

std::string JsonBody(const json::value& value) { return json::serialize(value); }

namespace {

// The value, or why there is none; the parser is gone before a refusal is thrown.
json::value Parse(std::string_view text, std::string& refusal) {
    json::parse_options options;
    options.max_depth = MaxDepth;
    json::basic_parser<Builder> parser(options);
    json::error_code error;
    // `false` says that no more text follows, so a value left open becomes an error instead of a
    // pause.
    const std::size_t read = parser.write_some(false, text.data(), text.size(), error);
    // write_some stops after one complete value without complaint; for "1 x" it is this comparison
    // that finds the rest.
    if (!error && read < text.size()) error = json::error::extra_data;
    if (!error) return parser.handler().stack.release();
    // The position added at the end means `refusal` is never empty after a failure.
    refusal = (parser.handler().refusal.empty() ? Reason(error, text, read) : parser.handler().refusal) + " at byte " +
              std::to_string(read);
    return nullptr;
}

}  // namespace

// Success is judged by `refusal`, not by the value: the body "null" is valid and gives the same
// null that Parse returns on failure.
json::value ParseJson(std::string_view text) {
    std::string refusal;
    json::value value = Parse(text, refusal);
    if (!refusal.empty()) Refuse(refusal);
    return value;
}

const json::object& JsonObject(const json::value& value, std::string_view what) {
    if (!value.is_object()) Refuse(std::string(what) + " is not an object");
    return value.get_object();
}

// Whole numbers are converted too; past 2^53 they may be rounded to the nearest double.
double JsonNumber(const json::object& object, std::string_view name) {
    return Member(object, name, json::kind::double_).to_number<double>();
}

const json::array& JsonArray(const json::object& object, std::string_view name) {
    return Member(object, name, json::kind::array).get_array();
}

// Reverses JsonText: an é sent as the two bytes C3 A9 comes back as the single byte E9.
std::string JsonBytes(const json::object& object, std::string_view name) {
    const json::string& text = Member(object, name, json::kind::string).get_string();
    std::optional<std::string> bytes = Utf8ToWindows1252(std::string_view(text.data(), text.size()));
    if (!bytes) Refuse("'" + std::string(name) + "' holds a character that no line of panel.cfg can (not Windows-1252)");
    return std::move(*bytes);
}

}  // namespace panel::view
