// gauge_line_rewrite.cpp - the numbers of gauge lines rewritten in a panel.cfg's bytes. No file
// is read or written here (gauge_line_edits.cpp saves), so the save's fuzz target builds it
// natively.
#include "panelcfg/gauge_line_edits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "files/text.h"
#include "panelcfg/panel_config.h"

namespace panel::panelcfg {

using files::PanelError;

namespace {

// As far as the reader takes a coordinate.
constexpr double MaxEditedCoordinate = 1000000;

// Positions within one line's text, `end` excluded. An empty field has begin == end, so replacing
// it is an insertion.
struct Span {
    size_t begin = 0, end = 0;
};

// Positions within the whole file's bytes, unlike Span's, so the line end can be copied untouched.
struct LineSpan {
    size_t begin = 0, end = 0;  // the text, without '\n' or a '\r' before it
};

// The piece after the last '\n' counts as a line even when empty: "a\r\nb\n" gives 0-1, 3-4 and
// 5-5. The numbering has to agree with the line numbers ParsePanelConfig hands out, since
// ApplyGaugeMoves indexes this list by them.
std::vector<LineSpan> Lines(const std::string& bytes) {
    std::vector<LineSpan> lines;
    size_t start = 0;
    for (;;) {
        const size_t newline = bytes.find('\n', start);
        size_t end = newline == std::string::npos ? bytes.size() : newline;
        // Without `end > start`, an empty first line would look before the start of the bytes.
        if (end > start && bytes[end - 1] == '\r') --end;
        lines.push_back({start, end});
        if (newline == std::string::npos) return lines;
        start = newline + 1;
    }
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The field between `begin` and `end` without the blanks around it.
Span Trimmed(const std::string& text, size_t begin, size_t end) {
    while (begin < end && Blank(text[begin])) ++begin;
    while (end > begin && Blank(text[end - 1])) --end;
    // A field of blanks alone shrinks to an empty span at its end.
    return {begin, end};
}

// A whole number in the file's units, as the reader takes it; throws PanelError.
std::string Whole(double value, const char* what, const std::string& key, bool size) {
    // Tested before rounding, since neither NaN nor infinity has whole digits to write.
    if (!std::isfinite(value)) throw PanelError(key + ": " + what + " is not a number");
    const double rounded = std::round(value) + 0.0;  // halves away from zero; -0.4 is 0, not -0
    char shown[400];  // any double's whole digits
    std::snprintf(shown, sizeof shown, "%.0f", rounded);
    // The limits apply to the rounded value, the one that is written: 1000000.4 passes as 1000000,
    // a size of 0.5 passes as 1, and 0.4 is refused as 0.
    if (std::fabs(rounded) > MaxEditedCoordinate)
        throw PanelError(key + ": " + what + " " + shown + " lies beyond the 1000000 units a panel can span");
    if (size && rounded < 1) throw PanelError(key + ": " + what + " " + shown + " is no size; a gauge is at least 1 unit");
    return shown;
}

// The line where the reader finds `key` of window `number`, or 0.
int FindGaugeLine(const PanelConfig& config, int number, const std::string& key) {
    for (const PanelWindow& window : config.windows) {
        // The first window with this number decides; a later one with the same number is not
        // searched. 0 can mean "none" because lines count from 1.
        if (window.number != number) continue;
        for (const GaugeLine& gauge : window.gauges)
            if (files::Lower(gauge.key) == files::Lower(key)) return gauge.line;
        return 0;
    }
    return 0;
}

// Pads to two digits: 3 gives [Window03], 12 gives [Window12].
std::string WindowHeading(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return "[Window" + digits + "]";
}

}  // namespace

// Finds the spans of FILE, X, Y, W and H (fields 0 to 4) and replaces just those bytes, so blanks,
// key and comment stay as they are.
std::optional<std::string> RewriteGaugeLine(const std::string& text, const std::string& x, const std::string& y,
                                            const std::optional<std::string>& width,
                                            const std::optional<std::string>& height) {
    // npos is the largest size_t, so the smaller result is the earlier comment mark, or the text's
    // end when there is none.
    const size_t comment = std::min(text.find(';'), text.find("//"));
    const size_t end = std::min(comment, text.size());
    const size_t equals = text.find('=');
    // An '=' inside the comment does not make a gauge line.
    if (equals == std::string::npos || equals >= end) return std::nullopt;
    std::vector<Span> fields;
    for (size_t start = equals + 1;;) {
        // Capped at `end`, so commas in the comment split nothing.
        const size_t comma = std::min(text.find(',', start), end);
        fields.push_back(Trimmed(text, start, comma));
        if (comma == end) break;
        start = comma + 1;
    }
    if (fields.size() < 3 || fields.size() > 5) return std::nullopt;

    // Replaced from the last field back, so that the earlier spans still hold.
    std::string result = text;
    // The comma and blanks between X and Y, reused for added sizes: "gauge00=Alt, 10,  20" moved
    // to 5, 6 at 100 x 80 becomes "gauge00=Alt, 5,  6,  100,  80".
    const std::string separator = text.substr(fields[1].end, fields[2].begin - fields[1].end);
    // One size without the other changes neither W nor H.
    if (width && height) {
        if (fields.size() == 5) {
            result.replace(fields[4].begin, fields[4].end - fields[4].begin, *height);
            result.replace(fields[3].begin, fields[3].end - fields[3].begin, *width);
        } else if (fields.size() == 4) {
            // H goes in before W is replaced, since a W of another length would shift the place
            // where H belongs.
            result.insert(fields[3].end, separator + *height);
            result.replace(fields[3].begin, fields[3].end - fields[3].begin, *width);
        } else {
            result.insert(fields[2].end, separator + *width + separator + *height);
        }
    }
    result.replace(fields[2].begin, fields[2].end - fields[2].begin, y);
    result.replace(fields[1].begin, fields[1].end - fields[1].begin, x);
    return result;
}

std::string LineText(const std::string& bytes, int number) {
    const std::vector<LineSpan> lines = Lines(bytes);
    if (number < 1 || number > static_cast<int>(lines.size())) return {};
    const LineSpan& line = lines[number - 1];
    return bytes.substr(line.begin, line.end - line.begin);
}

// Parses and splits the same bytes, so a line number from the config finds its span in `lines`.
// New texts are gathered first and spliced in at the end. Conflicts are collected over all moves
// and thrown together, while a number that Whole refuses throws at once.
std::string ApplyGaugeMoves(const std::string& bytes, const std::vector<GaugeMove>& moves) {
    const PanelConfig config = ParsePanelConfig(bytes);
    const std::vector<LineSpan> lines = Lines(bytes);
    std::map<int, std::string> rewritten;  // by line number, so later moves of one line win
    std::string conflicts;
    const auto refuse = [&](const std::string& why) { conflicts += (conflicts.empty() ? "" : "; ") + why; };
    for (const GaugeMove& move : moves) {
        const std::string where = WindowHeading(move.window) + " " + move.key;
        const bool resized = move.width && move.height;
        const std::string x = Whole(move.x, "X", where, false), y = Whole(move.y, "Y", where, false);
        const std::optional<std::string> w = resized ? std::optional(Whole(*move.width, "W", where, true)) : std::nullopt;
        const std::optional<std::string> h = resized ? std::optional(Whole(*move.height, "H", where, true)) : std::nullopt;
        const int number = FindGaugeLine(config, move.window, move.key);
        if (number == 0) {
            refuse(where + " is no longer a gauge line of the file");
            continue;
        }
        const LineSpan& span = lines[number - 1];
        const std::string now = bytes.substr(span.begin, span.end - span.begin);
        // Made from the line as the file has it now, not from readText, so this result can also
        // show whether the file already says what the move wants.
        const std::optional<std::string> moved = RewriteGaugeLine(now, x, y, w, h);
        if (!moved) {
            refuse("line " + std::to_string(number) + ": " + move.key + " has no X and Y to rewrite");
            continue;
        }
        // The file already saying what the page wants is no conflict.
        if (move.readText && *move.readText != now && *moved != now) {
            refuse("line " + std::to_string(number) + ": " + move.key +
                   " was changed in the file since the page read it, and moved on the page too");
            continue;
        }
        // Each move starts from the file's own line, so a later move of the same line does not
        // build on an earlier one's numbers.
        rewritten[number] = *moved;
    }
    // One refused move stops them all; no partly edited bytes are returned.
    if (!conflicts.empty()) throw EditConflict(conflicts);

    std::string result;
    // Room for some growth per line, to spare reallocations; the string still grows if that is too
    // little.
    result.reserve(bytes.size() + 32 * rewritten.size());
    size_t copied = 0;
    // The map runs in rising line order, so `copied` never passes the next span's begin. Line ends
    // lie outside the spans and come over with the untouched bytes.
    for (const auto& [number, text] : rewritten) {
        const LineSpan& span = lines[number - 1];
        result.append(bytes, copied, span.begin - copied);
        result += text;
        copied = span.end;
    }
    // The rest after the last rewritten line; with no moves, this is the whole input.
    result.append(bytes, copied, std::string::npos);
    return result;
}

}  // namespace panel::panelcfg
