// command_line.cpp - reading a command's words, and one error style for everything:
// "panelsim COMMAND: problem", exit 2 for the command line, 1 for the work, 130 for Ctrl-C.
#include "panelsim/command_line.h"

#include <new>

#include "panelsim/panelsim.h"
#include "panelsim/run_control.h"
#include "values/arguments.h"

#ifndef PANELSIM_VERSION
#define PANELSIM_VERSION "unknown"
#endif

namespace {

std::string Running;

// "-o", "--set", "--set=152=1"; but "-5", "-inf" and "-" are values.
bool LooksLikeOption(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return false;
    try {
        ReadValue(word);
        return false;
    } catch (const ValueProblem&) {
        return true;
    }
}

bool IsPositional(const Option& option) { return option.kind == Option::Word || option.kind == Option::Words; }

// The command's words into its options' variables; throws UsageError naming the mistake.
void ReadWords(Command& command, const std::vector<std::string>& words) {
    std::vector<Option*> positionals;
    for (const auto& option : command.options())
        if (IsPositional(*option)) positionals.push_back(option.get());
    size_t nextPositional = 0;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !LooksLikeOption(word)) {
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
        const size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        Option* option = command.find(name);
        if (!option || IsPositional(*option)) throw UsageError("unknown option '" + name + "'");
        if (option->kind != Option::Many && option->count > 0) throw UsageError(name + " given twice");
        ++option->count;
        if (option->kind == Option::Switch) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            *option->on = true;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
            if (value.empty()) throw UsageError(name + " needs a value (" + option->what + ")");
        } else {
            const bool valueFollows = i + 1 < words.size() && words[i + 1] != "--" &&
                                      !(LooksLikeOption(words[i + 1]) &&
                                        command.find(words[i + 1].substr(0, words[i + 1].find('='))));
            if (!valueFollows) throw UsageError(name + " needs a value (" + option->what + ")");
            value = words[++i];
        }
        if (option->kind == Option::One) *option->text = value;
        else option->texts->push_back(value);
    }
    for (const auto& option : command.options()) {
        if (!option->required || option->count > 0) continue;
        if (IsPositional(*option)) throw UsageError("no " + option->what + " given");
        throw UsageError(option->name + " is required (" + option->what + ")");
    }
}

// A help text's first paragraph without "usage: panelsim ", its lines indented for the list of
// commands.
std::string UsageLine(const std::string& name, const std::string& help) {
    const std::string lead = "usage: panelsim " + name + " ";
    std::string first = help.substr(0, help.find("\n\n"));
    std::string line = name + std::string(name.size() < 5 ? 5 - name.size() : 0, ' ') + " ";
    size_t at = first.rfind(lead, 0) == 0 ? lead.size() : 0;
    for (bool firstLine = true; at < first.size(); firstLine = false) {
        size_t end = first.find('\n', at);
        if (end == std::string::npos) end = first.size();
        size_t from = at;
        if (!firstLine) {
            while (from < end && first[from] == ' ') ++from;
            line += "\n          ";
        }
        line += first.substr(from, end - from);
        at = end + 1;
    }
    return line;
}

}  // namespace

const std::string& RunningCommand() { return Running; }

Option* Command::add(Option option) {
    options_.push_back(std::make_unique<Option>(std::move(option)));
    return options_.back().get();
}

Option* Command::find(const std::string& name) {
    for (const auto& option : options_)
        if (option->name == name) return option.get();
    return nullptr;
}

Command& CommandLine::add(const std::string& name, const char* help, CommandRun run) {
    commands_[name] = Entry{help, std::move(run), std::make_unique<Command>()};
    order_.push_back(name);
    return *commands_[name].command;
}

std::string CommandLine::usage() const {
    std::string text = "usage: panelsim COMMAND [ARGUMENT]...\n\n";
    for (const std::string& name : order_) text += "  " + UsageLine(name, commands_.at(name).help) + "\n";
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
        try {
            ReadWords(*entry.command, words);
        } catch (const UsageError& error) {
            return report(std::string(error.what()) + " (see panelsim " + name + " --help)", 2);
        }
        const int code = entry.run(context);
        context.out.flush();
        CheckStandardOutput(context.out);
        return code;
    } catch (const Interrupted& interrupted) {
        return report(interrupted.what(), 130);
    } catch (const UsageError& error) {
        return report(error.what(), 2);
    } catch (const std::bad_alloc&) {
        return report("out of memory", 1);
    } catch (const std::exception& error) {
        return report(error.what(), 1);
    }
}

Option* Value(Command& command, const std::string& name, std::string& into, const std::string& what) {
    Option option{name, what, Option::One};
    option.text = &into;
    return command.add(std::move(option));
}

Option* Values(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& what) {
    Option option{name, what, Option::Many};
    option.texts = &into;
    return command.add(std::move(option));
}

void Flag(Command& command, const std::string& name, bool& into, const std::string& what) {
    Option option{name, what, Option::Switch};
    option.on = &into;
    command.add(std::move(option));
}

void Positional(Command& command, const std::string& name, std::string& into, const std::string& missing) {
    Option option{name, missing, Option::Word, true};
    option.text = &into;
    command.add(std::move(option));
}

void Positionals(Command& command, const std::string& name, std::vector<std::string>& into, const std::string& missing,
                 bool required) {
    Option option{name, missing, Option::Words, required};
    option.texts = &into;
    command.add(std::move(option));
}

Option* Required(Option* option) {
    option->required = true;
    return option;
}

bool Given(const Option* option) { return option && option->count > 0; }
