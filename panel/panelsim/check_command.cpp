// check_command.cpp - `panelsim check`: the static module checks (panel/check/) over each file.
#include <map>

#include "check/module_check.h"
#include "check/pe_image.h"
#include "files/paths.h"
#include "panelsim/commands.h"

namespace {

const char* const CheckHelp =
    "usage: panelsim check MODULE.gau...\n"
    "\n"
    "Checks each module file as bytes, never loading it: its PE headers, exports, version\n"
    "resource, bitmaps and the records reached from Linkage. Prints each finding on a line of its\n"
    "own naming the file, the record and the field, then one summary line per file. Modules\n"
    "given together that ask for the same image base get a warning: Windows moves all but the\n"
    "first that a panel loads.\n"
    "Exit status: 0 every module is clean, 1 a module has findings or cannot be read.\n";

int Check(const std::vector<std::string>& modules, CommandContext& context) {
    int status = 0;
    std::map<uint32_t, std::string> firstAtBase;  // the first module given that asks for each base
    for (const std::string& path : modules) {
        std::string bytes;
        try {
            bytes = ReadWholeFile(path);
        } catch (const PanelError& error) {
            context.err << "panelsim check: " << error.what() << "\n";
            status = 1;
            continue;
        }
        const ModuleCheckResult result =
            CheckModuleBytes(BaseName(path), std::vector<uint8_t>(bytes.begin(), bytes.end()));
        for (const std::string& line : result.findings) context.out << line << "\n";
        const auto [first, isFirst] = firstAtBase.emplace(result.preferredBase, BaseName(path));
        if (!isFirst)
            context.out << BaseName(path) << ": warning: its preferred image base " << Hex(result.preferredBase)
                        << " is also " << first->second << "'s; give each module a base of its own\n";
        context.out << result.summary << "\n";
        if (!result.findings.empty()) status = 1;
    }
    return status;
}

}  // namespace

void DeclareCheckCommand(CommandLine& line) {
    auto modules = std::make_shared<std::vector<std::string>>();
    Command& check = line.add("check", CheckHelp, [modules](CommandContext& context) { return Check(*modules, context); });
    Positionals(check, "MODULE.gau", *modules, "module", true);
}
