// What each lifecycle routine of the shipped modules asks of the panel: exactly its calls, in
// order, with its arguments, handing back the last call's result unchanged.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "framework/panel_services.h"
#include "gauge_modules.h"
#include "module_on_panel.h"

using namespace panel::core;

namespace {

constexpr uint32_t Data = 0xA5C3E701;

// Renders the trace symbolically: the root, the gauge record, the routine's argument, a variable by
// its id, the mouse-area list, and the address InstallElements left in the root's loadedImage + 4.
struct Symbolizer {
    const ModuleOnPanel& m;
    uint32_t mouseList = 0;

    std::string name(const ServiceCall& call, size_t i) {
        const uint32_t word = call.args[i];
        const bool mouseService = call.entry >= InstallMouseAreas && call.entry <= UnregisterMouseAreas;
        if (mouseService && i == 0) {
            if (!mouseList) mouseList = word;
            return word == mouseList ? "mouse" : "other-list";
        }
        if ((call.entry == PrepareVariable || call.entry == RefreshVariable) && i == 0)
            return "var " + std::to_string(reinterpret_cast<const HostVariable*>(word)->id);
        if (word == Word(m.root())) return "root";
        if (word == Word(m.gauge)) return "gauge";
        void* loaded = m.rootAs<ImageElement>()->loadedImage;
        if (call.entry == InstallMouseAreas && i == 2)
            return loaded && word == Word(loaded) + 4 ? "loaded+4" : "stray " + std::to_string(word);
        if (word == Data) return "data";
        return std::to_string(word);
    }
    std::vector<std::string> render(const std::vector<ServiceCall>& trace) {
        std::vector<std::string> lines;
        for (const ServiceCall& call : trace) {
            std::string line = std::string(2 * call.depth, ' ') + (call.name ? call.name : "entry " + std::to_string(call.entry));
            line += "(";
            for (size_t i = 0; i < call.args.size(); ++i) line += (i ? ", " : "") + name(call, i);
            lines.push_back(line + ")");
        }
        return lines;
    }
};

enum Routine { Query, Install, Initialize, Update, Generate, Draw, Release };
const char* const RoutineNames[] = {"Query", "Install", "Initialize", "Update", "Generate", "Draw", "Release"};

uint32_t Call(GaugeRecord* gauge, Routine routine, uint32_t data = Data) {
    switch (routine) {
        case Query: return gauge->onQuery();
        case Install: return gauge->onInstall(data);
        case Initialize: return gauge->onInitialize();
        case Update: return gauge->onUpdate();
        case Generate: return gauge->onGenerate(data);
        case Draw: return gauge->onDraw();
        case Release: return gauge->onRelease();
    }
    return 0;
}

struct LifecycleCase {
    const char* module;
    Routine routine;
    std::vector<std::string> calls;
};

const LifecycleCase Cases[] = {
    {VERRACK_PATH, Query, {"QueryElements(root)"}},
    {VERRACK_PATH, Install,
     {"InstallElements(root, data)", "PrepareVariable(var 128)", "PrepareVariable(var 136)",
      "InstallMouseAreas(mouse, gauge, loaded+4)", "RegisterMouseAreas(mouse, gauge)"}},
    {VERRACK_PATH, Initialize, {"InitializeElements(root)"}},
    {VERRACK_PATH, Update, {"UpdateElements(root)", "  RefreshVariable(var 128)", "  RefreshVariable(var 136)"}},
    {VERRACK_PATH, Generate, {"GenerateElements(root, data)"}},
    {VERRACK_PATH, Draw, {"DrawElements(root)"}},
    {VERRACK_PATH, Release, {"UnregisterMouseAreas(mouse, gauge)", "ReleaseElements(root)"}},
    {OSTLIN_PATH, Query, {"QueryElements(root)"}},
    {OSTLIN_PATH, Install, {"InstallElements(root, data)", "PrepareVariable(var 331)", "PrepareVariable(var 60)"}},
    {OSTLIN_PATH, Initialize, {"InitializeElements(root)"}},
    {OSTLIN_PATH, Update, {"RefreshVariable(var 331)", "RefreshVariable(var 60)", "UpdateElements(root)"}},
    {OSTLIN_PATH, Generate, {"GenerateElements(root, data)"}},
    {OSTLIN_PATH, Draw, {"DrawElements(root)"}},
    {OSTLIN_PATH, Release, {"ReleaseElements(root)"}},
};

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.calls.front(); }

