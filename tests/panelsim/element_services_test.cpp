// The element services on a small tree of this test program's own records: failure actions,
// faults for missing bitmaps, and the bitmap reader's checks of malformed DIBs.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>

#include "core/element_state.h"
#include "core/failures.h"
#include "core/module_bitmaps.h"
#include "core/panel_system.h"
#include "files/panel_error.h"

using namespace panel::files;
using namespace panel::pictures;
using namespace panel::core;

namespace {

// Shared by the tests in this file and zeroed in SetUp, so a test can tell a skipped routine from
// one that ran and returned the same value.
int RoutineCalls = 0;
double GAUGE_CALL EchoRoutine(HostVariable* source) {
    ++RoutineCalls;
    return source->value;
}

// The order matters: 7 comes before 8, which the first-entry test relies on. 77 stands for an
// action the services don't know, and the zero entry closes the list, since the element holds only
// a pointer to it.
FailureEntry LampFailures[] = {{7, FreezeAction}, {8, DarkAction}, {9, 77}, {0, 0}};
ImageSetElement Lamp{};
const auto RootChildren = ChildrenOf(&Lamp.head);
ImageElement Root{};

// Finds the loaded image's address range: e_lfanew leads from the DOS header to the NT headers,
// whose SizeOfImage gives the length. The static records above lie inside that range, so the panel
// can accept pointers to them.
ModuleImage ThisProgram() {
    auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    return {reinterpret_cast<uintptr_t>(base), nt->OptionalHeader.SizeOfImage};
}

class SmallTree : public testing::Test {
protected:
    // The records are globals that tests alter, so each test starts by rebuilding them. Assigning
    // to Lamp keeps its address, so RootChildren stays valid.
    void SetUp() override {
        Root = {};
        Root.head.kind = ImageKind;
        Root.head.resourceId = 4321;
        Root.head.children = RootChildren;
        Lamp = {};
        Lamp.head.kind = ImageSetKind;
        Lamp.head.resourceId = 8192;
        Lamp.head.failures = LampFailures;
        Lamp.source.id = 5;
        Lamp.callback = EchoRoutine;
        Lamp.imageCount = 2;
        RoutineCalls = 0;
        panel.attachModule(ThisProgram());
    }
    // Variable 5 is the one Lamp.source names, so the value goes through the variables and
    // EchoRoutine into the lamp's state, which is returned.
    double update(double source) {
        panel.variables().set(5, source);
        panel.updateElements(&Root.head);
        return panel.stateOf(&Lamp.head)->value;
    }
    PanelSystem panel;
};

TEST_F(SmallTree, FreezeKeepsTheLastValueAndSkipsTheRoutine) {
    EXPECT_EQ(update(1), 1);
    panel.failures().activate(7);
    EXPECT_EQ(update(0), 1);
    EXPECT_EQ(RoutineCalls, 1);
    EXPECT_EQ(Lamp.source.value, 1) << "a frozen element's source is not refreshed either";
    panel.failures().deactivate(7);
    EXPECT_EQ(update(0), 0);
    EXPECT_EQ(RoutineCalls, 2);
}

TEST_F(SmallTree, DarkStillRunsTheRoutineAndAnUnknownActionIsIgnoredWithOneWarning) {
    panel.failures().activate(8);
    EXPECT_EQ(update(1), 1);
    EXPECT_EQ(panel.stateOf(&Lamp.head)->failureAction, DarkAction);
    panel.failures().deactivate(8);
    panel.failures().activate(9);
    EXPECT_EQ(update(2), 2);
    EXPECT_EQ(update(3), 3);
    ASSERT_EQ(panel.warnings().size(), 1u);
    EXPECT_NE(panel.warnings()[0].find("failure 9 asks for action 77"), std::string::npos) << panel.warnings()[0];
}

TEST_F(SmallTree, FirstActiveEntryOfTheListWins) {
    // Activated in the reverse of list order, so a pass shows that the list decides and not the
    // time of activation.
    panel.failures().activate(8);
    panel.failures().activate(7);
    update(1);
    EXPECT_EQ(panel.stateOf(&Lamp.head)->failureAction, FreezeAction);
}

TEST_F(SmallTree, FaultsNameTheElementAndTheMissingBitmap) {
    try {
        // The root asks for bitmap 4321, which this program doesn't carry, so installing throws
        // and the draw below meets elements that were never installed.
        panel.installElements(&Root.head);
        FAIL() << "installed without bitmaps";
    } catch (const PanelError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("image element"), std::string::npos) << message;
        EXPECT_NE(message.find("bitmap 4321: the module has no such bitmap resource"), std::string::npos) << message;
    }
    try {
        panel.drawElements(&Root.head);
        FAIL() << "drew without bitmaps";
    } catch (const PanelError& error) {
        EXPECT_NE(std::string(error.what()).find("before InstallElements"), std::string::npos) << error.what();
    }
}

