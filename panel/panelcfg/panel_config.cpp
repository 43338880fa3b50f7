// panel_config.cpp - the panel.cfg reader.
#include "panelcfg/panel_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>

#include "files/file_reading.h"
#include "files/text.h"
#include "panelcfg/nearest_name.h"

namespace panel::panelcfg {

using files::AllDigits;
using files::Lower;

namespace {

// Coordinates beyond this are no panel's; it also keeps X + W inside an int.
constexpr long MaxCoordinate = 1000000;

// Strips spaces and tabs alone from both ends; text made of nothing else comes back empty, since
// find_first_not_of then finds no start to cut from.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line without its comment and surrounding blanks.
std::string Content(const std::string& raw) {
    std::string line = raw;
    // The CR of a CR LF ending goes first: the caller splits at '\n' alone, and Trim would leave
    // the '\r' standing at the end of a value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t semicolon = line.find(';');
    const size_t slashes = line.find("//");
    // npos is the largest size_t, so min picks whichever comment mark comes first, or the one that
    // is there, and gives npos when there is neither: 'file=a.bmp ; x // y' is cut at the ';'.
    const size_t cut = std::min(semicolon, slashes);
    if (cut != std::string::npos) line.erase(cut);
    return Trim(line);
}

// NN of "windowNN", or -1.
int WindowNumber(const std::string& lowerName) {
    // The prefix is compared in lower case, so the caller must pass the name through Lower first.
    if (lowerName.compare(0, 6, "window") != 0) return -1;
    const std::string digits = lowerName.substr(6);
    // At most four digits, so stoi cannot overflow and throw. The number alone counts afterwards:
    // window7 and window07 are both 7.
    if (!AllDigits(digits) || digits.size() > 4) return -1;
    return std::stoi(digits);
}

// The number of a name a slip away from `word` and a number, maybe after a blank or '_' (guage03,
// gauge 02, Gage_7; Window 00, Widow01): the digits, or none.
std::optional<std::string> NumberAfterSlipOf(const std::string& lowerName, const char* word) {
    // Splits the name into leading letters, blanks or underscores, and the rest: 'gage_7' gives
    // 'gage', '_' and '7'. The rest must be digits, and the letters at most 2 from `word` by
    // NameDistance.
    size_t letters = 0;
    while (letters < lowerName.size() && std::isalpha(static_cast<unsigned char>(lowerName[letters]))) ++letters;
    size_t digits = letters;
    while (digits < lowerName.size() && (lowerName[digits] == ' ' || lowerName[digits] == '\t' || lowerName[digits] == '_')) ++digits;
    const std::string number = lowerName.substr(digits);
    if (letters == 0 || !AllDigits(number) || NameDistance(lowerName.substr(0, letters), word) > 2) return std::nullopt;
    return number;
}

// Pads to two digits and never cuts: 7 gives Window07, 12 gives Window12, 100 gives Window100.
std::string WindowName(int number) { return std::string("Window") + (number < 10 ? "0" : "") + std::to_string(number); }

// The gauge key a key not read as one was likely meant to be (guage03 for gauge03).
std::optional<std::string> NearMissGaugeKey(const std::string& lowerKey) {
    // Asked only about keys IsGaugeKey has refused. The digits stay text and are never converted,
    // so their count needs no limit here, and a leading zero survives into the suggestion.
    const auto number = NumberAfterSlipOf(lowerKey, "gauge");
    if (!number) return std::nullopt;
    return "gauge" + *number;
}

// The window section a header not read as one was likely meant to be ([Window 00] for [Window00]).
std::optional<std::string> NearMissWindowSection(const std::string& lowerName) {
    const auto number = NumberAfterSlipOf(lowerName, "window");
    // The same limit of four digits as in WindowNumber, needed before the stoi below. The name is
    // rebuilt from the number, so 'widow 1' suggests [Window01].
    if (!number || number->size() > 4) return std::nullopt;
    return "[" + WindowName(std::stoi(*number)) + "]";
}

// Cuts at each comma and trims the pieces. Empty pieces are kept, so a trailing comma shows up as
// a last empty field: 'a, b,' gives 'a', 'b' and ''. The result holds at least one field even for
// an empty value, which readSizeMm relies on.
std::vector<std::string> SplitFields(const std::string& value) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// A whole number as the line gives it: an optional sign and decimal digits.
std::optional<int> WholeNumber(const std::string& text) {
    // One sign is skipped before the digit check, so '+-5' and '12a' fail here, before from_chars
    // could accept the leading part of '12a' as 12.
    size_t digits = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (!AllDigits(text.substr(digits))) return std::nullopt;
    long long value = 0;  // from_chars takes no '+'
    const char* from = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    // A row of digits too long for a long long fails through ec, and one that fits is still held
    // to MaxCoordinate, which makes the cast to int below lossless. A sign without digits also
    // ends as none.
    if (std::from_chars(from, text.data() + text.size(), value).ec != std::errc() || value < -MaxCoordinate ||
        value > MaxCoordinate)
        return std::nullopt;
    return static_cast<int>(value);
}

// Reads one text line by line, with section_ deciding what a line means. While section_ is Window,
// the last entry of config_.windows is the window being filled and keys_ holds its keys. The
// result is moved out at the end, so a Reader serves for one read.
class Reader {
public:
    PanelConfig read(const std::string& text) {
        // A UTF-8 mark that an editor put before the first line is no part of it.
        size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        int number = 0;
        // The bound includes text.size(), so a text ending in '\n' yields one more, empty line,
        // which readLine drops. Lines count from 1, which leaves 0 free to mean 'no line' in the
        // fields.
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            const std::string raw = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            readLine(++number, raw);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Titles may stand after the sections they list, so windows and titles are matched once
        // all lines are read. The sort comes last because this step adds findings to the file's
        // list.
        openWindows();
        SortFindings(config_.findings);
        // A member is not moved by a plain return; without std::move the whole configuration would
        // be copied.
        return std::move(config_);
    }

private:
    // Lines under Other and RepeatedWindow are passed over. RepeatedWindow is kept apart from
    // Window so that keys of a second [Window00] do not land in whichever window was read last.
    enum class Section { Other, Titles, FltSim, Window, RepeatedWindow };

