// command_line.cpp - reading a command's words, and one error style for everything:
// "panelsim COMMAND: problem", exit 2 for the command line, 1 for the work, 130 for Ctrl-C.
#include "panelsim/command_line.h"

#include <algorithm>
#include <new>
#include <utility>

#include "panelsim/panelsim.h"
#include "panelsim/run_control.h"
#include "values/arguments.h"

#ifndef PANELSIM_VERSION
// Used when the build defines no version. It must be a string literal, because --version joins it
// to its neighbours at compile time.
#define PANELSIM_VERSION "unknown"
#endif

namespace panel::panelsim {

using files::UsageError;

namespace {

// The name of the command being run, set and cleared by CommandLine::run and read through
// RunningCommand().
std::string Running;

// "-o", "--set", "--set=152=1"; but "-5", "-inf" and "-" are values.
bool LooksLikeOption(const std::string& word) {
    // An empty word and a lone "-" both stop here and count as values.
    if (word.size() < 2 || word[0] != '-') return false;
    try {
        // The number reader decides and its result is dropped: what it accepts is a value, and
        // what it refuses with a ValueProblem is an option.
        values::ReadValue(word);
        return false;
    } catch (const values::ValueProblem&) {
        return true;
    }
}

bool IsPositional(const Option& option) { return option.kind == Option::Word || option.kind == Option::Words; }

// The command's words into its options' variables; throws UsageError naming the mistake.
void ReadWords(Command& command, const std::vector<std::string>& words) {
    // The positional options in declared order, which is the order the words fill them in.
    std::vector<Option*> positionals;
    for (const auto& option : command.options())
        if (IsPositional(*option)) positionals.push_back(option.get());
    size_t nextPositional = 0;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only the first "--" is swallowed; a later one is an ordinary positional word.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !LooksLikeOption(word)) {
            // A Word that has its value is passed over, while a Words entry never is and takes all
            // that follows, so it has to be declared last. With a Word A and then a Words B, "x y
            // z" gives A = x and B = y, z.
            while (nextPositional < positionals.size() && positionals[nextPositional]->kind == Option::Word &&
                   positionals[nextPositional]->count > 0)
                ++nextPositional;
            if (nextPositional >= positionals.size()) throw UsageError("unexpected argument '" + word + "'");
            Option& positional = *positionals[nextPositional];
            ++positional.count;
            if (positional.kind == Option::Word) *positional.text = word;
            else positional.texts->push_back(word);
            continue;
        }
        // '=' gives the value on long and short options alike: "--scale=2", "-o=out.png".
        const size_t equals = word.find('=');
        // Cut at the first '=' only: "--set=152=1" is the option "--set" with the value "152=1".
        // Without '=' the whole word is the name.
        const std::string name = word.substr(0, equals);
        Option* option = command.find(name);
        if (!option || IsPositional(*option)) throw UsageError("unknown option '" + name + "'");
        // Only a Many option may repeat. Nothing here sets the counts back to zero, so a Command
        // can be read into once; a second reading would find its options already given.
        if (option->kind != Option::Many && option->count > 0) throw UsageError(name + " given twice");
        ++option->count;
        if (option->kind == Option::Switch) {
            // Even an empty value, as in "--flag=", is refused for a switch.
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            *option->on = true;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else {
            // A word that reads as an option is never a value: "-o --help" is -o without its file
            // (rather than a file named --help, or help in place of the command that was meant).
            if (i + 1 >= words.size()) throw UsageError(name + " needs a value (" + option->value + ")");
            // "-5" and "-" pass as values here, since LooksLikeOption does not take them for
            // options.
            const std::string& next = words[i + 1];
            if (next == "--" || LooksLikeOption(next))
                throw UsageError(name + " needs a value (" + option->value + "), not the option '" + next +
                                 "'; a value beginning with '-' is written " + name + "=" + next);
            // Moves the loop's index as well, so the value is not read again as a word of its own.
            value = words[++i];
        }
        // "--scale=" and "--scale ''" alike: no command is handed an empty value.
        if (value.empty()) throw UsageError(name + ": the value is empty (" + option->value + ")");
        if (option->kind == Option::One) *option->text = value;
        else option->texts->push_back(value);
    }
    // Runs after the words are all read, so a mistyped option is reported before a missing one. A
    // positional's `what` holds the noun for this message: "module" gives "no module given".
    for (const auto& option : command.options()) {
        if (!option->required || option->count > 0) continue;
        if (IsPositional(*option)) throw UsageError("no " + option->what + " given");
        throw UsageError(option->name + " is required (" + option->name + " " + option->value + ")");
    }
}

constexpr size_t HelpWidth = 100;

// `text` in lines of at most HelpWidth, the first after `lead`, the others indented to its width.
std::string Wrapped(const std::string& lead, const std::string& text) {
    const std::string indent(lead.size(), ' ');
    std::string out = lead, line;
    size_t at = 0;
    bool first = true;
    // Ends the current line. The first follows `lead` directly; each later one starts with a line
    // break and the indent.
    auto flush = [&] {
        out += (first ? "" : "\n" + indent) + line;
        first = false;
        line.clear();
    };
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The indent, the line, one space and the word are counted together: 20 + 70 + 1 + 9 = 100
        // still fits, and a word of 10 starts a new line. A word too long for any line stands
        // unbroken on its own, as an empty line is never flushed here.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > HelpWidth) flush();
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    // `first` is still true when the text was empty, so the lead is printed even then.
    if (!line.empty() || first) flush();
    return out + "\n";
}

// "[--scale N]", "-o OUT.png", "[--set VAR=VALUE]...", "MODULE.gau...", "[--check]".
std::string UsageWord(const Option& option) {
    switch (option.kind) {
    case Option::Word: return option.name;
    case Option::Words: return option.required ? option.name + "..." : "[" + option.name + "]...";
    case Option::Switch: return "[" + option.name + "]";
    case Option::Many: return "[" + option.name + " " + option.value + "]...";
    case Option::One: break;
    }
    const std::string given = option.name + " " + option.value;
    return option.required ? given : "[" + given + "]";
}

// The usage line: the positional words first, then the options in their declared order.
std::string GeneratedUsage(const std::string& name, Command& command) {
    std::string words;
    // Two passes over the same list, positionals first, so that the declared order holds within
    // each group.
    for (bool positionals : {true, false})
        for (const auto& option : command.options())
            if (IsPositional(*option) == positionals) {
                std::string word = UsageWord(*option);
                std::replace(word.begin(), word.end(), ' ', '\x01');  // one item is never broken
                words += (words.empty() ? "" : " ") + word;
            }
    // Wrapped breaks at spaces alone, so the \x01 bytes hold "--scale N" together. They replace
    // spaces one for one, which keeps the line widths right when they are turned back.
    std::string usage = Wrapped("usage: panelsim " + name + " ", words);
    std::replace(usage.begin(), usage.end(), '\x01', ' ');
    return usage;
}

// One row per option: "  --scale N        enlarge each pixel ...", the texts in one column; an
// option wider than the column has its text on the next line.
std::string OptionRows(Command& command) {
    // Lefts of 9 and 24 characters give a width of 9: the wide one does not push the column out.
    // The short row's text starts at 2 + 9 + 2 = 13, and the wide one's, on the line below, at 9 +
    // 4 = 13.
    constexpr size_t Column = 20;  // the widest option that sets the column
    std::vector<std::pair<std::string, std::string>> rows;
    size_t width = 0;
    for (const auto& option : command.options()) {
        if (IsPositional(*option)) continue;
        const std::string left = option->name + (option->value.empty() ? "" : " " + option->value);
        rows.emplace_back(left, option->what);
        if (left.size() <= Column) width = std::max(width, left.size());
    }
    std::string text;
    for (const auto& [left, what] : rows)
        text += left.size() <= width ? Wrapped("  " + left + std::string(width + 2 - left.size(), ' '), what)
                                     : "  " + left + "\n" + Wrapped(std::string(width + 4, ' '), what);
    return text;
}

}  // namespace

