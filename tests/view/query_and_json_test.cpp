// The viewer's own readers and writers, without a server: what a frame query asks for, JSON
// text that a browser's JSON.parse reads back as the same string, and a variables file.
#include <gtest/gtest.h>

// winsock2.h before windows.h, as the HTTP tests batched with this file need it.
#include <winsock2.h>
#include <windows.h>

#include <boost/json.hpp>
#include <cmath>

#include "files/panel_error.h"
#include "view/frame_query.h"
#include "view/json_value.h"
#include "view/state_json.h"
#include "view/variable_notes.h"
#include "view/windows_1252.h"

using namespace panel::files;
using namespace panel::view;

namespace {

// The sets list keeps the order of the query, not the order of ids: 152 stays ahead of 128. The
// scale and fail parameters are picked out by name, so the six pairs of this query leave three
// entries in sets.
TEST(FrameQuery, ReadsSettingsInOrder) {
    const FrameSettings settings = ParseFrameQuery("152=45000&128=%2Dinf&136=nan&scale=3&fail=1&fail=7");
    ASSERT_EQ(settings.sets.size(), 3u);
    EXPECT_EQ(settings.sets[0], std::make_pair(152u, 45000.0));
    EXPECT_EQ(settings.sets[1].first, 128u);
    // %2Dinf is unescaped to -inf before it is read as a number. Infinities compare equal with ==,
    // but NaN never equals itself, so the next check has to use isnan.
    EXPECT_EQ(settings.sets[1].second, -INFINITY);
    EXPECT_TRUE(std::isnan(settings.sets[2].second));
    EXPECT_EQ(settings.scale, 3);
    // This is an ASSERT because the next line dereferences the optional. Repeated fail parameters
    // add to one list, in query order.
    ASSERT_TRUE(settings.failures.has_value());
    EXPECT_EQ(*settings.failures, (std::vector<uint32_t>{1, 7}));
}

// An absent list and an empty one mean different things: without a fail parameter failures has no
// value, while fail=none gives a list that is present and holds nothing. Empty pieces between
// ampersands are skipped, and scale is 1 when the query doesn't give it.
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
        // The count matters just for rows where a list is present; in the others it is a filler.
        if (settings.failures) EXPECT_EQ(settings.failures->size(), c.count) << c.query;
        EXPECT_EQ(settings.scale, 1) << c.query;
    }
}

TEST(FrameQuery, DecodesAsBrowsersEncode) {
    EXPECT_EQ(DecodeQueryComponent("%2B6.5e4"), "+6.5e4");
    EXPECT_EQ(DecodeQueryComponent("a+b%20c"), "a b c");
    EXPECT_EQ(DecodeQueryComponent("%41%62"), "Ab");
    // An escape needs two hex digits after the percent sign: these are cut short after none or
    // one, or have a character that is not hex, in one case after a valid leading digit.
    for (const char* bad : {"%", "%4", "%zz", "1%g0"}) EXPECT_THROW(DecodeQueryComponent(bad), BadRequest) << bad;
    // '+' is a space in a query, so a plus sign must come escaped.
    EXPECT_THROW(ParseFrameQuery("152=+5"), BadRequest);
}