    // A finding within a window's section is that window's.
    void finding(int line, const std::string& key, const std::string& text, bool error = true) {
        (section_ == Section::Window ? window().findings : config_.findings).push_back({line, key, text, error});
    }

    // A line that opens with '[' is a header even if it holds an '='. Whatever follows is read by
    // the section the latest header chose, so the order of lines matters.
    void readLine(int number, const std::string& raw) {
        const std::string line = Content(raw);
        if (line.empty()) return;
        if (line.front() == '[') {
            readSection(number, line);
            return;
        }
        // The first '=' divides key from value; further ones stay in the value, so 'ident=A=B' has
        // the value 'A=B'.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            // One that looks like a gauge line keeps that gauge off the panel.
            if (section_ == Section::Window)
                finding(number, "[" + window().section + "]",
                        "'" + line + "' is no KEY=VALUE line; the simulator passes it over",
                        Lower(line).compare(0, 5, "gauge") == 0);
            return;
        }
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        const std::string lowerKey = Lower(key);
        if (section_ == Section::Titles) {
            const int window = WindowNumber(lowerKey);
            // The first title for a number wins, and the number is what is compared: after
            // Window01=Main, a line Window1=Other adds nothing. This keeps title() unambiguous.
            if (window >= 0 && !title(window)) config_.titles.push_back({window, number, key, value});
        } else if (section_ == Section::FltSim) {
            // aliasLine doubles as the 'already seen' mark, so a first alias= with an empty value
            // also shuts out later ones.
            if (lowerKey == "alias" && config_.aliasLine == 0) {
                config_.alias = value;
                config_.aliasLine = number;
            }
        } else if (section_ == Section::Window) {
            readWindowKey(number, key, lowerKey, value);
        }
    }

    void readSection(int number, const std::string& line) {
        // A lone '[' ends here too, so the substr below has at least the two brackets to take off
        // and size() - 2 cannot wrap.
        if (line.back() != ']') {
            // Set before the finding is made: finding() files by section_, and this line must go
            // to the file's list, not to the window read before it. It also stops the keys that
            // follow from joining that window.
            section_ = Section::Other;
            finding(number, line, "section header without its closing ']'");
            return;
        }
        const std::string name = Trim(line.substr(1, line.size() - 2));
        const std::string lower = Lower(name);
        if (lower == "window titles") {
            section_ = Section::Titles;
            // A second [Window Titles] header goes on adding titles, while the findings keep
            // pointing at the first header's line.
            if (!config_.hasTitles) titlesLine_ = number;
            config_.hasTitles = true;
            return;
        }
        if (lower == "fltsim") {
            section_ = Section::FltSim;
            return;
        }
        const int window = WindowNumber(lower);
        if (window < 0) {
            section_ = Section::Other;
            if (const auto meant = NearMissWindowSection(lower))
                finding(number, "[" + name + "]",
                        "[" + name + "] is not a section the simulator reads, so no window is read from it; did you mean " +
                            *meant + "?",
                        false);
            return;
        }
        // Sections are compared by number, so [Window0] repeats [Window00]. The finding is pushed
        // onto the earlier window directly, because finding() knows only the last window read,
        // which may be another one.
        for (PanelWindow& earlier : config_.windows)
            if (earlier.number == window) {
                section_ = Section::RepeatedWindow;
                earlier.findings.push_back({number, "[" + name + "]",
                                            "the window's section appears again (first on line " +
                                                std::to_string(earlier.line) +
                                                "); the simulator reads the first and passes this one over",
                                            true});
                return;
            }
        // section_ becomes Window on this path alone, and a new entry is pushed with it; window()
        // depends on the two going together.
        section_ = Section::Window;
        PanelWindow next;
        next.number = window;
        next.line = number;
        next.section = name;
        config_.windows.push_back(next);
        // Repeats are judged within one window: without this, gauge00 of the second window would
        // count as a repeat of the first one's.
        keys_.clear();
    }