const std::string& RunningCommand() { return Running; }

// Each option has its own heap block, so the returned pointer stays good while the vector grows.
Option* Command::add(Option option) {
    options_.push_back(std::make_unique<Option>(std::move(option)));
    return options_.back().get();
}

// Matches the exact name, with no abbreviations, and returns null for none. Positionals are found
// by their names too, so ReadWords tests for them separately.
Option* Command::find(const std::string& name) {
    for (const auto& option : options_)
        if (option->name == name) return option.get();
    return nullptr;
}

// Each name is to be added once: a second time would replace the entry, and with it the Command an
// earlier caller holds a reference to, and list the name twice. `order_` keeps the declared order
// for usage() and the unknown-command message.
Command& CommandLine::add(const std::string& name, CommandHelp help, CommandRun run) {
    commands_[name] = Entry{std::move(help), std::move(run), std::make_unique<Command>()};
    order_.push_back(name);
    return *commands_[name].command;
}

std::string CommandLine::help(const std::string& name) const {
    // at() throws for an unknown name, so run() looks the name up before it asks for help. A usage
    // text written by hand takes the place of the generated one.
    const Entry& entry = commands_.at(name);
    std::string text = entry.help.usage.empty() ? GeneratedUsage(name, *entry.command) : entry.help.usage;
    text += "\n" + entry.help.about;
    const std::string rows = OptionRows(*entry.command);
    if (!rows.empty()) text += "\n" + rows;
    if (!entry.help.notes.empty()) text += "\n" + entry.help.notes;
    return text;
}

std::string CommandLine::usage() const {
    std::string text = "usage: panelsim COMMAND [ARGUMENT]...\n\n";
    size_t width = 0;
    for (const std::string& name : order_) width = std::max(width, name.size());
    for (const std::string& name : order_)
        text += Wrapped("  " + name + std::string(width + 2 - name.size(), ' '), commands_.at(name).help.summary);
    text += "\npanelsim help COMMAND (or panelsim COMMAND --help) tells more about each; panelsim --version gives\n"
            "the version.\n";
    return text;
}

