// command_line.h - panelsim's command line: one entry per command, each declaring its options into
// variables of its own, with the routine that runs once they are read.
//
// The words are read once, here, and every mistake is told in panelsim's words: an unknown
// option, an option given twice, an option whose value is missing ("--set -o x.png") or empty
// ("--scale=", "--scale ''"), a required one left out, a word too many. Options take their value
// as the next word or after '=' (--scale=2, -o=out.png); a next word that reads as an option
// ("-o --help") is never taken as a value, so a value beginning with '-' is written after '='
// (-o=--help); "--" ends the options. Values are kept as text and read strictly by each command
// (arguments.h), so that "45k" or "0x10" is refused with the argument named.
//
// Each command's help is made from its declarations: the usage line from its options and words,
// one row per option from its placeholder and `what`, between the command's own paragraphs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace panel::panelsim {

struct CommandContext {
    std::string name;  // "show"
    std::ostream& out;
    std::ostream& err;
    bool progress;     // stderr is a terminal: long work shows how far it is
};

using CommandRun = std::function<int(CommandContext&)>;

// One declared option or positional word, and whether the command line gave it.
struct Option {
    enum Kind { One, Many, Switch, Word, Words };
    std::string name;      // "--scale", "-o"; for a positional, its placeholder ("MODULE.gau")
    std::string value;     // the value's placeholder in the usage line and help row ("N"); none for a switch
    std::string what;      // the help row's text; for a positional, what is missing without it ("module")
    Kind kind = One;
    bool required = false;
    int count = 0;         // times given
    std::string* text = nullptr;
    std::vector<std::string>* texts = nullptr;
    bool* on = nullptr;
};

// A command's options, as its Declare...Command declares them.
class Command {
public:
    Option* add(Option option);
    Option* find(const std::string& name);
    std::vector<std::unique_ptr<Option>>& options() { return options_; }

private:
    std::vector<std::unique_ptr<Option>> options_;
};

// What a command's help says besides its declarations: its line in `panelsim --help`, the
// paragraphs before the option rows and after them, and its usage lines when one generated from
// the declarations does not tell it (a command of two forms).
struct CommandHelp {
    std::string summary;  // "one frame of the gauge, as PNG"
    std::string about;
    std::string notes;
    std::string usage;    // "usage: panelsim view MODULE.gau ...\n       panelsim view PANEL.CFG ..."
};

class CommandLine {
public:
    // A command, printed for `panelsim NAME --help` and `panelsim help NAME` as help(name) makes it.
    Command& add(const std::string& name, CommandHelp help, CommandRun run);
    // The command's whole help: usage, about, one row per option, notes.
    std::string help(const std::string& name) const;

    // Runs `args` (the words after the program's name); returns the exit code: 0 done, 1 the work
    // failed, 2 a wrong command line, 130 interrupted.
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress);

private:
    struct Entry {
        CommandHelp help;
        CommandRun run;
        std::unique_ptr<Command> command;
    };
    std::string usage() const;
    int runCommand(const std::string& name, Entry& entry, const std::vector<std::string>& words, CommandContext& context);

    std::map<std::string, Entry> commands_;
    std::vector<std::string> order_;
};

// Options of a command: one text value, or a repeatable one; a flag; the positional words.
// `value` is the placeholder ("N"), `what` the help row ("enlarge each pixel to N x N").
Option* Value(Command& command, const std::string& name, std::string& into, const std::string& value,
              const std::string& what);
Option* Values(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& value,
               const std::string& what);
void Flag(Command& command, const std::string& name, bool& into, const std::string& what);
// One positional word, required; `missing` names it in "no MISSING given".
void Positional(Command& command, const std::string& name, std::string& into, const std::string& missing);
void Positionals(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& missing,
                 bool required);
// The option must be given.
Option* Required(Option* option);
// Whether the command line gave the option (even with an empty value).
bool Given(const Option* option);

}  // namespace panel::panelsim