    // Needs at least one window, as back() of an empty vector is undefined. Call it only while
    // section_ is Window; the reference lasts until the next push to config_.windows.
    PanelWindow& window() { return config_.windows.back(); }

    // Null when the number has no title. The pointer leads into config_.titles and goes stale when
    // a title is added, so readLine uses it as a mere test, and openWindows runs when the list is
    // complete.
    const WindowTitle* title(int number) const {
        for (const WindowTitle& title : config_.titles)
            if (title.number == number) return &title;
        return nullptr;
    }

    // The simulator opens a window for each title from Window00 up to the first number missing
    // or Window63, then reads the window's section. What it passes over is warned of; a window it
    // opens with no section to read is an error, as one without its bitmap.
    void openWindows() {
        // The lowest number without a title, capped at 64. Titles 0, 1 and 3 give 2: windows 0 and
        // 1 are opened and 3 lies past the break. Without titles it is 0, so nothing is opened.
        int missing = 0;
        while (missing < MaxWindows && title(missing)) ++missing;
        const std::string pastBreak = "the simulator opens windows from Window00 up to the first number missing in "
                                      "[Window Titles], and " + WindowName(missing) + " is missing there, so it never opens this one";
        const std::string pastLimit = "the simulator opens at most " + std::to_string(MaxWindows) + " windows, Window00 to " +
                                      WindowName(MaxWindows - 1) + ", so it never opens this one";
        for (PanelWindow& window : config_.windows) {
            const WindowTitle* listed = title(window.number);
            if (listed) window.title = listed->title;
            window.opened = window.number < missing;
            if (window.opened) continue;
            const std::string header = "[" + window.section + "]";
            std::string text;
            // The limit is tested first, since past it the number is reason enough. A listed
            // window that gets beyond this test lies above `missing`: it is not below it, and
            // `missing` itself has no title.
            if (window.number >= MaxWindows) text = pastLimit;
            else if (listed) text = "its title " + listed->key + " (line " + std::to_string(listed->line) + ") comes after a break: " + pastBreak;
            else if (config_.hasTitles)
                text = WindowName(window.number) + " is not listed in [Window Titles] (line " + std::to_string(titlesLine_) +
                       "): the simulator opens a window for each title listed there, so it never opens this one";
            else
                text = "there is no [Window Titles] section: the simulator opens a window for each WindowNN= title listed "
                       "there, so it never opens this one";
            // A warning only: the window keeps its gauges and bitmap name, and ChooseWindow can
            // still return it.
            window.findings.push_back({window.line, header, text, false});
        }
        for (const WindowTitle& listed : config_.titles) {
            const bool hasSection = std::any_of(config_.windows.begin(), config_.windows.end(),
                                                [&](const PanelWindow& w) { return w.number == listed.number; });
            // Titles that have a section were dealt with in the loop above; skipping them keeps
            // one problem from being reported twice.
            if (hasSection) continue;
            // A listed number is never equal to `missing`, so after these two tests just the
            // opened windows remain. With titles 0, 1 and 3, a missing [Window01] is an error and
            // a missing [Window03] a warning.
            if (listed.number >= MaxWindows) config_.findings.push_back({listed.line, listed.key, pastLimit, false});
            else if (listed.number > missing) config_.findings.push_back({listed.line, listed.key, "comes after a break: " + pastBreak, false});
            else
                config_.findings.push_back({listed.line, listed.key,
                                            "the simulator opens this window, but there is no [" + WindowName(listed.number) +
                                                "] section to read it from, so it has no bitmap and no gauges",
                                            true});
        }
    }