// Deals with the words that belong to the program itself (help, --version) before it looks for a
// command. Mistakes at this level return 2 without going through runCommand.
int CommandLine::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
    if (args.empty()) {
        err << "panelsim: no command given (see panelsim --help)\n";
        return 2;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || (first == "help" && args.size() == 1)) {
        out << usage();
        return 0;
    }
    if (first == "help") {
        if (args.size() > 2) {
            err << "panelsim help: one command at a time (see panelsim --help)\n";
            return 2;
        }
        if (!commands_.count(args[1])) {
            err << "panelsim help: unknown command '" << args[1] << "' (see panelsim --help)\n";
            return 2;
        }
        out << help(args[1]);
        return 0;
    }
    if (first == "--version") {
        out << "panelsim " PANELSIM_VERSION "\n";
        return 0;
    }
    const auto found = commands_.find(first);
    if (found == commands_.end()) {
        std::string names;
        for (const std::string& name : order_) names += (names.empty() ? "" : ", ") + name;
        err << "panelsim: unknown command '" << first << "' (the commands: " << names << ")\n";
        return 2;
    }
    CommandContext context{first, out, err, progress};
    Running = first;
    // Standard exceptions come back from this call as exit codes, so the clearing below is reached
    // after a failed command too.
    const int code = runCommand(first, found->second, std::vector<std::string>(args.begin() + 1, args.end()), context);
    Running.clear();
    return code;
}

// The one place where a command's exceptions become a message and an exit code. It looks for
// --help first, then fills the variables, then runs the command, which reads those variables
// through its own captures.
int CommandLine::runCommand(const std::string& name, Entry& entry, const std::vector<std::string>& words,
                            CommandContext& context) {
    auto report = [&](const std::string& message, int code) {
        // A message that already begins with "panelsim" keeps its own prefix; "no module given"
        // from check becomes "panelsim check: no module given".
        context.err << (message.rfind("panelsim", 0) == 0 ? "" : "panelsim " + name + ": ") << message << "\n";
        return code;
    };
    try {
        // --help anywhere among the options, unless it stands where a value is due ("-o --help"),
        // which ReadWords refuses.
        for (size_t i = 0; i < words.size(); ++i) {
            // This scan comes before ReadWords so that --help works even when a required option is
            // missing or another word is wrong.
            const std::string& word = words[i];
            if (word == "--") break;
            if (word == "--help" || word == "-h") {
                context.out << help(name);
                return 0;
            }
            // Steps over the word that would be the value, so in "-o --help" the second word is
            // not taken as a request for help. "--scale=2" matches no name as a whole word, so
            // nothing is skipped after it.
            const Option* option = entry.command->find(word);
            if (option && (option->kind == Option::One || option->kind == Option::Many)) ++i;
        }
        try {
            // Has a try of its own so that only mistakes in the words get the hint about --help; a
            // UsageError thrown by the running command is reported without it.
            ReadWords(*entry.command, words);
        } catch (const UsageError& error) {
            return report(std::string(error.what()) + " (see panelsim " + name + " --help)", 2);
        }
        const int code = entry.run(context);
        // What is still buffered has to be written before the check, or a failed write could go
        // unnoticed behind a good exit code.
        context.out.flush();
        CheckStandardOutput(context.out);
        return code;
    } catch (const Interrupted& interrupted) {
        return report(interrupted.what(), 130);
    } catch (const UsageError& error) {
        return report(error.what(), 2);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler must stay above the general one,
        // which would print the library's own text for it.
        return report("out of memory", 1);
    } catch (const std::exception& error) {
        return report(error.what(), 1);
    }
}

// Only the address of `into` is kept, so the variable must live until the command has run. The
// returned pointer is for Required() and Given().
Option* Value(Command& command, const std::string& name, std::string& into, const std::string& value,
              const std::string& what) {
    Option option{name, value, what, Option::One};
    option.text = &into;
    return command.add(std::move(option));
}

// Each use of the option appends to `into`, in command-line order.
Option* Values(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& value,
               const std::string& what) {
    Option option{name, value, what, Option::Many};
    option.texts = &into;
    return command.add(std::move(option));
}

void Flag(Command& command, const std::string& name, bool& into, const std::string& what) {
    Option option{name, "", what, Option::Switch};
    option.on = &into;
    command.add(std::move(option));
}

// `missing` is the noun for the "no ... given" error. It is stored as the option's `what`, but
// OptionRows leaves positionals out, so help does not show it. A word declared this way is always
// required.
void Positional(Command& command, const std::string& name, std::string& into, const std::string& missing) {
    Option option{name, "", missing, Option::Word, true};
    option.text = &into;
    command.add(std::move(option));
}

// With `required` false and no words given, `into` stays as it was, and the command has to handle
// an empty list itself.
void Positionals(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& missing,
                 bool required) {
    Option option{name, "", missing, Option::Words, required};
    option.texts = &into;
    command.add(std::move(option));
}

// Wraps the result of Value() or Values(); the pointer must not be null.
Option* Required(Option* option) {
    option->required = true;
    return option;
}

// Means something only once ReadWords has run. It tells an option that was given from a variable
// still at its default; a null pointer counts as not given.
bool Given(const Option* option) { return option && option->count > 0; }

}  // namespace panel::panelsim
