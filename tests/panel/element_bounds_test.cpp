// InstallElements holds every record field the panel reads to place and draw an element to sane
// bounds, and refuses one outside them naming the element and the field; the module may change
// its records later, so drawing checks them again.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/module_bitmaps.h"
#include "core/panel_system.h"
#include "files/panel_error.h"

using namespace panel::files;
using namespace panel::core;

namespace {

// The tree is built from globals because the elements refer to each other by address and the cases
// reach in to damage them. Every test shares them, so each starts with ResetTree.
ScalePoint Scale[2];
NeedleElement Needle{};
ImageSetElement Lamp{};
const auto RootChildren = ChildrenOf(&Needle.head, &Lamp.head);
ImageElement Root{};

// The element records are globals of this test program, so the memory range handed to the panel as
// the module's is the program's own: its load address and the SizeOfImage of its PE header, found
// through e_lfanew.
ModuleImage ThisProgramImage() {
    auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    return {reinterpret_cast<uintptr_t>(base), nt->OptionalHeader.SizeOfImage};
}

// A 4 x 4 bitmap of 8 bits, every pixel palette entry 1 (white).
std::vector<uint8_t> SmallDib() {
    // 40 bytes of header, 8 of palette and 16 of pixels make 64. All start as 1, then the first 48
    // are cleared, which leaves just the pixels pointing at entry 1.
    std::vector<uint8_t> dib(40 + 2 * 4 + 4 * 4, 1);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    std::fill(dib.begin(), dib.begin() + 48, 0);
    put32(0, 40), put32(4, 4), put32(8, 4), put32(32, 2);
    // Planes and depth are 16-bit fields; their high bytes are already zero.
    dib[12] = 1, dib[14] = 8;
    // Entry 1 starts at 40 + 4 = 44; entry 0 stays black.
    dib[44] = dib[45] = dib[46] = 255;
    return dib;
}

// A dial with a needle and a two-image lamp, all well inside the bounds.
void ResetTree() {
    // Every record is assigned anew, so no damage from an earlier case survives, whichever field
    // it touched.
    Scale[0] = {0, 0, 0.0, {}};
    Scale[1] = {3, 0, 1.0, {}};
    Root = {};
    Root.head = {ImageKind, 100, {0, 0}, {0, 0}, {0, 0}, nullptr, nullptr, RootChildren, nullptr, 0, 0, 0};
    Needle = {};
    Needle.head = {NeedleKind, 200, {2, 2}, {0, 0}, {1, 1}, nullptr, nullptr, nullptr, nullptr, 0, 0, 0};
    Needle.axis = {3, 1};
    Needle.scale = Scale;
    // Must match the length of Scale, since the record carries only a pointer and this count.
    Needle.scaleCount = 2;
    Lamp = {};
    Lamp.head = {ImageSetKind, 300, {1, 1}, {0, 0}, {0, 0}, nullptr, nullptr, nullptr, nullptr, 0, 0, 0};
    Lamp.imageCount = 2;
}

struct Bitmaps {
    BitmapResources resources;
    Bitmaps() {
        // The tree uses 100, 200, 300 and 303: an image set's ids go up in steps of 3. 65535 is
        // there for the case lastImagePast16Bits, whose first image then exists and whose second,
        // 65535 + 3 = 65538, does not fit 16 bits.
        for (int32_t id : {100, 200, 300, 303, 65535}) resources[id] = SmallDib();
    }
};

struct BoundCase {
    const char* label;
    // Runs after ResetTree, on an otherwise sane tree.
    std::function<void()> damage;
    std::vector<std::string> message;  // the element, then the field and its value
};

// The values are either extremes, such as INT_MIN, which has no positive counterpart in an int, or
// small steps such as 16385 and 65536. DrawRefusesAFieldTheModuleChangedAfterInstall picks the
// fourth case by its index, so a new case belongs at the end.
const BoundCase Cases[] = {
    {"positionFarLeft", [] { Root.head.position.x = INT_MIN; }, {"image element", "(bitmap 100)", "position (-2147483648, 0)"}},
    {"positionFarDown", [] { Lamp.head.position.y = 16385; }, {"image set element", "position (1, 16385)"}},
    {"offsetFarUp", [] { Needle.head.offset.y = -16385; }, {"needle element", "offset (1, -16385)"}},
    {"needlePivotMostNegative", [] { Needle.head.position = {INT_MIN, INT_MIN}; },
     {"needle element", "position (-2147483648, -2147483648)"}},
    {"needleAxisHuge", [] { Needle.axis.x = INT_MAX; }, {"needle element", "axis (2147483647, 1)"}},
    {"scalePointHuge", [] { Scale[1].y = -100000; }, {"needle element", "scale entry 1 (3, -100000)"}},
    {"scaleCountZero", [] { Needle.scaleCount = 0; }, {"needle element", "scaleCount 0"}},
    {"scaleCountHuge", [] { Needle.scaleCount = 0xFFFFFFFF; }, {"needle element", "scaleCount 4294967295"}},
    {"resourceIdZero", [] { Root.head.resourceId = 0; }, {"image element", "resourceId 0"}},
    {"resourceIdNegative", [] { Needle.head.resourceId = -1; }, {"needle element", "resourceId -1"}},
    {"resourceIdPast16Bits", [] { Root.head.resourceId = 65536; }, {"image element", "resourceId 65536"}},
    {"lastImagePast16Bits", [] { Lamp.head.resourceId = 65535; }, {"image set element", "resourceId 65535 (its last image 65538)"}},
    {"imageCountZero", [] { Lamp.imageCount = 0; }, {"image set element", "imageCount 0"}},
    {"imageCountHuge", [] { Lamp.imageCount = 0x7FFFFFFF; }, {"image set element", "imageCount 2147483647"}},
};

TEST(ElementBounds, ASaneTreeInstallsAndDraws) {
    ResetTree();
    Bitmaps bitmaps;
    PanelSystem panel;
    panel.attachModule(ThisProgramImage(), &bitmaps.resources);
    panel.installElements(&Root.head);
    panel.drawElements(&Root.head);
    // The frame takes its width from the root's 4-pixel bitmap.
    EXPECT_EQ(panel.frame().width, 4);
}

TEST(ElementBounds, InstallRefusesAFieldOutOfBoundsNamingElementAndField) {
    for (const BoundCase& c : Cases) {
        SCOPED_TRACE(c.label);
        ResetTree();
        c.damage();
        // Declared before the panel, which is given a pointer to the resources, so that they are
        // destroyed after it.
        Bitmaps bitmaps;
        PanelSystem panel;
        panel.attachModule(ThisProgramImage(), &bitmaps.resources);
        try {
            panel.installElements(&Root.head);
            ADD_FAILURE() << "installed";
        } catch (const PanelError& error) {
            // Each part is looked for on its own, which leaves the wording between them free.
            for (const std::string& part : c.message)
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
        }
    }
}

TEST(ElementBounds, DrawRefusesAFieldTheModuleChangedAfterInstall) {
    const BoundCase& changed = Cases[3];  // the needle's pivot moved to the most negative point
    ResetTree();
    Bitmaps bitmaps;
    PanelSystem panel;
    panel.attachModule(ThisProgramImage(), &bitmaps.resources);
    panel.installElements(&Root.head);
    // The damage comes after a successful install, so the refusal can only come from the check
    // made while drawing.
    changed.damage();
    try {
        panel.drawElements(&Root.head);
        ADD_FAILURE() << "drew";
    } catch (const PanelError& error) {
        for (const std::string& part : changed.message)
            EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

}  // namespace