    // As with every profile file, the first of two equal keys is the one read. A repeated gauge
    // key keeps a gauge off the panel; another repeated key only loses its value.
    void readWindowKey(int number, const std::string& key, const std::string& lowerKey, const std::string& value) {
        const bool gaugeKey = files::IsGaugeKey(lowerKey);
        // emplace leaves an existing entry alone and returns it, so first->second is the line of
        // the first use. The key is recorded before its value is looked at: a gauge00 line that
        // proves unusable still blocks a later gauge00. Keys are compared as text, so gauge0 and
        // gauge00 differ.
        const auto [first, isNew] = keys_.emplace(lowerKey, number);
        if (!isNew) {
            // Repeats of other keys, size_mm among them, are dropped without a finding.
            if (gaugeKey || lowerKey == "file" || lowerKey == "ident")
                finding(number, key,
                        "the key appears again (first on line " + std::to_string(first->second) +
                            "); the simulator reads the first and passes this one over",
                        gaugeKey);
            return;
        }
        if (lowerKey == "file") {
            window().file = value;
            window().fileLine = number;
        } else if (lowerKey == "ident") {
            window().ident = value;
        } else if (lowerKey == "size_mm") {
            readSizeMm(number, key, value);
        } else if (gaugeKey) {
            readGauge(number, key, value);
        } else if (const auto meant = NearMissGaugeKey(lowerKey)) {
            finding(number, key, key + " is not a key the simulator reads, so no gauge is placed; did you mean " + *meant + "?",
                    false);
        }
    }

    // size_mm=W[,H]: the window's width in units; a later height is passed over.
    void readSizeMm(int number, const std::string& key, const std::string& value) {
        // SplitFields gives at least one field, so [0] exists even for 'size_mm='. '800,600'
        // yields 800.
        const std::string width = SplitFields(value)[0];
        const auto units = WholeNumber(width);
        // sizeMm stays unset on a bad width, and that is what marks a window placed in pixels; the
        // line is a warning because the window remains usable.
        if (!units || *units < 1) {
            finding(number, key, "'" + width + "' is no width in units; the gauges are placed in the bitmap's pixels", false);
            return;
        }
        window().sizeMm = units;
        window().sizeMmLine = number;
    }

    // 'Ostlin 480, 80': a field holding a blank before a number likely lost its comma there.
    static std::string MissingComma(const std::vector<std::string>& fields) {
        for (const std::string& field : fields) {
            // Fields arrive trimmed, so a blank found here has text on both sides. In 'Ostlin 480'
            // the part after the last blank is 480, a whole number, so that field is named.
            const size_t blank = field.find_last_of(" \t");
            if (blank != std::string::npos && WholeNumber(field.substr(blank + 1)))
                return "; is a comma missing in '" + field + "'?";
        }
        return "";
    }