// Each service answers a number of its own, so that a routine's result tells whose it is.
constexpr uint32_t ResultOf(uint32_t entry) { return 0x5E000000 + entry; }
void ScriptResults(ModuleOnPanel& m) {
    for (uint32_t entry = 0; entry < PanelServiceCount; ++entry) m.panel.scriptResult(entry, ResultOf(entry));
}
// The result of the routine's last own call (not one made inside another service), or nullopt
// when it made none.
std::optional<uint32_t> LastOwnCallsResult(const ModuleOnPanel& m) {
    std::optional<uint32_t> last;
    for (const ServiceCall& call : m.panel.trace())
        if (call.depth == 0) last = ResultOf(call.entry);
    return last;
}

class Lifecycle : public testing::TestWithParam<LifecycleCase> {};

// The routine's own calls (indented: calls made inside another service, as Verrack's value routine
// refreshing its variables within UpdateElements) and its result: each service returns a number
// of its own, and the routine must hand back that of its last own call.
TEST_P(Lifecycle, MakesExactlyItsCallsAndReturnsTheLastResult) {
    const LifecycleCase& c = GetParam();
    ModuleOnPanel m(c.module);
    ScriptResults(m);
    Symbolizer symbols{m};
    if (c.routine != Install) {
        Call(m.gauge, Install);
        symbols.render(m.panel.trace());  // learns the mouse-area list's address
        m.panel.clearTrace();
    }
    const uint32_t result = Call(m.gauge, c.routine);
    m.panel.rethrowFault();

    EXPECT_EQ(symbols.render(m.panel.trace()), c.calls);
    EXPECT_EQ(result, LastOwnCallsResult(m));
}

// The module's name: its file's, without the folders and .gau.
std::string ModuleName(const std::string& path) {
    const std::string file = path.substr(path.find_last_of("/\\") + 1);
    return file.substr(0, file.rfind(".gau"));
}

std::string CaseName(const testing::TestParamInfo<LifecycleCase>& info) {
    return ModuleName(info.param.module) + "_" + RoutineNames[info.param.routine];
}
INSTANTIATE_TEST_SUITE_P(ShippedModules, Lifecycle, testing::ValuesIn(Cases), CaseName);

