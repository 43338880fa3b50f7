// What `panelsim panel` reads besides panel.cfg: window bitmaps, gauge files found in the
// simulator's order, and a module's gauges read from its bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/panel_error.h"
#include "panel_fixture.h"
#include "panelcfg/gauge_finder.h"
#include "panelcfg/module_records.h"
#include "panelcfg/window_bitmap.h"

using namespace panel::files;
using namespace panel::pictures;
using namespace panel::panelcfg;

namespace {

using panel_fixture::SolidBmp;
using panel_fixture::TempTree;

TEST(WindowBitmap, EightAndTwentyFourBitBmpsAreRead) {
    for (unsigned bits : {8u, 24u}) {
        SCOPED_TRACE(bits);
        unsigned depth = 0;
        // A 24-bit row of 5 pixels takes 15 bytes and is padded to 16, so a decoder that left out
        // the padding would read the later rows shifted.
        const RgbImage image = DecodeWindowBitmap("p.bmp", SolidBmp(5, 3, {10, 20, 30}, bits), &depth);
        EXPECT_EQ(depth, bits);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(image.get(0, 0), (Rgb{10, 20, 30}));
        EXPECT_EQ(image.get(4, 2), (Rgb{10, 20, 30}));
    }
}

TEST(WindowBitmap, AnythingElseIsRefusedNamingTheFileAndTheProblem) {
    std::string fourBit = SolidBmp(4, 4, {1, 2, 3});
    // Byte 28 is the low byte of the bits-per-pixel field; everything else stays as SolidBmp wrote
    // it.
    fourBit[28] = 4;
    std::string cut = SolidBmp(40, 40, {1, 2, 3});
    // The headers end at byte 54, so 6 bytes are left of the 4800 that 40 rows of 120 take.
    cut.resize(60);
    std::string runLength = SolidBmp(4, 4, {1, 2, 3}, 8);
    // Byte 30 starts the compression field, where 1 means 8-bit run-length encoding; hence the
    // 8-bit file.
    runLength[30] = 1;
    std::string zeroed = SolidBmp(4, 4, {1, 2, 3});  // headers whose words were lost: no 0-bit BMP
    // The 14-byte file header keeps its signature, so the refusal has to come from the info
    // header, whose own size now reads 0.
    std::fill(zeroed.begin() + 14, zeroed.end(), '\0');
    std::string noRows = SolidBmp(4, 4, {1, 2, 3}, 8);
    noRows.replace(22, 4, std::string(4, '\0'));
    std::string bitFields = SolidBmp(4, 4, {1, 2, 3});
    bitFields[30] = 3;
    // Three rows stop at different depths: 14 bytes is the file header alone, 40 ends inside the
    // info header, and 300 ends inside the palette, which runs from byte 54 up to 1078. The
    // 14-byte row passes its length because a plain literal would end at its first zero.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "p.bmp: not a BMP file"},
        {"\x89PNG\r\n\x1a\n and so on, well past thirty bytes", "p.bmp: not a BMP file"},
        {fourBit, "p.bmp: a 4-bit BMP; a panel bitmap has 8 or 24 bits per pixel"},
        {cut, "p.bmp: cut short (its pixel rows run past the end of the file)"},
        {std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14), "p.bmp: cut short (14 bytes, fewer than its headers take)"},
        {SolidBmp(4, 4, {1, 2, 3}).substr(0, 40), "p.bmp: cut short (40 bytes, fewer than its headers take)"},
        {SolidBmp(4, 4, {1, 2, 3}, 8).substr(0, 300), "p.bmp: cut short (its palette runs past the end of the file)"},
        {zeroed, "p.bmp: not a BMP file (an info header of 0 bytes)"},
        {runLength, "p.bmp: a run-length compressed BMP; panelsim reads uncompressed ones"},
        {noRows, "p.bmp: a BMP of 4 x 0 pixels; a panel bitmap has at least one"},
        {bitFields, "p.bmp: a BMP of compression 3; panelsim reads uncompressed ones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            DecodeWindowBitmap("p.bmp", c.bytes);
            ADD_FAILURE() << "read";
        } catch (const PanelError& error) {
            // rfind from position 0 can match only at the start, so the error must begin with the
            // file name, while more words may follow.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
    // The temporary tree lives until the whole expression is done, so its folder exists during the
    // read and only the file is missing.
    EXPECT_THROW(ReadWindowBitmap(TempTree().path("none.bmp")), PanelError);
}

TEST(ModuleGauges, NameAndSizeComeFromTheRecords) {
    const auto verrack = ReadModuleGauges(VERRACK_PATH);
    ASSERT_EQ(verrack.size(), 1u);
    EXPECT_EQ(verrack[0].name, "Brisvel Manifold Pressure Gauge");
    EXPECT_EQ(verrack[0].width, 311);
    EXPECT_EQ(verrack[0].height, 311);
    // Picture size and default size are separate values, and they differ in both modules, so
    // mixing them up fails here.
    EXPECT_EQ(verrack[0].defaultSize, 181);
    const auto ostlin = ReadModuleGauges(OSTLIN_PATH);
    ASSERT_EQ(ostlin.size(), 1u);
    EXPECT_EQ(ostlin[0].name, "Ostlin");
    EXPECT_EQ(ostlin[0].width, 42);
    EXPECT_EQ(ostlin[0].height, 84);
    EXPECT_EQ(ostlin[0].defaultSize, 57);
}

TEST(ModuleGauges, AFileThatIsNoGaugeModuleIsAnError) {
    const TempTree tree;
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {tree.write("text.gau", "not a module at all"), "not a gauge module"},
        {NO_GAUGES_PATH, "lists no gauge record"},
        {tree.path("missing.gau"), ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadModuleGauges(c.path);
            ADD_FAILURE() << "read";
        } catch (const PanelError& error) {
            // The message may stand anywhere, but the next check wants the path at the very start.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).rfind(c.path, 0), 0u) << error.what();
        }
    }
}

