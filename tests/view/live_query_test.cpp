// What the live panel reads from the page: a request's window and unsaved moves beside the
// single-gauge viewer's query, and a save's JSON, whose strings give back the line bytes the
// page was given whatever their encoding.
#include <gtest/gtest.h>

#include <string>

#include "view/json_value.h"
#include "view/panel_view.h"

using namespace panel::panelcfg;
using namespace panel::view;

namespace {

// Flattens the moves into one string so a single comparison checks their keys, values and order: a
// move of gauge01 to 1,2 with size 30,40 becomes "gauge01=1,2,30,40", and a space parts it from
// the move before. The casts to int drop any fraction.
std::string Moves(const PanelRequest& request) {
    std::string text;
    for (const GaugeMove& move : request.moves) {
        text += (text.empty() ? "" : " ") + move.key + "=" + std::to_string(static_cast<int>(move.x)) + "," +
                std::to_string(static_cast<int>(move.y));
        // Only width is tested before height is dereferenced, so a move must carry both or
        // neither.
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
    // The second row shows how parameters are shared out: 152=45000 is the one counted set, while
    // window and scale are not counted. The last row shows that keys come back in lower case and
    // that moves keep the query's order, 03 before 01.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const PanelRequest request = ParsePanelQuery(c.query);
        // An empty string means no window was asked for; this stays unambiguous because an
        // explicit "window=" is refused in the next test.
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
            // ADD_FAILURE records the failure without throwing or returning, so the remaining rows
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const BadRequest& error) {
            // The reason need only appear somewhere in the message, so the wording around it can
            // change freely.
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

TEST(SaveJson, ReadsStrictJson) {
    const boost::json::value value = ParseJson(R"( {"window": 0, "moves": [{"key": "gauge00", "x": -1.5e1, "w": 2, "ok": true, "no": null}]} )");
    const boost::json::object& body = JsonObject(value, "the body");
    EXPECT_EQ(JsonNumber(body, "window"), 0);
    const boost::json::object& move = JsonObject(JsonArray(body, "moves").at(0), "a move");
    EXPECT_EQ(JsonBytes(move, "key"), "gauge00");
    EXPECT_EQ(JsonNumber(move, "x"), -15);
    EXPECT_EQ(JsonNumber(move, "w"), 2);
    EXPECT_TRUE(move.at("ok").as_bool());
    EXPECT_TRUE(move.at("no").is_null());

    // Byte offsets count from zero. In the nested row, byte 29 is the closing quote of the second
    // "a" inside "b"; the same name in the sibling and enclosing objects is no duplicate. C1 BF is
    // an overlong form of U+007F, and 1e999 is beyond the range of a double.
    const std::pair<std::string, const char*> refused[] = {
        {"", "the text ends inside a value at byte 0"},
        {"{\"a\":1,}", "an unexpected '}' at byte 7"},
        {"{\"a\":1} x", "text after the value at byte 8"},
        {"{\"a\":1,\"a\":2}", "member 'a' given twice"},
        {"[{\"a\":1},{\"a\":2,\"b\":{\"a\":3,\"a\":4}}]", "member 'a' given twice at byte 29"},
        {"[01]", "an unexpected '1' at byte 2"},
        {"\"\xFF\"", "not UTF-8 (0xff) at byte 1"},
        {"\"\xC1\xBF\"", "not UTF-8 (0xc1) at byte 1"},
        {"\"\xED\xA0\x80\"", "not UTF-8"},  // a surrogate
        {"\"a\nb\"", "a control character (0x0a) at byte 2"},
        {std::string(65, '[') + std::string(65, ']'), "values nested too deep"},
        {"1e999", "a number too large"},
        {"-1e400", "a number too large"},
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
    // Together with the refused row of 65 brackets, this pins the nesting limit at exactly 64.
    EXPECT_NO_THROW(ParseJson(std::string(64, '[') + std::string(64, ']')));
    // A member of the wrong kind or a missing one throws the same BadRequest as malformed text, so
    // a caller can handle them all in one place.
    EXPECT_THROW(JsonArray(body, "window"), BadRequest);
    EXPECT_THROW(JsonNumber(body, "missing"), BadRequest);
    EXPECT_THROW(JsonObject(boost::json::value(3), "the body"), BadRequest);
}

// Every byte, sent to the page as Windows-1252 text and back as UTF-8 (as JSON.stringify writes
// it) or as escapes; a character that no byte stands for is refused.
TEST(SaveJson, LineBytesComeBackAsTheyWere) {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would never end.
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    // The parsed value is a temporary that is gone once the lambda returns, so the result must own
    // its bytes.
    const auto back = [](const std::string& json) {
        return JsonBytes(JsonObject(ParseJson(json), "the body"), "text");
    };
    EXPECT_EQ(back(JsonBody({{"text", JsonText(bytes)}})), bytes);
    EXPECT_EQ(back(R"({"text":"\u20ac\u0081\u00e9\u017e\u0178"})"), "\x80\x81\xe9\x9e\x9f");
    // U+0080 is refused because byte 0x80 already stands for U+20AC, whereas U+0081 above maps to
    // its own byte. The last row is a surrogate pair, which makes one character outside the code
    // page.
    for (const char* lacking : {R"({"text":"\u4e00"})", R"({"text":"\u0080"})", R"({"text":"\ud83d\ude00"})"}) {
        SCOPED_TRACE(lacking);
        try {
            back(lacking);
            ADD_FAILURE() << "accepted";
        } catch (const BadRequest& error) {
            EXPECT_NE(std::string(error.what()).find("'text' holds a character"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