// Control characters that arrive escaped or raw are written out as \x0d and \x0a in the message,
// so a decoded line break can't split the reason.
TEST(FrameQuery, AReasonIsOneLineWhateverTheRequestDecodesTo) {
    const struct {
        const char* query;
        const char* reason;
    } cases[] = {
        {"\r", "parameter '\\x0d' has no value"},
        {"a%0D%0A", "parameter 'a\\x0d\\x0a' has no value"},
    };
    for (const auto& c : cases) {
        try {
            ParseFrameQuery(c.query);
            ADD_FAILURE() << c.query << " accepted";
        } catch (const BadRequest& error) {
            // rfind with position 0 can match at the very start and nowhere else, so this is a
            // prefix check; the message may go on after the reason.
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
    }
}

// What a browser's JSON.parse reads back: the text, as UTF-8 where it held Windows-1252 bytes.
TEST(StateJson, TextReadsBackAsUtf8) {
    const struct {
        std::string text, utf8;
    } cases[] = {
        {"C:\\Gauges\\Verrack.gau", "C:\\Gauges\\Verrack.gau"},
        {"say \"hi\"", "say \"hi\""},
        {"two\nlines\ttab", "two\nlines\ttab"},
        {std::string("\x01\x1f", 2), std::string("\x01\x1f", 2)},
        {"Caf\xe9 \x80 \x9d", "Caf\xc3\xa9 \xe2\x82\xac \xc2\x9d"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string json = JsonBody(JsonText(c.text));
        EXPECT_EQ(std::string(boost::json::parse(json).as_string()), c.utf8) << json;
        // JSON forbids raw control characters inside strings, so the newline and tab rows must
        // come out escaped. The cast is needed where char is signed: 0xc3 would be negative and
        // fail the comparison.
        for (const char byte : json) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << json;
    }
}

// Finite numbers are written as text too, not just nan and -inf, so a reader meets one type for
// value, low and high. They take a short form: 0.1 stays 0.1 and 1e300 becomes 1e+300.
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
    // The state above never sets a fault, and the key is still written, as null.
    EXPECT_NE(json.find("\"fault\":null"), std::string::npos) << json;
}

// Every byte as Windows' own converter reads code page 1252, the undefined five included.
TEST(Windows1252, EveryHighByteAsWindowsReadsIt) {
    // The counter is wider than a byte; an unsigned char would wrap from 0xFF to 0 and the loop
    // would never end.
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t wide = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &in, 1, &wide, 1), 1) << byte;
        // One UTF-16 unit needs at most three bytes in UTF-8, so four are enough. The lengths are
        // passed explicitly, so no terminator is written and the string below is built from the
        // returned length.
        char utf8[4];
        const int length = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
        ASSERT_GT(length, 0) << byte;
        EXPECT_EQ(Windows1252ToUtf8(std::string(1, in)), std::string(utf8, length)) << std::hex << byte;
    }
    EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xe2\x82\xac");  // the euro sign
    // These bytes become the control code points of the same number. UTF-8 writes U+0080 to U+00BF
    // as 0xC2 followed by that same byte, so 0x81 becomes c2 81.
    for (const char* undefined : {"\x81", "\x8d", "\x8f", "\x90", "\x9d"})
        EXPECT_EQ(Windows1252ToUtf8(undefined), std::string("\xc2") + undefined) << std::hex << (static_cast<unsigned char>(undefined[0]) + 0u);
}

TEST(Windows1252, TextConvertsWholeAndParsesAsJson) {
    std::string all;
    // Zero is left out of the sweep.
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string text = Windows1252ToUtf8(all);
    // The space after \x96 also ends the escape: a hex escape takes every hex digit that follows,
    // so a 1 right behind it would be read as part of the number.
    EXPECT_EQ(Windows1252ToUtf8("C:\\FS98\\Cessna Caf\xe9 \x96 1\x80"), "C:\\FS98\\Cessna Caf\xc3\xa9 \xe2\x80\x93 1\xe2\x82\xac");
    // Boost.JSON refuses a string that is not UTF-8: the whole code page survives a round trip.
    const boost::json::value parsed = boost::json::parse(boost::json::serialize(boost::json::string(text)));
    EXPECT_EQ(std::string(parsed.as_string()), text);
    // 0x96 alone is a UTF-8 continuation byte without a lead byte, which is why unconverted text
    // can't go into JSON.
    EXPECT_THROW(boost::json::parse("\"\x96\""), boost::system::system_error);
}

// Fields are split by runs of spaces or tabs, and the name is the rest of the line, inner spaces
// included, up to a # or the line end, with the \r dropped. A unit of - is stored as an empty
// string.
TEST(VariableNotes, ReadsNamesUnitsSpansAndKinds) {
    const auto notes = ParseVariableNotes(
        "# comment\n\n152  number  0  90000  inHg/1000  manifold pressure  # the dial\r\n"
        "331 switch 0 1 - indexer enable\n128\tnumber\t-4000\t4000\t-\tcorrection input\n",
        "variables.txt");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].id, 152u);
    EXPECT_FALSE(notes[0].isSwitch);
    EXPECT_EQ(notes[0].high, 90000.0);
    EXPECT_EQ(notes[0].unit, "inHg/1000");
    EXPECT_EQ(notes[0].name, "manifold pressure");
    EXPECT_TRUE(notes[1].isSwitch);
    EXPECT_EQ(notes[1].unit, "");
    EXPECT_EQ(notes[1].name, "indexer enable");
    EXPECT_EQ(notes[2].low, -4000.0);
    EXPECT_EQ(notes[2].name, "correction input");
}

