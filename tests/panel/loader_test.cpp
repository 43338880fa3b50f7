// The loader refuses what is not a gauge module with a message naming the file and the problem,
// and never crashes; it fills the import entry and lists the gauges of one that is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/loaded_module.h"
#include "core/panel_system.h"
#include "files/panel_error.h"
#include "gauge_modules.h"
#include "module_on_panel.h"

using namespace panel::files;
using namespace panel::core;

namespace {

// Each test runs in a process of its own, in parallel: every process makes its own copies.
std::string TempFile(const char* name, const std::string& bytes) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + std::to_string(GetCurrentProcessId()) + "_" + name;
    // The temporary stream closes the file at the end of the statement, so the loader finds it
    // complete; binary mode keeps the module's bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The running test program serves as a valid Windows executable that is no DLL.
std::string ThisProgramPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::string Truncated(const char* source, size_t bytes, const char* name) {
    std::ifstream in(source, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    // A source shorter than the cut is copied whole.
    return TempFile(name, content.substr(0, bytes));
}

struct LoadErrorCase {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores, and no two cases may share one.
    const char* label;
    std::string path;
    // A part of the message, looked for anywhere after the path.
    const char* problem;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// the type; it makes a case print as its label instead of its raw bytes.
void PrintTo(const LoadErrorCase& c, std::ostream* os) { *os << c.label; }

class LoaderRefuses : public testing::TestWithParam<LoadErrorCase> {};

TEST_P(LoaderRefuses, NamingTheFileAndTheProblem) {
    const LoadErrorCase& c = GetParam();
    try {
        // The constructor does all the loading, so a refusal has to come out of it as a
        // PanelError.
        LoadedModule module(c.path);
        FAIL() << "loaded " << c.path;
    } catch (const PanelError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the path.
        EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

// The two cuts stop the loader at different stages: 200 bytes end within the optional header,
// while 1500 keep the headers but not all of the .text section they describe. The parameters,
// temporary files included, are made when the tests are registered, before any of them runs.
INSTANTIATE_TEST_SUITE_P(
    BadInput, LoaderRefuses,
    testing::Values(
        LoadErrorCase{"missing", "no/such/dir/Missing.gau", "No such file or directory"},
        LoadErrorCase{"text", TempFile("loader_text.gau", "panel.cfg is not a module\n"), "not a Windows module"},
        LoadErrorCase{"empty", TempFile("loader_empty.gau", ""), "not a Windows module"},
        LoadErrorCase{"program", ThisProgramPath(), "not a DLL"},
        LoadErrorCase{"headersCut", Truncated(VERRACK_PATH, 200, "loader_cut_headers.gau"),
                      "optional header cut off by the end of the file"},
        LoadErrorCase{"bodyCut", Truncated(VERRACK_PATH, 1500, "loader_cut_body.gau"),
                      "could not load: section .text: stored bytes"},
        LoadErrorCase{"noExports", NO_EXPORTS_PATH, "exactly ImportTable @1 and Linkage @2 expected"},
        LoadErrorCase{"noServiceEntry", NO_SERVICE_ENTRY_PATH, "no entry with tableId 0x0F"},
        LoadErrorCase{"noGauges", NO_GAUGES_PATH, "`gauges` list of `Linkage` is empty"}),
    [](const auto& info) { return std::string(info.param.label); });

// Rules a module breaks without endangering its run do not stop it loading.
TEST(Loader, LoadsAModuleWhoseFindingsAreHarmless) {
    std::ifstream in(VERRACK_PATH, std::ios::binary);
    const std::string verrack((std::istreambuf_iterator<char>(in)), {});
    uint32_t peOffset;
    // The 32-bit field at 0x3C of the DOS header holds the file offset of the PE signature.
    std::memcpy(&peOffset, verrack.data() + 0x3C, 4);
    std::string osVersion5 = verrack;
    // 4 bytes of signature and 20 of file header bring us to the optional header, where the
    // version is at offset 40. Only the low byte of the 16-bit field is written.
    osVersion5[peOffset + 24 + 40] = 5;  // MajorOperatingSystemVersion
    struct Case {
        const char* label;
        std::string path;
    } cases[] = {
        {"exportNameIsNotTheFileName", TempFile("Renamed.gau", verrack)},
        {"osVersionIsNot4", TempFile("loader_os5.gau", osVersion5)},
    };
    for (const Case& c : cases) {
        try {
            LoadedModule module(c.path);
            EXPECT_EQ(module.gauges().size(), 1u) << c.label;
        } catch (const PanelError& error) {
            ADD_FAILURE() << c.label << ": " << error.what();
        }
    }
}

TEST(Loader, FillsTheServiceEntryAndListsTheGauge) {
    for (const GaugeModuleFile& module : GaugeModules) {
        SCOPED_TRACE(module.name);
        ModuleOnPanel m(module.path);
        EXPECT_EQ(m.module.serviceEntry()->tableId, PanelServiceTableId);
        // The loader has written the address of this very panel's table into the module.
        EXPECT_EQ(m.module.serviceEntry()->tableAddress, m.panel.serviceTable());
        // Compares addresses: the entry is the one inside the module's import table, not a copy,
        // so the module's own code sees what was filled in.
        EXPECT_EQ(m.module.serviceEntry(), &m.module.importTable()->entries[0]);
        EXPECT_EQ(m.module.gauges().size(), 1u);
    }
}

// An entry no module should call ends the process with a message naming the entry.
TEST(ServiceTableDeathTest, UnprovidedEntryFailsLoudlyNamingItsNumber) {
    PanelSystem panel;
    // Entries count from 0. Calling without arguments does no harm to the stack, because the call
    // is expected not to return.
    auto entry30 = reinterpret_cast<uint32_t(__stdcall*)()>(static_cast<void**>(panel.serviceTable())[30]);
    // The call runs in a child process, so its exit with code 70 does not end the tests; the text
    // is matched against what the child wrote to stderr.
    EXPECT_EXIT(entry30(), testing::ExitedWithCode(70), "entry 30, which this panel does not provide");
}

}  // namespace
