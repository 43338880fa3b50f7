// Watching files by their size and time: every way a file is changed is seen, once, and a file
// left alone is not.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_watch.h"
#include "panel_fixture.h"

using namespace panel::files;

namespace {

using panel_fixture::TempTree;

// One change made to a fresh tree between two calls of changed(); seen says whether the first call
// after it must report exactly one path or none.
struct WatchCase {
    const char* name;
    std::function<void(const TempTree&)> change;
    bool seen;
};

TEST(FileWatch, SeesEveryKindOfChangeOnceAndNothingElse) {
    // "gauge00=A" and "gauge00=B" are both 9 bytes, so that rewrite can show only in the file's
    // time, not its size.
    const WatchCase cases[] = {
        {"left alone", [](const TempTree& t) { t.write("other.txt", "x"); }, false},
        {"rewritten in place, same size", [](const TempTree& t) { t.write("Panel/panel.cfg", "gauge00=B"); }, true},
        {"grown", [](const TempTree& t) { t.write("Panel/panel.cfg", "gauge00=A, 1"); }, true},
        {"replaced by a rename",
         [](const TempTree& t) {
             // The new file is made in Panel, a folder not itself watched, so the rename counts
             // once, for panel.cfg alone.
             const std::string fresh = t.write("Panel/fresh.tmp", "gauge00=C");
             MoveFileExA(fresh.c_str(), t.path("Panel/panel.cfg").c_str(), MOVEFILE_REPLACE_EXISTING);
         },
         true},
        {"removed", [](const TempTree& t) { std::filesystem::remove(t.path("Panel/panel.cfg")); }, true},
        {"a file made in a watched folder", [](const TempTree& t) { t.write("Gauges/Ostlin.gau", "MZ"); }, true},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const std::string cfg = tree.write("Panel/panel.cfg", "gauge00=A");
        // Gauges/x is never created; it only serves to name its parent, the folder watched.
        const std::string gauges = tree.path("Gauges/x");
        std::filesystem::create_directories(std::filesystem::path(gauges).parent_path());
        FileWatch watch;
        // Missing.gau stays absent in every case, so a path that never existed must not add to the
        // count.
        watch.watch({cfg, std::filesystem::path(gauges).parent_path().string(), tree.path("Gauges/Missing.gau")});
        EXPECT_EQ(watch.changed().size(), 0u);
        c.change(tree);
        const std::vector<std::string> seen = watch.changed();
        EXPECT_EQ(seen.size(), c.seen ? 1u : 0u);
        // The call before took the new state as known, so the same change is not reported again.
        EXPECT_EQ(watch.changed().size(), 0u) << "seen twice";
    }
}

TEST(FileWatch, AMissingFileThatAppearsIsAChange) {
    TempTree tree;
    const std::string module = tree.path("Gauges/Verrack.gau");
    FileWatch watch;
    // Watching starts while the module is absent, making absence the state that changed() compares
    // against.
    watch.watch({module});
    EXPECT_FALSE(StampOf(module).exists);
    tree.write("Gauges/Verrack.gau", "MZ");
    EXPECT_TRUE(StampOf(module).exists);
    EXPECT_EQ(StampOf(module).size, 2u);
    EXPECT_EQ(watch.changed(), std::vector<std::string>{module});
}

}  // namespace
