// json_value.cpp - reading JSON by recursive descent.
#include "view/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MaxDepth = 64;

const char* KindName(JsonValue::Kind kind) {
    static const char* const names[] = {"null", "true or false", "a number", "a string", "an array", "an object"};
    return names[kind];
}

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    JsonValue document() {
        JsonValue value = read(0);
        blanks();
        if (at_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw BadRequest("the JSON body: " + what + " at byte " + std::to_string(at_));
    }
    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    }
    bool next(char c) {
        blanks();
        if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
        return false;
    }
    void expect(char c) {
        if (!next(c)) fail(std::string("'") + c + "' expected");
    }
    bool word(const char* w) {
        const size_t n = std::char_traits<char>::length(w);
        if (text_.compare(at_, n, w) != 0) return false;
        at_ += n;
        return true;
    }

    JsonValue read(int depth) {
        if (depth > MaxDepth) fail("values nested too deep");
        blanks();
        if (at_ >= text_.size()) fail("a value expected");
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = JsonValue::Object;
            if (next('}')) return value;
            do {
                blanks();
                if (at_ >= text_.size() || text_[at_] != '"') fail("a member name expected");
                std::string name = string();
                expect(':');
                if (!value.members.emplace(name, read(depth + 1)).second) fail("member '" + name + "' given twice");
            } while (next(','));
            expect('}');
        } else if (c == '[') {
            ++at_;
            value.kind = JsonValue::Array;
            if (next(']')) return value;
            do value.items.push_back(read(depth + 1));
            while (next(','));
            expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::String;
            value.text = string();
        } else if (word("true")) {
            value.kind = JsonValue::Bool;
            value.boolean = true;
        } else if (word("false")) {
            value.kind = JsonValue::Bool;
        } else if (word("null")) {
        } else {
            value.kind = JsonValue::Number;
            value.number = number();
        }
        return value;
    }

    double number() {
        const size_t start = at_;
        const auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ < text_.size() && text_[at_] == '0') ++at_;
        else if (!digits()) fail("a value expected");
        if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) fail("digits expected after '.'");
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) fail("digits expected in the exponent");
        }
        const double value = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        if (!std::isfinite(value)) fail("a number too large");
        return value;
    }

    unsigned hex4() {
        if (at_ + 4 > text_.size()) fail("four hex digits expected after \\u");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) fail("four hex digits expected after \\u");
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    }

    void put(std::string& out, unsigned code) {
        if (code > 0xFF) fail("a character beyond U+00FF");
        out += static_cast<char>(code);
    }

    std::string string() {
        ++at_;  // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail("a string without its closing quote");
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("a control character inside a string");
            if (c == '\\') {
                if (at_ >= text_.size()) fail("a string without its closing quote");
                const char e = text_[at_++];
                switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': put(out, hex4()); break;
                default: fail(std::string("an unknown escape \\") + e);
                }
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if ((c == 0xC2 || c == 0xC3) && at_ < text_.size() && (static_cast<unsigned char>(text_[at_]) & 0xC0) == 0x80) {
                put(out, ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text_[at_++]) & 0x3Fu));
            } else {
                fail(c >= 0xC4 && c <= 0xF4 ? "a character beyond U+00FF" : "a byte that is not UTF-8");
            }
        }
    }

    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::at(const std::string& name, Kind wanted) const {
    const auto member = members.find(name);
    if (kind != Object || member == members.end()) throw BadRequest("the JSON body: '" + name + "' is missing");
    if (member->second.kind != wanted)
        throw BadRequest(std::string("the JSON body: '") + name + "' is not " + KindName(wanted));
    return member->second;
}

JsonValue ParseJson(const std::string& text) { return Reader(text).document(); }

std::string JsonBytes(const std::string& bytes) {
    std::string json = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}