    // A wrong number of fields ends the reading at once, since the fields can then not be told
    // apart. With 3 to 5 fields, each fault is reported before the line is given up, so one line
    // may leave several findings.
    void readGauge(int number, const std::string& key, const std::string& value) {
        const std::vector<std::string> fields = SplitFields(value);
        const std::string counted = "'" + value + "' has " + std::to_string(fields.size()) +
                                    (fields.size() == 1 ? " field" : " fields");
        if (fields.size() < 3) {
            finding(number, key, counted + "; FILE, X, Y[, W[, H]] expected" + MissingComma(fields));
            return;
        }
        // Later simulators take a sixth field, a parameter for the gauge; this one does not. A
        // comma after the fifth is a slip of its own: an empty sixth field.
        if (fields.size() == 6 && fields[5].empty()) {
            finding(number, key, "'" + value + "' ends in a trailing comma after H, an empty sixth field; Flight Simulator 98 "
                                 "reads FILE, X, Y[, W[, H]] and places no gauge from this line: remove the last comma");
            return;
        }
        if (fields.size() > 5) {
            finding(number, key, counted + "; Flight Simulator 98 reads FILE, X, Y[, W[, H]], at most X, Y, W and H after "
                                           "FILE, so it places no gauge (a sixth field is the form of later simulators)");
            return;
        }
        GaugeLine gauge;
        gauge.line = number;
        gauge.key = key;
        const size_t bang = fields[0].find('!');
        // Without a '!', bang is npos and the substr takes the whole field.
        gauge.file = Trim(fields[0].substr(0, bang));
        if (bang != std::string::npos) {
            // Kept as a flag because an empty gaugeName alone could not tell 'Verrack' from
            // 'Verrack!', and the second is an error.
            gauge.namesGauge = true;
            gauge.gaugeName = Trim(fields[0].substr(bang + 1));
        }
        bool usable = true;
        if (gauge.file.empty()) {
            finding(number, key, "names no gauge file before the first comma");
            usable = false;
        }
        if (gauge.namesGauge && gauge.gaugeName.empty()) {
            finding(number, key, "names no gauge after '!'");
            usable = false;
        }
        static const char* const names[] = {"", "X", "Y", "W", "H"};
        // Indexed like `fields`, so slot 0, FILE, stays unused. The slots of W and H stay empty
        // when the line ends early, and are passed on that way as 'not given'.
        std::optional<int> numbers[5];
        for (size_t i = 1; i < fields.size(); ++i) {
            numbers[i] = WholeNumber(fields[i]);
            if (!numbers[i]) {
                // WholeNumber fails for two reasons, and this tells them apart for the message:
                // '2000000' is digits but too far, '12a' is no number. The comparison gives 0 or
                // 1, the length of the sign to skip; an empty field reads as '\0' at [0] and skips
                // nothing.
                const bool digits = AllDigits(fields[i].substr(fields[i][0] == '-' || fields[i][0] == '+'));
                finding(number, key, std::string(names[i]) + " '" + fields[i] + "' " +
                                         (digits ? "lies beyond the " + std::to_string(MaxCoordinate) + " units a panel can span"
                                                 : "is not a whole number"));
                usable = false;
            } else if (i >= 3 && *numbers[i] < 1) {
                // Only W and H are held to at least 1; X and Y may be zero or negative, which
                // places a gauge partly or wholly off the window.
                finding(number, key, std::string(names[i]) + " " + fields[i] + " is no size; a gauge is at least 1 unit");
                usable = false;
            }
        }
        if (!usable) return;
        // Both hold a value here: the line has at least three fields, and a number that failed to
        // parse has cleared `usable`.
        gauge.x = *numbers[1];
        gauge.y = *numbers[2];
        gauge.width = numbers[3];
        gauge.height = numbers[4];
        if (gauge.namesGauge) {
            // Builds the line to suggest from the parsed parts: 'gauge00=Dials!Clock, 10,20'
            // becomes 'gauge00=Dials, 10, 20'. It is a warning, and the gauge is still added below
            // with its name.
            std::string line = key + "=" + gauge.file;
            for (size_t i = 1; i < fields.size(); ++i) line += ", " + fields[i];
            finding(number, key,
                    "FILE!GAUGE NAME is the form of later simulators; Flight Simulator 98 names the file alone: " + line,
                    false);
        }
        window().gauges.push_back(gauge);
    }

    PanelConfig config_;
    // Starts as Other, so keys before the first header belong to nothing and are passed over.
    Section section_ = Section::Other;
    int titlesLine_ = 0;  // the first [Window Titles] header's
    std::map<std::string, int> keys_;  // the current window's keys, lower case, and their lines
};

}  // namespace

// A fresh Reader for each call, so no section or key carries over from one text to the next.
PanelConfig ParsePanelConfig(const std::string& text) { return Reader().read(text); }

PanelConfig ReadPanelConfig(const std::string& path) { return ParsePanelConfig(files::ReadWholeFile(path)); }

// The result points into config.windows, so it is good only while `config` lives and its windows
// are not changed.
const PanelWindow* ChooseWindow(const PanelConfig& config, const std::string& choice) {
    if (config.windows.empty()) return nullptr;
    // 'First' means the lowest number, not the first in the file: with [Window01] above
    // [Window00], an empty choice gives Window00.
    if (choice.empty())
        return &*std::min_element(config.windows.begin(), config.windows.end(),
                                  [](const PanelWindow& a, const PanelWindow& b) { return a.number < b.number; });
    // Windows are tried in file order, each by all four names, and the first match wins: a window
    // titled '1' that stands above [Window01] is chosen for '1'.
    for (const PanelWindow& window : config.windows) {
        // The length test must come before stoi, which would throw on a number too long for an
        // int.
        const bool byNumber = AllDigits(choice) && choice.size() <= 4 && std::stoi(choice) == window.number;
        if (byNumber || (!window.ident.empty() && SameIgnoringCase(window.ident, choice)) ||
            SameIgnoringCase(window.section, choice) || (!window.title.empty() && SameIgnoringCase(window.title, choice)))
            return &window;
    }
    return nullptr;
}

}  // namespace panel::panelcfg
