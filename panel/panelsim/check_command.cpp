// check_command.cpp - `panelsim check`: the static module checks (panel/check/) over each file.
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "check/module_check.h"
#include "files/paths.h"
#include "files/text.h"
#include "panelsim/commands.h"
#include "view/variable_notes.h"

namespace panel::panelsim {

using check::VariableTable;

namespace {

const CommandHelp CheckHelp{
    "module files checked as bytes, never loaded: each finding on a line",
    "Checks each module file as bytes, never loading it: its PE headers, exports, version\n"
    "resource, bitmaps and the records reached from Linkage. Prints each finding on a line of its\n"
    "own naming the file, the record and the field, then one summary line per file.\n"
    "Each variable a module reads must be a line of the table of the gauges' variables: FILE, or\n"
    "by default variables.txt beside the module, when it is there.\n"
    "Modules given together are warned of when they ask for the same image base (Windows moves\n"
    "all but the first that a panel loads) and when a bitmap of one is byte for byte a bitmap of\n"
    "another (a face or needle copied from another gauge): each of the two is warned, naming the\n"
    "other, and a module warned of is not called clean.\n",
    "Exit status: 0 every module is clean, 1 a module has findings or cannot be read.\n"};

// The table named, else variables.txt beside the module when it is there; nullopt for none.
std::optional<VariableTable> TableFor(const std::string& named, const std::string& module) {
    // An empty `named` means that --variables was not given.
    std::string path = named;
    if (path.empty()) {
        path = files::JoinPath(files::FolderOf(module), "variables.txt");
        // Only the default table may be absent: no such file, or a folder of that name, means no
        // table. A file the user named skips this test and goes straight to the loader.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    }
    // Just the ids are taken from the notes; the path goes along with them in the table.
    VariableTable table{path, {}};
    for (const view::VariableNote& note : view::LoadVariableNotes(path)) table.ids.insert(note.id);
    return table;
}

// Works in three passes: read and check each file alone, compare the results with one another,
// then print. Lines about unreadable files therefore reach `err` before any finding reaches `out`.
int Check(const std::vector<std::string>& modules, const std::string& variables, CommandContext& context) {
    int status = 0;
    struct Checked {
        std::string name;
        check::ModuleCheckResult result;
        std::vector<std::string> warnings;
    };
    std::vector<Checked> checked;
    for (const std::string& path : modules) {
        std::string bytes;
        std::optional<VariableTable> table;
        // A file that cannot be read costs the exit status but does not stop the others; it is
        // left out of the comparisons too. The table is looked up per module because the default
        // one depends on the module's folder.
        try {
            bytes = files::ReadWholeFile(path);
            table = TableFor(variables, path);
        } catch (const files::PanelError& error) {
            context.err << "panelsim check: " << error.what() << "\n";
            status = 1;
            continue;
        }
        const std::string name = files::BaseName(path);
        // The checker gets a null pointer when there is no table. Otherwise the table lives only
        // for this turn of the loop, so the result must not hold on to that pointer.
        checked.push_back({name, check::CheckModuleBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                                  table ? &*table : nullptr), {}});
    }
    // What modules share is warned of under each of them, naming the other: which one copied is
    // not for the order they are given in to say.
    std::map<uint32_t, std::vector<size_t>> atBase;
    // The key is the bitmap's whole content, so two entries meet only when every byte agrees. Each
    // holder is an index into `checked` and the bitmap's id in that module.
    std::map<std::vector<uint8_t>, std::vector<std::pair<size_t, int32_t>>> withBitmap;
    for (size_t i = 0; i < checked.size(); ++i) {
        atBase[checked[i].result.preferredBase].push_back(i);
        for (const auto& [id, bitmap] : checked[i].result.bitmaps) withBitmap[bitmap].emplace_back(i, id);
    }
    // Every ordered pair is visited, so three differently named modules on one base get two
    // warnings each. Comparing names keeps a file given twice from being warned of against itself.
    for (const auto& [base, holders] : atBase)
        for (size_t i : holders)
            for (size_t other : holders)
                if (other != i && checked[other].name != checked[i].name)
                    checked[i].warnings.push_back("its preferred image base " + files::Hex(base) + " is also " +
                                                  checked[other].name + "'s; give each module a base of its own");
    // Pairs are counted per bitmap id: if A holds the picture as 1 and 2 and B as 5, A gets two
    // warnings (one per id) and B gets two (one per id of A). Repeats inside one module are passed
    // over by the name test.
    for (const auto& [bitmap, holders] : withBitmap)
        for (const auto& [i, id] : holders)
            for (const auto& [other, otherId] : holders)
                if (checked[other].name != checked[i].name)
                    checked[i].warnings.push_back("bitmap " + std::to_string(id) + " is byte for byte the same as " +
                                                  checked[other].name + "'s bitmap " + std::to_string(otherId) +
                                                  ": one of the two gauges has the other's artwork; a gauge shows "
                                                  "its own");
    for (Checked& module : checked) {
        for (const std::string& line : module.result.findings) context.out << line << "\n";
        // Sorted as text, so the order does not follow that of the arguments; "bitmap 10" comes
        // before "bitmap 2".
        std::sort(module.warnings.begin(), module.warnings.end());
        for (const std::string& warning : module.warnings) context.out << module.name << ": warning: " << warning << "\n";
        std::string summary = module.result.summary;
        const std::string clean = module.name + ": clean: ";
        // Relies on the checker's wording "NAME: clean: " at the very start of the summary. With
        // two warnings, "a.gau: clean: X" becomes "a.gau: no findings, 2 warning(s): X"; a summary
        // that begins otherwise is printed unchanged.
        if (!module.warnings.empty() && summary.rfind(clean, 0) == 0)
            summary = module.name + ": no findings, " + std::to_string(module.warnings.size()) + " warning(s): " +
                      summary.substr(clean.size());
        context.out << summary << "\n";
        // Warnings alone leave the status as it is.
        if (!module.result.findings.empty()) status = 1;
    }
    return status;
}

}  // namespace

void DeclareCheckCommand(CommandLine& line) {
    // The options keep plain pointers to these two variables and are filled long after this
    // function has returned. The shared pointers captured by the run function keep them alive
    // until then.
    auto modules = std::make_shared<std::vector<std::string>>();
    auto variables = std::make_shared<std::string>();
    Command& check = line.add("check", CheckHelp,
                              [modules, variables](CommandContext& context) { return Check(*modules, *variables, context); });
    // Not required: when it is left out the string stays empty, which TableFor takes as the
    // default. ReadWords refuses an empty value, so the two cases cannot be confused.
    Value(check, "--variables", *variables, "FILE",
          "the table of the gauges' variables (docs/variables.txt, dist/variables.txt; default: variables.txt "
          "beside the module)");
    Positionals(check, "MODULE.gau", *modules, "module", true);
}

}  // namespace panel::panelsim