// What panelsim knows by default is docs/variables.txt as the build found it, note for note.
TEST(VariableNotes, TheBuiltInNotesAreTheTableInDocs) {
    const std::vector<VariableNote>& built = BuiltInVariableNotes();
    const std::vector<VariableNote> table = LoadVariableNotes(VARIABLE_TABLE_PATH);
    ASSERT_EQ(built.size(), table.size());
    // Two empty lists would agree and the loop below would check nothing.
    ASSERT_FALSE(built.empty());
    // Notes are compared by position, so the order of the table counts as well as its contents.
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].id);
        EXPECT_EQ(built[i].id, table[i].id);
        EXPECT_EQ(built[i].isSwitch, table[i].isSwitch);
        EXPECT_EQ(built[i].low, table[i].low);
        EXPECT_EQ(built[i].high, table[i].high);
        EXPECT_EQ(built[i].unit, table[i].unit);
        EXPECT_EQ(built[i].name, table[i].name);
    }
}

// A file's note replaces the one of its variable where it stands; one of a variable not there is added.
TEST(VariableNotes, AFilesNotesGoOverOthersOneByOne) {
    const auto base = ParseVariableNotes("1 number 0 9 - one\n2 switch 0 1 - two\n3 number 0 5 - three\n", "base");
    const auto over = ParseVariableNotes("4 number 1 2 - four\n2 number -1 1 v two again\n", "over");
    // Note 2 keeps second place although the overlay lists it after 4, and 4 goes to the end. The
    // note is replaced whole, so its range and unit change along with its name.
    const std::vector<VariableNote> notes = OverlaidNotes(base, over);
    std::string seen;
    for (const VariableNote& note : notes)
        seen += std::to_string(note.id) + (note.isSwitch ? " switch " : " number ") + note.name + ";";
    EXPECT_EQ(seen, "1 number one;2 number two again;3 number three;4 number four;");
    EXPECT_EQ(notes[1].low, -1.0);
    EXPECT_EQ(notes[1].unit, "v");
    EXPECT_EQ(OverlaidNotes(base, {}).size(), 3u);
}

// Line numbers start at 1 and count blank lines, as the second row shows. Five fields without a
// name get a message of their own, apart from a line with fewer. A bound of inf is refused here,
// though a frame query accepts it as a value.
TEST(VariableNotes, BadLinesAreNamedByLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"152 number 0 90000 inHg\n", "v.txt:1: variable 152 has no name"},
        {"\n152 number 0 90000\n", "v.txt:2: '152 number 0 90000' is not VAR KIND LOW HIGH UNIT NAME"},
        {"152 dial 0 9 - x\n", "v.txt:1: kind 'dial' is neither number nor switch"},
        {"152 number 9 0 - x\n", "v.txt:1: LOW and HIGH must be numbers with LOW below HIGH"},
        {"152 number 0 inf - x\n", "v.txt:1: LOW and HIGH must be numbers with LOW below HIGH"},
        {"152 number zero 9 - x\n", "v.txt:1: LOW: 'zero' is not a number"},
        {"x152 number 0 9 - x\n", "v.txt:1: the variable"},
        {"1 number 0 9 - a\n1 switch 0 1 - b\n", "v.txt:2: variable 1 is given twice"},
    };
    for (const auto& c : cases) {
        try {
            ParseVariableNotes(c.text, "v.txt");
            ADD_FAILURE() << c.text << " was read";
        } catch (const PanelError& error) {
            // The text may stand anywhere in the message, so a row can give just part of it, as
            // the one for x152 does.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
