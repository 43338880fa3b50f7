// command_line.cpp - the scan before CLI11, the parse, and one error style for everything:
// "panelsim COMMAND: problem", exit 2 for the command line, 1 for the work, 130 for Ctrl-C.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <new>

#include "arguments.h"
#include "panelsim.h"
#include "run_control.h"

#ifndef PANELSIM_VERSION
#define PANELSIM_VERSION "unknown"
#endif

namespace {

std::string Running;

bool LooksLikeOption(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return false;
    try {
        ReadValue(word);  // "-5", "-inf", "-nan" are values
        return false;
    } catch (const ValueProblem&) {
        return true;
    }
}

// The unknown options, repeated options and missing values that CLI11 would report vaguely or
// not at all ("--set -o x.png" would take "-o" as the value of --set).
void ScanWords(CLI::App& command, const std::vector<std::string>& words) {
    std::vector<const CLI::Option*> seen;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") return;
        if (!LooksLikeOption(word)) continue;
        const size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const CLI::Option* option = command.get_option_no_throw(name);
        if (!option || option->get_positional()) throw UsageError("unknown option '" + name + "'");
        const bool takesValue = option->get_expected_max() > 0;
        const bool repeatable = option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        if (!repeatable && std::count(seen.begin(), seen.end(), option)) throw UsageError(name + " given twice");
        seen.push_back(option);
        if (!takesValue) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            continue;
        }
        if (equals != std::string::npos) continue;
        if (i + 1 >= words.size() || words[i + 1] == "--" ||
            (LooksLikeOption(words[i + 1]) && command.get_option_no_throw(words[i + 1].substr(0, words[i + 1].find('=')))))
            throw UsageError(name + " needs a value (" + option->get_description() + ")");
        ++i;
    }
}

// CLI11's words for the mistakes the scan leaves to it.
std::string Reworded(const CLI::ParseError& error) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const size_t colon = what.find(": ");
        std::string extra = colon == std::string::npos ? what : what.substr(colon + 2);
        return "unexpected argument '" + extra + "'";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (what.find(".gau is required") != std::string::npos) return "no module given";
        return what;
    }
    return what;
}

}  // namespace

const std::string& RunningCommand() { return Running; }

CommandLine::~CommandLine() = default;

CommandLine::CommandLine() : app_(std::make_unique<CLI::App>("panelsim")) {
    app_->set_help_flag();
    app_->require_subcommand(0, 1);
    app_->allow_windows_style_options(false);  // "/tmp/x.png" is a path, not an option
}

CLI::App& CommandLine::add(const std::string& name, const std::string& usageLine, const char* help, CommandRun run) {
    CLI::App* command = app_->add_subcommand(name);
    command->set_help_flag();
    command->allow_extras(false);
    commands_[name] = Entry{usageLine, help, std::move(run), command};
    order_.push_back(name);
    return *command;
}

std::string CommandLine::usage() const {
    std::string text = "usage: panelsim COMMAND [ARGUMENT]...\n\n";
    for (const std::string& name : order_) text += "  " + commands_.at(name).usageLine + "\n";
    text += "\npanelsim COMMAND --help tells more about each; panelsim --version gives the version.\n";
    return text;
}

int CommandLine::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
    if (args.empty()) {
        err << "panelsim: no command given (see panelsim --help)\n";
        return 2;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        out << usage();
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
    const int code = runCommand(first, found->second, std::vector<std::string>(args.begin() + 1, args.end()), context);
    Running.clear();
    return code;
}

int CommandLine::runCommand(const std::string& name, Entry& entry, const std::vector<std::string>& words,
                            CommandContext& context) {
    auto report = [&](const std::string& message, int code) {
        context.err << (message.rfind("panelsim", 0) == 0 ? "" : "panelsim " + name + ": ") << message << "\n";
        return code;
    };
    try {
        for (const std::string& word : words) {
            if (word == "--") break;
            if (word == "--help" || word == "-h") {
                context.out << entry.help;
                return 0;
            }
        }
        ScanWords(*entry.app, words);
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        reversed.push_back(name);
        try {
            app_->parse(reversed);
        } catch (const CLI::ParseError& error) {
            return report(Reworded(error) + " (see panelsim " + name + " --help)", 2);
        }
        const int code = entry.run(context);
        context.out.flush();
        CheckStandardOutput(context.out);
        return code;
    } catch (const Interrupted&) {
        return report("interrupted; no output written", 130);
    } catch (const UsageError& error) {
        return report(error.what(), 2);
    } catch (const std::bad_alloc&) {
        return report("out of memory", 1);
    } catch (const std::exception& error) {
        return report(error.what(), 1);
    }
}

CLI::Option* Value(CLI::App& command, const std::string& name, std::string& into, const std::string& what) {
    return command.add_option(name, into, what)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

CLI::Option* Values(CLI::App& command, const std::string& name, std::vector<std::string>& into, const std::string& what) {
    return command.add_option(name, into, what)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void Flag(CLI::App& command, const std::string& name, bool& into, const std::string& what) {
    command.add_flag(name, into, what);
}

void Positional(CLI::App& command, const std::string& name, std::string& into, const std::string& what) {
    command.add_option(name, into, what)->required();
}

void Positionals(CLI::App& command, const std::string& name, std::vector<std::string>& into, const std::string& what,
                 bool required) {
    command.add_option(name, into, what)->required(required);
}

CLI::Option* Required(CLI::Option* option) { return option->required(); }

bool Given(const CLI::Option* option) { return option && option->count() > 0; }
