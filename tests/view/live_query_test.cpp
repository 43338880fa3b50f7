// What the live panel reads from the page: a request's window and unsaved moves beside the
// single-gauge viewer's query, and a save's JSON, whose strings give back the line bytes the
// page was given whatever their encoding.
#include <gtest/gtest.h>

#include <string>

#include "view/json_value.h"
#include "view/panel_view.h"

namespace {

std::string Moves(const PanelRequest& request) {
    std::string text;
    for (const GaugeMove& move : request.moves) {
        text += (text.empty() ? "" : " ") + move.key + "=" + std::to_string(static_cast<int>(move.x)) + "," +
                std::to_string(static_cast<int>(move.y));
        if (move.width) text += "," + std::to_string(static_cast<int>(*move.width)) + "," + std::to_string(static_cast<int>(*move.height));
    }
    return text;
}

TEST(LivePanelQuery, ReadsTheWindowAndMovesBesideTheFrameSettings) {
    const struct {
        const char* query;
        const char* window;
        const char* moves;
        size_t sets;
        int scale;
    } cases[] = {
        {"", "", "", 0, 1},
        {"window=1&152=45000&scale=2", "1", "", 1, 2},
        {"window=Main%20Panel", "Main Panel", "", 0, 1},
        {"GAUGE03=10,-20&gauge01=1,2,30,40&fail=none", "", "gauge03=10,-20 gauge01=1,2,30,40", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const PanelRequest request = ParsePanelQuery(c.query);
        EXPECT_EQ(request.window, c.window);
        EXPECT_EQ(Moves(request), c.moves);
        EXPECT_EQ(request.settings.sets.size(), c.sets);
        EXPECT_EQ(request.settings.scale, c.scale);
    }
}

TEST(LivePanelQuery, RefusesWhatNoMoveOrWindowCanBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"window=", "names no window"},
        {"window=0&window=1", "window is given twice"},
        {"gauge00=1,2&gauge00=3,4", "gauge00 is given twice"},
        {"gauge00=1", "want X,Y or X,Y,W,H"},
        {"gauge00=1,2,3", "want X,Y or X,Y,W,H"},
        {"gauge00=1.5,2", "'1.5'"},
        {"gauge00=1,2000000", "'2000000'"},
        {"gaugeXY=1,2", "unknown parameter 'gaugeXY'"},
        {"scale=0", "scale"},
    };
    for (const auto& [query, reason] : cases) {
        SCOPED_TRACE(query);
        try {
            ParsePanelQuery(query);
            ADD_FAILURE() << "accepted";
        } catch (const BadRequest& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

TEST(SaveJson, ReadsStrictJson) {
    const JsonValue value = ParseJson(R"( {"window": 0, "moves": [{"key": "gauge00", "x": -1.5e1, "w": 2, "ok": true, "no": null}]} )");
    EXPECT_EQ(value.at("window", JsonValue::Number).number, 0);
    const JsonValue& move = value.at("moves", JsonValue::Array).items.at(0);
    EXPECT_EQ(move.at("key", JsonValue::String).text, "gauge00");
    EXPECT_EQ(move.at("x", JsonValue::Number).number, -15);
    EXPECT_TRUE(move.at("ok", JsonValue::Bool).boolean);
    EXPECT_EQ(move.at("no", JsonValue::Null).kind, JsonValue::Null);

    const std::pair<std::string, const char*> refused[] = {
        {"", "a value expected"},
        {"{\"a\":1,}", "a member name expected"},
        {"{\"a\":1} x", "text after the value"},
        {"{\"a\":1,\"a\":2}", "given twice"},
        {"[01]", "']' expected"},
        {"\"\\u20ac\"", "beyond U+00FF"},
        {"\"\xE2\x82\xAC\"", "beyond U+00FF"},
        {"\"\xFF\"", "not UTF-8"},
        {"\"\xC1\xBF\"", "not UTF-8"},
        {"\"a\nb\"", "control character"},
        {std::string(100, '[') + std::string(100, ']'), "nested too deep"},
        {"1e999", "too large"},
    };
    for (const auto& [text, reason] : refused) {
        SCOPED_TRACE(text);
        try {
            ParseJson(text);
            ADD_FAILURE() << "accepted";
        } catch (const BadRequest& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(value.at("moves", JsonValue::Object), BadRequest);
    EXPECT_THROW(value.at("missing", JsonValue::Number), BadRequest);
}

// Every byte, sent to the page as a code point and back as UTF-8 (as JSON.stringify writes it)
// or as an escape.
TEST(SaveJson, LineBytesComeBackAsTheyWere) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    const std::string literal = JsonBytes(bytes);
    EXPECT_EQ(ParseJson(literal).text, bytes);
    std::string utf8 = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') utf8 += '\\', utf8 += static_cast<char>(c);
        else if (c < 0x20) utf8 += "\\u00" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        else if (c < 0x80) utf8 += static_cast<char>(c);
        else utf8 += static_cast<char>(0xC0 | (c >> 6)), utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    EXPECT_EQ(ParseJson(utf8 + "\"").text, bytes);
}

}  // namespace