TEST(GaugeFinder, LooksInTheGivenFoldersThenTheSimulatorsThenBesidePanelCfg) {
    const TempTree tree;
    const std::string cfg = tree.write("Aircraft/Twin/Panel/panel.cfg", "");
    // The contents are no gauge modules: finding goes by file name alone.
    tree.write("Gauges/Verrack.gau", "simulator's");
    tree.write("Gauges/ostlin.GAU", "simulator's");
    tree.write("Mine/VERRACK.gau", "mine");
    tree.write("Aircraft/Twin/Panel/Beside.gau", "beside");
    tree.write("Aircraft/Twin/Panel/Ostlin.gau", "beside");
    GaugeFinder finder(cfg, {tree.path("Mine/")});
    // The panel's own folder is not counted here, though a failed search below lists it as the
    // third place looked in.
    ASSERT_EQ(finder.folders().size(), 2u);

    const FoundGauge mine = finder.find("Verrack");
    EXPECT_NE(mine.path.find("Mine"), std::string::npos) << mine.path;
    EXPECT_NE(mine.path.find("VERRACK.gau"), std::string::npos) << mine.path;
    // Ostlin is also beside panel.cfg; the Gauges folder wins, and the path keeps the disk's
    // spelling.
    const FoundGauge simulators = finder.find("OSTLIN");
    EXPECT_NE(simulators.path.find("ostlin.GAU"), std::string::npos) << simulators.path;
    EXPECT_FALSE(simulators.inPanelFolder);
    const FoundGauge beside = finder.find("Beside");
    EXPECT_NE(beside.path.find("Beside.gau"), std::string::npos);
    EXPECT_TRUE(beside.inPanelFolder);

    const FoundGauge missing = finder.find("Verack");
    EXPECT_TRUE(missing.path.empty());
    EXPECT_EQ(missing.looked.size(), 3u);
    // The suggestion is spelled as in the first folder that holds it, Mine, not as in Gauges.
    EXPECT_EQ(missing.nearest.value_or(""), "VERRACK.gau");
    // With its extension written out the name is not found, yet the file meant is still suggested.
    EXPECT_EQ(finder.find("Ostlin.gau").nearest.value_or(""), "ostlin.GAU");
    EXPECT_FALSE(finder.find("Fuel").nearest);
}

}  // namespace