TEST_F(SmallTree, FailureListRunningOutOfTheModuleIsAFault) {
    // Address 16 is outside the range ThisProgram reports, so the list must be refused by a range
    // check rather than read.
    Lamp.head.failures = reinterpret_cast<const FailureEntry*>(16);
    EXPECT_THROW(panel.updateElements(&Root.head), PanelError);
}

TEST(ImageIndex, RoundsToNearestAndHoldsWithinTheSet) {
    // Six images give indexes 0 to 5. 2.5 must give 3, which rounding halves to even would not,
    // and NaN falls to 0.
    struct Case { double value; int image; } cases[] = {
        {0, 0}, {2, 2}, {2.49, 2}, {2.5, 3}, {-0.4, 0}, {-3, 0}, {5, 5}, {5.4, 5}, {9, 5},
        {INFINITY, 5}, {-INFINITY, 0}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(ImageIndexFor(c.value, 6), c.image) << c.value;
}

// A 2 x 2 DIB of 8 bits with a palette of two colours, then each way it can be broken.
std::string SmallDib() {
    // A 40-byte header, two 4-byte palette entries from 40, then two rows at 48 and 52, each 2
    // pixels padded to 4 bytes: 56 bytes in all.
    std::string dib(40 + 2 * 4 + 2 * 4, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&dib[at], &v, 2); };
    // The height at offset 8 is positive, so rows are stored bottom first.
    put32(0, 40), put32(4, 2), put32(8, 2), put16(12, 1), put16(14, 8), put32(32, 2);
    dib[40 + 4 + 2] = char(255);        // palette entry 1: red (B G R 0)
    dib[48] = 1;                        // bottom row: red, black
    dib[52 + 1] = 1;                    // top row: black, red
    return dib;
}

TEST(DibReader, ReadsPaletteAndRowOrder) {
    const std::string dib = SmallDib();
    const RgbImage image = DecodeDib(reinterpret_cast<const uint8_t*>(dib.data()), dib.size());
    ASSERT_EQ(image.width, 2);
    // Row 0 is the top of the picture, so this pixel comes from byte 53, in the second stored row.
    EXPECT_EQ(image.get(1, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(image.get(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(image.get(0, 1), (Rgb{255, 0, 0}));
}

TEST(DibReader, RefusesMalformedBitmapsSayingWhy) {
    // Each case writes the low bytes of value at one offset, then cuts the data to keep bytes; 0
    // leaves the length alone. The two cutting cases rewrite the header size with its own 40, so
    // only the length is wrong: 20 ends inside the header, 50 leaves 2 of the 8 pixel bytes.
    struct Case { const char* problem; size_t at; uint32_t value; size_t bytes; size_t keep; } cases[] = {
        {"too short", 0, 40, 4, 20},
        {"bits per pixel", 14, 24, 2, 0},
        {"compressed", 16, 1, 4, 0},
        {"size of", 4, uint32_t(-2), 4, 0},
        {"palette of", 32, 300, 4, 0},
        {"truncated", 0, 40, 4, 50},
        {"past its palette", 48, 5, 1, 0},
    };
    for (const Case& c : cases) {
        std::string dib = SmallDib();
        std::memcpy(&dib[c.at], &c.value, c.bytes);
        if (c.keep) dib.resize(c.keep);
        try {
            DecodeDib(reinterpret_cast<const uint8_t*>(dib.data()), dib.size());
            // ADD_FAILURE doesn't return, so the remaining cases still run.
            ADD_FAILURE() << "accepted a bitmap that is " << c.problem;
        } catch (const PanelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
    }
}

}  // namespace
