// panelsim view MODULE.gau while the module is rebuilt: the new build drawn by a new worker, a
// broken one refused with its reason while the viewer serves on, and the file never held open.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "code_running.h"
#include "files/panel_error.h"
#include "panel_fixture.h"
#include "panelsim/panelsim.h"
#include "png_pixels.h"
#include "view/module_copy.h"
#include "view_process.h"

using namespace panel::files;
using namespace panel::view;
using namespace panel::panelsim;

namespace {

using panel_fixture::TempTree;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What `panelsim show MODULE --set 152=45000 -o FILE` writes.
std::string Show(const TempTree& tree, const std::string& module) {
    const std::string out = tree.path("show.png");
    std::ostringstream ignored, err;
    EXPECT_EQ(RunPanelsim({"show", module, "--set", "152=45000", "-o", out}, ignored, err), 0) << err.str();
    const std::string png = Read(out);
    std::filesystem::remove(out);
    return png;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ModuleRebuilt, IsLoadedAgainAndABrokenBuildIsRefusedUntilMended) {
    TempTree tree;
    const std::string module = tree.copy(VERRACK_PATH, "Gauge.gau");
    ViewProcess view("\"" + module + "\" --set 152=45000");
    ASSERT_NE(view.port(), 0u) << view.firstLine() << view.stderrText();
    const unsigned port = view.port();
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png").body, Show(tree, module)));

    // Rewritten in place, as a linker does, while the viewer runs it.
    std::filesystem::copy_file(OSTLIN_PATH, module, std::filesystem::copy_options::overwrite_existing);
    const HttpAnswer rebuilt = Get(port, "/frame.png?331=1&349=24000");
    ASSERT_EQ(rebuilt.status, 200) << rebuilt.body;
    EXPECT_TRUE(Holds(Get(port, "/state.json").body, R"("revision":1,"reloadError":null)"));
    std::ostringstream ignored, err;
    const std::string out = tree.path("show.png");
    RunPanelsim({"show", module, "--set", "331=1", "--set", "349=24000", "-o", out}, ignored, err);
    EXPECT_TRUE(SamePicture(rebuilt.body, Read(out))) << "the rebuilt module's frame differs from show's";

    // Broken: refused with the reader's reason, the viewer serving on.
    std::ofstream(module, std::ios::binary | std::ios::trunc) << "MZ";
    const HttpAnswer broken = Get(port, "/frame.png");
    EXPECT_EQ(broken.status, 500);
    EXPECT_TRUE(Holds(broken.body, "Gauge.gau")) << broken.body;
    const std::string state = Get(port, "/state.json").body;
    EXPECT_TRUE(Holds(state, R"("revision":2,"reloadError":")")) << state;
    EXPECT_EQ(Get(port, "/").status, 200);

    // Mended: drawn again.
    std::filesystem::copy_file(VERRACK_PATH, module, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(SamePicture(Get(port, "/frame.png?152=45000").body, Show(tree, module)));
    EXPECT_EQ(view.wait(0), STILL_ACTIVE);
}

// A rebuild whose update hangs: while a frame is held inside it, the state answers with what the
// latest frame left, the frame still waiting on the module.
TEST(ModuleRebuilt, IntoOneThatHangsLeavesTheStateAnswering) {
    TempTree tree;
    const std::string module = tree.copy(VERRACK_PATH, "Gauge.gau");
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", "600000");  // held until its worker is ended
    ViewProcess view("\"" + module + "\"");
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", nullptr);
    ASSERT_NE(view.port(), 0u) << view.firstLine() << view.stderrText();
    const unsigned port = view.port();
    std::filesystem::copy_file(HANGING_GAUGE_PATH, module, std::filesystem::copy_options::overwrite_existing);
    std::atomic<bool> returned{false};
    HttpAnswer held;
    std::thread request([&] {
        held = Get(port, "/frame.png");
        returned = true;
    });
    DWORD hung = 0;
    // Polled until seen; the cap only keeps a viewer that never gets there from holding the test.
    for (int look = 0; look < 3000 && !returned && !(hung = ChildRunningIn(view.id(), "Gauge.gau")); ++look) Sleep(20);
    EXPECT_NE(hung, 0u) << "the frame was not seen in the hung module: " << held.status << " " << held.body;
    const HttpAnswer state = Get(port, "/state.json");
    EXPECT_EQ(state.status, 200) << state.body;
    EXPECT_TRUE(Holds(state.body, R"("revision":1,"reloadError":null)")) << state.body;
    EXPECT_FALSE(returned) << "the frame returned before the state answered";
    EndProcess(hung);
    request.join();
    EXPECT_EQ(held.status, 500) << held.body;  // its worker ended under it
    EXPECT_EQ(view.wait(0), STILL_ACTIVE);
}

// Process numbers come round again (Wine hands them out anew), so a viewer killed earlier may have
// left copies under the number this process now has: they are not run into.
TEST(ModuleCopy, IsMadeBesideCopiesLeftUnderItsOwnProcessNumber) {
    TempTree tree;
    char temporary[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temporary, temporary), 0u);
    const std::string left = std::string(temporary) + "panelsim-view-" + std::to_string(GetCurrentProcessId());
    std::vector<std::string> folders;
    for (int count = 0; count < 4; ++count) {
        folders.push_back(left + "-" + std::to_string(count));
        std::filesystem::create_directories(folders.back());
        std::ofstream(folders.back() + "\\Gauge.gau") << "left by an ended viewer";
    }
    const std::string module = tree.copy(VERRACK_PATH, "Gauge.gau");
    try {
        ModuleCopy copy(module);
        EXPECT_EQ(Read(copy.path()), Read(module));
    } catch (const PanelError& error) {
        ADD_FAILURE() << error.what();
    }
    for (const std::string& folder : folders) std::filesystem::remove_all(folder);
}

}  // namespace
