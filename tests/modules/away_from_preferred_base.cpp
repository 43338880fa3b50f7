// Module tests run a second time as the simulator's own process runs its gauges: on Windows 98,
// each module loaded away from its preferred base because something already holds that range.
//
// With GAUGE_TESTS_RELOCATE=1 the preferred ranges of all modules are reserved before any test
// loads one, so Windows must relocate them; with GAUGE_TESTS_WINDOWS=win98 the tests first check
// that the Wine prefix really reports Windows 98. run_win98_relocated sets both.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "gauge_modules.h"
#include "module_on_panel.h"

namespace {

bool EnvIs(const char* name, const char* value) {
    const char* text = std::getenv(name);
    return text && std::strcmp(text, value) == 0;
}

struct PreferredRange {
    uint32_t base = 0, size = 0;
};

// The image base and size the module's PE headers ask for.
PreferredRange PreferredRangeOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string headers(4096, '\0');
    in.read(&headers[0], static_cast<std::streamsize>(headers.size()));
    PreferredRange range;
    uint32_t pe = 0;
    std::memcpy(&pe, headers.data() + 0x3C, 4);
    if (pe + 24 + 60 > headers.size()) return range;
    std::memcpy(&range.base, headers.data() + pe + 24 + 28, 4);
    std::memcpy(&range.size, headers.data() + pe + 24 + 56, 4);
    return range;
}

class HoldPreferredRanges : public testing::Environment {
public:
    void SetUp() override {
        if (!EnvIs("GAUGE_TESTS_RELOCATE", "1")) return;
        for (const GaugeModuleFile& module : GaugeModules) {
            const char* path = module.path;
            const PreferredRange range = PreferredRangeOf(path);
            void* held = VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(range.base)), range.size,
                                      MEM_RESERVE, PAGE_NOACCESS);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(held), range.base) << "could not hold the range of " << path;
        }
    }
};

[[maybe_unused]] const testing::Environment* const Held = testing::AddGlobalTestEnvironment(new HoldPreferredRanges);

TEST(AwayFromPreferredBase, ThePrefixReportsTheWindowsAsked) {
    if (!EnvIs("GAUGE_TESTS_WINDOWS", "win98")) GTEST_SKIP() << "run in the default prefix";
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    EXPECT_EQ(version.dwMajorVersion, 4u);
    EXPECT_EQ(version.dwMinorVersion, 10u);
}

TEST(AwayFromPreferredBase, ModulesLoadElsewhere) {
    if (!EnvIs("GAUGE_TESTS_RELOCATE", "1")) GTEST_SKIP() << "preferred ranges left free";
    for (const GaugeModuleFile& module : GaugeModules) {
        ModuleOnPanel m(module.path);
        EXPECT_NE(m.module.image().base, PreferredRangeOf(module.path).base) << module.name;
    }
}

}  // namespace
