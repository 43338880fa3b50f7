// The viewer's own readers and writers, without a server: what a frame query asks for, and JSON
// text that a browser's JSON.parse reads back as the same string.
#include <gtest/gtest.h>

#include <cmath>

#include "frame_query.h"
#include "state_json.h"

namespace {

TEST(FrameQuery, ReadsSettingsInOrder) {
    const FrameSettings settings = ParseFrameQuery("152=45000&128=%2Dinf&136=nan&scale=3&fail=1&fail=7");
    ASSERT_EQ(settings.sets.size(), 3u);
    EXPECT_EQ(settings.sets[0], std::make_pair(152u, 45000.0));
    EXPECT_EQ(settings.sets[1].first, 128u);
    EXPECT_EQ(settings.sets[1].second, -INFINITY);
    EXPECT_TRUE(std::isnan(settings.sets[2].second));
    EXPECT_EQ(settings.scale, 3);
    ASSERT_TRUE(settings.failures.has_value());
    EXPECT_EQ(*settings.failures, (std::vector<uint32_t>{1, 7}));
}

TEST(FrameQuery, FailuresAreKeptUnlessNamed) {
    const struct {
        const char* query;
        bool named;
        size_t count;
    } cases[] = {
        {"", false, 0},
        {"152=1", false, 0},
        {"fail=none", true, 0},
        {"fail=2", true, 1},
        {"&&152=1&", false, 0},
    };
    for (const auto& c : cases) {
        const FrameSettings settings = ParseFrameQuery(c.query);
        EXPECT_EQ(settings.failures.has_value(), c.named) << c.query;
        if (settings.failures) EXPECT_EQ(settings.failures->size(), c.count) << c.query;
        EXPECT_EQ(settings.scale, 1) << c.query;
    }
}

TEST(FrameQuery, DecodesAsBrowsersEncode) {
    EXPECT_EQ(DecodeQueryComponent("%2B6.5e4"), "+6.5e4");
    EXPECT_EQ(DecodeQueryComponent("a+b%20c"), "a b c");
    EXPECT_EQ(DecodeQueryComponent("%41%62"), "Ab");
    for (const char* bad : {"%", "%4", "%zz", "1%g0"}) EXPECT_THROW(DecodeQueryComponent(bad), BadRequest) << bad;
    // '+' is a space in a query, so a plus sign must come escaped.
    EXPECT_THROW(ParseFrameQuery("152=+5"), BadRequest);
}

TEST(FrameQuery, AReasonIsOneLineWhateverTheRequestDecodesTo) {
    const struct {
        const char* query;
        const char* reason;
    } cases[] = {
        {"a%0D%0Ab=1", "unknown parameter 'a%0D%0Ab'"},
        {"152=1%0A", "variable 152: '1%0A' is not a number"},
        {"fail=%7F", "fail: '%7F' is not a whole number"},
    };
    for (const auto& c : cases) {
        try {
            ParseFrameQuery(c.query);
            ADD_FAILURE() << c.query << " accepted";
        } catch (const BadRequest& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
    }
}

TEST(StateJson, StringsEscapeWhatJsonRequires) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"Verrack.gau", "\"Verrack.gau\""},
        {"C:\\Gauges\\Verrack.gau", "\"C:\\\\Gauges\\\\Verrack.gau\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"two\nlines\ttab", "\"two\\u000alines\\u0009tab\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(StateJson, ValuesThatJsonNumbersCannotHoldAreText) {
    ViewState state;
    state.module = "Fixture.gau";
    state.outline.variables = {1, 2, 3};
    state.ranges = {{1, 0, 65535}, {2, -1.5, 2.5}, {3, 0, 1e300}};
    state.values = {{1, NAN}, {2, -INFINITY}, {3, 0.1}};
    const std::string json = StateJson(state);
    EXPECT_NE(json.find("\"variables\":[{\"id\":1,\"value\":\"nan\",\"low\":\"0\",\"high\":\"65535\"},"
                        "{\"id\":2,\"value\":\"-inf\",\"low\":\"-1.5\",\"high\":\"2.5\"},"
                        "{\"id\":3,\"value\":\"0.1\",\"low\":\"0\",\"high\":\"1e+300\"}]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"fault\":null"), std::string::npos) << json;
}

}  // namespace