class EachModule : public testing::TestWithParam<GaugeModuleFile> {};
INSTANTIATE_TEST_SUITE_P(AllModules, EachModule, testing::ValuesIn(GaugeModules),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever calls its routines make, each hands back the result of its last own call.
TEST_P(EachModule, EachRoutineReturnsItsLastCallsResult) {
    for (Routine routine : {Query, Install, Initialize, Update, Generate, Draw, Release}) {
        SCOPED_TRACE(RoutineNames[routine]);
        ModuleOnPanel m(GetParam().path);
        ScriptResults(m);
        if (routine != Install) {
            Call(m.gauge, Install);
            m.panel.clearTrace();
        }
        const uint32_t result = Call(m.gauge, routine);
        m.panel.rethrowFault();
        const std::optional<uint32_t> expected = LastOwnCallsResult(m);
        ASSERT_TRUE(expected) << "the routine called no service";
        EXPECT_EQ(result, *expected);
    }
}

TEST_P(EachModule, PassesInstallAndGenerateDataUnchanged) {
    for (uint32_t data : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        ModuleOnPanel m(GetParam().path);
        m.gauge->onInstall(data);
        m.gauge->onGenerate(data);
        m.panel.rethrowFault();
        const auto& trace = m.panel.trace();
        ASSERT_EQ(trace.front().entry, InstallElements);
        EXPECT_EQ(trace.front().args.at(1), data);
        ASSERT_EQ(trace.back().entry, GenerateElements);
        EXPECT_EQ(trace.back().args.at(1), data);
    }
}

// The table address is read from ImportTable at each call: a table swapped in between two calls
// receives the next one, and the panel's own table hears nothing of it.
uint32_t SwappedCalls = 0;
uint32_t __stdcall SwappedDraw(ElementBase*) { return ++SwappedCalls + 0x77; }

TEST_P(EachModule, CallsTheServiceTableThatImportTableHoldsAtTheTime) {
    ModuleOnPanel m(GetParam().path);
    m.gauge->onInstall(0);
    m.gauge->onDraw();
    void* second[PanelServiceCount];
    std::memcpy(second, m.panel.serviceTable(), sizeof second);
    second[DrawElements] = reinterpret_cast<void*>(&SwappedDraw);
    m.panel.clearTrace();
    SwappedCalls = 0;

    m.module.serviceEntry()->tableAddress = second;
    EXPECT_EQ(m.gauge->onDraw(), 0x78u);
    EXPECT_EQ(SwappedCalls, 1u);
    EXPECT_TRUE(m.panel.trace().empty());

    m.module.serviceEntry()->tableAddress = m.panel.serviceTable();
    m.gauge->onDraw();
    EXPECT_EQ(SwappedCalls, 1u);
    EXPECT_EQ(m.panel.trace().size(), 1u);
}

// onQuery reaches the root through the gauge record's `elements` as it stands at the call.
TEST_P(EachModule, QueryTakesTheRootFromTheGaugeRecordAtTheTime) {
    ModuleOnPanel m(GetParam().path);
    ElementBase* const* built = m.gauge->elements;
    ElementBase* other[1] = {reinterpret_cast<ElementBase*>(0x1234)};
    m.gauge->elements = other;
    m.gauge->onQuery();
    m.gauge->elements = built;
    m.gauge->onQuery();
    ASSERT_EQ(m.panel.trace().size(), 2u);
    EXPECT_EQ(m.panel.trace()[0].args.at(0), 0x1234u);
    EXPECT_EQ(m.panel.trace()[1].args.at(0), Word(built[0]));
}

// Across a whole life the module changes no byte of its image but those the panel wrote: the
// service table's address, the root's loadedImage, and the value of each variable record. Every
// variable the gauge may read (any number below 1024) takes a value of its own, and changes at
// each update.
TEST_P(EachModule, WritesNoByteOfItsRecordsOverAWholeLife) {
    ModuleOnPanel m(GetParam().path);
    const std::vector<unsigned char> before = m.snapshot();

    m.gauge->onQuery();
    m.gauge->onInstall(0);
    m.gauge->onInitialize();
    for (int i = 0; i < 50; ++i) {
        for (uint32_t id = 0; id < 1024; ++id) m.panel.variables().set(id, 4000.0 + id * 97.5 + i * 800);
        m.gauge->onUpdate();
        m.gauge->onGenerate(i);
        m.gauge->onDraw();
    }
    m.gauge->onRelease();
    m.panel.rethrowFault();

    std::vector<std::pair<size_t, size_t>> panelWrites = {
        {m.offsetOf(&m.module.serviceEntry()->tableAddress), 4},
        {m.offsetOf(&m.rootAs<ImageElement>()->loadedImage), 4},
    };
    for (const ServiceCall& call : m.panel.trace())
        if (call.entry == RefreshVariable)
            panelWrites.push_back({m.offsetOf(&reinterpret_cast<HostVariable*>(call.args[0])->value), 8});
    for (const auto& [element, state] : m.panel.elementStates())
        if (element->kind == NeedleKind || element->kind == ImageSetKind)
            panelWrites.push_back({m.offsetOf(reinterpret_cast<const char*>(element) + 60 + offsetof(HostVariable, value)), 8});

    std::vector<unsigned char> after = m.snapshot();
    std::vector<unsigned char> expected = before;
    for (auto [at, size] : panelWrites) std::memcpy(&expected[at], &after[at], size);
    size_t firstDifference = 0;
    while (firstDifference < after.size() && after[firstDifference] == expected[firstDifference]) ++firstDifference;
    EXPECT_EQ(firstDifference, after.size()) << "the module wrote the byte at image offset " << firstDifference;
    EXPECT_FALSE(after == before) << "the panel wrote nothing into the module: its life did not run";
}

// The loader's entry point reports success for every reason and changes nothing; so do the
// start and stop routines, however often and in whatever order they are called.
TEST_P(EachModule, EntryStartAndStopRoutinesChangeNothing) {
    ModuleOnPanel m(GetParam().path);
    const std::vector<unsigned char> before = m.snapshot();
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
        EXPECT_EQ(m.entryPoint()(m.module.handle(), reason, nullptr), 1) << "reason " << reason;
    for (int i = 0; i < 3; ++i) {
        m.module.linkage()->moduleStop();
        m.module.linkage()->moduleStart();
        m.module.linkage()->moduleStop();
    }
    EXPECT_TRUE(m.snapshot() == before);
    EXPECT_TRUE(m.panel.trace().empty());
}

}  // namespace
