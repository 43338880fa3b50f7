// command_line.h - panelsim's command line on CLI11: one subcommand per command, each declared by
// its own file into variables of its own, with the routine that runs once they are read.
//
// Before CLI11 parses a command's words they are scanned once, so that the usual mistakes get a
// message that names them: an unknown option, an option given twice, an option whose value is
// missing ("--set -o x.png": --set needs a value). CLI11 then reads them (--opt=value, --,
// positionals). Values are kept as text and read strictly by each command (arguments.h), so that
// "45k" or "0x10" is refused with the argument named.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// CLI11 is slow to compile: only command_line.cpp sees it. A command declares its options on the
// CLI::App it is given through the functions at the end of this header.
namespace CLI {
class App;
class Option;
}  // namespace CLI

struct CommandContext {
    std::string name;  // "show"
    std::ostream& out;
    std::ostream& err;
    bool progress;     // stderr is a terminal: long work shows how far it is
};

using CommandRun = std::function<int(CommandContext&)>;

class CommandLine {
public:
    CommandLine();
    ~CommandLine();

    // A command; `help` is printed for --help and begins "usage: panelsim NAME". Declare its
    // options on the returned App with Value and Values below (flags with add_flag).
    CLI::App& add(const std::string& name, const std::string& usageLine, const char* help, CommandRun run);

    // Runs `args` (the words after the program's name); returns the exit code: 0 done, 1 the work
    // failed, 2 a wrong command line, 130 interrupted.
    int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress);

private:
    struct Entry {
        std::string usageLine;
        const char* help = nullptr;
        CommandRun run;
        CLI::App* app = nullptr;
    };
    std::string usage() const;
    int runCommand(const std::string& name, Entry& entry, const std::vector<std::string>& args, CommandContext& context);

    std::unique_ptr<CLI::App> app_;
    std::map<std::string, Entry> commands_;
    std::vector<std::string> order_;
};

// Options of a command: one text value, or a repeatable one; a flag; the positional words.
CLI::Option* Value(CLI::App& command, const std::string& name, std::string& into, const std::string& what);
CLI::Option* Values(CLI::App& command, const std::string& name, std::vector<std::string>& into, const std::string& what);
void Flag(CLI::App& command, const std::string& name, bool& into, const std::string& what);
void Positional(CLI::App& command, const std::string& name, std::string& into, const std::string& what);  // required
void Positionals(CLI::App& command, const std::string& name, std::vector<std::string>& into, const std::string& what,
                 bool required);
// The option must be given.
CLI::Option* Required(CLI::Option* option);
// Whether the command line gave the option (even with an empty value).
bool Given(const CLI::Option* option);
