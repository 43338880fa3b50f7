// The bitmaps inside the shipped modules are exactly what the artwork programs drew, under the ids
// the elements name; Ostlin's background is byte for byte its all-dark lamp image, and no bitmap
// stands in the gaps between the image set's ids. The panel's own reading of the file's bytes
// (what it draws) agrees with Windows' resource functions on every bitmap.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gauge_modules.h"
#include "module_on_panel.h"

namespace {

std::string PanelBytes(const ModuleOnPanel& m, int id) {
    const auto found = m.module.bitmaps().find(id);
    return found == m.module.bitmaps().end() ? std::string()
                                              : std::string(found->second.begin(), found->second.end());
}

std::string ResourceBytes(HMODULE module, int id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found)};
}

// A bitmap resource is the .bmp file without its 14-byte file header.
std::string DrawnBitmap(const std::string& file) {
    std::ifstream in(std::string(ARTWORK_DIR) + "/" + file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.size() > 14 ? bytes.substr(14) : std::string();
}

struct BitmapCase {
    const char* module;
    int id;
    const char* drawn;
};

TEST(ModuleBitmaps, AreTheDrawnBitmapsUnderTheirIds) {
    const BitmapCase cases[] = {
        {VERRACK_PATH, 200, "verrack/dial_face.bmp"}, {VERRACK_PATH, 300, "verrack/needle.bmp"},
        {OSTLIN_PATH, 4096, "ostlin/lamps_0.bmp"},    {OSTLIN_PATH, 8192, "ostlin/lamps_0.bmp"},
        {OSTLIN_PATH, 8195, "ostlin/lamps_1.bmp"},    {OSTLIN_PATH, 8198, "ostlin/lamps_2.bmp"},
        {OSTLIN_PATH, 8201, "ostlin/lamps_3.bmp"},    {OSTLIN_PATH, 8204, "ostlin/lamps_4.bmp"},
        {OSTLIN_PATH, 8207, "ostlin/lamps_5.bmp"},
    };
    for (const BitmapCase& c : cases) {
        ModuleOnPanel m(c.module);
        const std::string drawn = DrawnBitmap(c.drawn);
        ASSERT_FALSE(drawn.empty()) << c.drawn;
        EXPECT_TRUE(PanelBytes(m, c.id) == drawn) << "bitmap " << c.id << " differs from " << c.drawn;
    }
}

TEST(ModuleBitmaps, OstlinHasNoBitmapInTheImageSetsGaps) {
    ModuleOnPanel m(OSTLIN_PATH);
    auto module = static_cast<HMODULE>(m.module.handle());
    for (int id = 8190; id <= 8210; ++id) {
        const bool inSet = id >= 8192 && id <= 8207 && (id - 8192) % 3 == 0;
        EXPECT_EQ(!ResourceBytes(module, id).empty(), inSet) << "bitmap " << id;
        EXPECT_EQ(m.module.bitmaps().count(id) != 0, inSet) << "bitmap " << id;
    }
    EXPECT_EQ(PanelBytes(m, 4096), PanelBytes(m, 8192));
}

TEST(ModuleBitmaps, ThePanelReadsTheSameBytesAsWindows) {
    for (const GaugeModuleFile& module : GaugeModules) {
        ModuleOnPanel m(module.path);
        ASSERT_FALSE(m.module.bitmaps().empty()) << module.name;
        for (const auto& [id, bytes] : m.module.bitmaps())
            EXPECT_TRUE(PanelBytes(m, id) == ResourceBytes(static_cast<HMODULE>(m.module.handle()), id))
                << module.name << " bitmap " << id;
    }
}

}  // namespace
