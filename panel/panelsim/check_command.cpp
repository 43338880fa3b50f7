// check_command.cpp - `panelsim check`: the static module checks (panel/check/) over each file.
#include <windows.h>

#include <map>
#include <optional>
#include <set>

#include "check/module_check.h"
#include "files/paths.h"
#include "files/text.h"
#include "panelsim/commands.h"
#include "view/variable_notes.h"

namespace {

const char* const CheckHelp =
    "usage: panelsim check MODULE.gau... [--variables FILE]\n"
    "\n"
    "Checks each module file as bytes, never loading it: its PE headers, exports, version\n"
    "resource, bitmaps and the records reached from Linkage. Prints each finding on a line of its\n"
    "own naming the file, the record and the field, then one summary line per file.\n"
    "Each variable a module reads must be a line of the table of the gauges' variables: FILE, or\n"
    "by default variables.txt beside the module, when it is there.\n"
    "Modules given together are warned of when they ask for the same image base (Windows moves\n"
    "all but the first that a panel loads) and when a bitmap of one is byte for byte a bitmap of\n"
    "another (a face or needle copied from another gauge).\n"
    "\n"
    "  --variables FILE   the table of variables (docs/variables.txt, dist/variables.txt)\n"
    "\n"
    "Exit status: 0 every module is clean, 1 a module has findings or cannot be read.\n";

// The table named, else variables.txt beside the module when it is there; nullopt for none.
std::optional<VariableTable> TableFor(const std::string& named, const std::string& module) {
    std::string path = named;
    if (path.empty()) {
        path = JoinPath(FolderOf(module), "variables.txt");
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    }
    VariableTable table{path, {}};
    for (const VariableNote& note : LoadVariableNotes(path)) table.ids.insert(note.id);
    return table;
}

int Check(const std::vector<std::string>& modules, const std::string& variables, CommandContext& context) {
    int status = 0;
    std::map<uint32_t, std::string> firstAtBase;  // the first module given that asks for each base
    // The first module given holding each bitmap's bytes, and the bitmap's number there.
    std::map<std::vector<uint8_t>, std::pair<std::string, int32_t>> firstWithBitmap;
    for (const std::string& path : modules) {
        std::string bytes;
        std::optional<VariableTable> table;
        try {
            bytes = ReadWholeFile(path);
            table = TableFor(variables, path);
        } catch (const PanelError& error) {
            context.err << "panelsim check: " << error.what() << "\n";
            status = 1;
            continue;
        }
        const std::string name = BaseName(path);
        const ModuleCheckResult result = CheckModuleBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                                          table ? &*table : nullptr);
        for (const std::string& line : result.findings) context.out << line << "\n";
        const auto [first, isFirst] = firstAtBase.emplace(result.preferredBase, name);
        if (!isFirst)
            context.out << name << ": warning: its preferred image base " << Hex(result.preferredBase)
                        << " is also " << first->second << "'s; give each module a base of its own\n";
        for (const auto& [id, bitmap] : result.bitmaps) {
            const auto [held, isNew] = firstWithBitmap.emplace(bitmap, std::make_pair(name, id));
            if (isNew || held->second.first == name) continue;
            context.out << name << ": warning: bitmap " << id << " is byte for byte " << held->second.first
                        << "'s bitmap " << held->second.second << "; a gauge shows its own artwork\n";
        }
        context.out << result.summary << "\n";
        if (!result.findings.empty()) status = 1;
    }
    return status;
}

}  // namespace

void DeclareCheckCommand(CommandLine& line) {
    auto modules = std::make_shared<std::vector<std::string>>();
    auto variables = std::make_shared<std::string>();
    Command& check = line.add("check", CheckHelp,
                              [modules, variables](CommandContext& context) { return Check(*modules, *variables, context); });
    Value(check, "--variables", *variables, "FILE, the table of the gauges' variables (default: variables.txt beside the module)");
    Positionals(check, "MODULE.gau", *modules, "module", true);
}
