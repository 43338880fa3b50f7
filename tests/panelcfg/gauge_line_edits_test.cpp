// Saving moved gauges into panel.cfg: only the moved lines' numbers change, a file edited
// elsewhere since the page read it keeps that edit, a line changed on both sides is refused, and
// the file on disk is replaced whole or not at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>

#include "files/file_reading.h"
#include "panel_fixture.h"
#include "panelcfg/gauge_line_edits.h"

using namespace panel::files;
using namespace panel::panelcfg;

namespace {

using panel_fixture::TempTree;

struct RewriteCase {
    const char* line;
    const char* w;         // "" for a move alone
    const char* h;
    const char* expected;  // "" when the line has nothing to rewrite
};

const RewriteCase RewriteCases[] = {
    {"gauge00=Verrack, 30, 66", "", "", "gauge00=Verrack, 7, -8"},
    {"gauge00=Verrack,30,66", "", "", "gauge00=Verrack,7,-8"},
    {"  GAUGE00 =  Verrack ,  30 ,\t66  // left engine", "", "", "  GAUGE00 =  Verrack ,  7 ,\t-8  // left engine"},
    {"gauge00=Verrack, +030, 66 ; left", "", "", "gauge00=Verrack, 7, -8 ; left"},
    {"gauge00=Verrack!Brisvel Manifold, 30, 66", "", "", "gauge00=Verrack!Brisvel Manifold, 7, -8"},
    {"gauge00=Verrack, 30, 66, 200", "", "", "gauge00=Verrack, 7, -8, 200"},
    // Resized: W and H replaced, or added in the style of the line.
    {"gauge00=Verrack, 30, 66, 200, 180", "90", "91", "gauge00=Verrack, 7, -8, 90, 91"},
    {"gauge00=Verrack, 30, 66, 200", "90", "91", "gauge00=Verrack, 7, -8, 90, 91"},
    {"gauge00=Verrack, 30, 66", "90", "91", "gauge00=Verrack, 7, -8, 90, 91"},
    {"gauge00=Verrack,30,66", "90", "91", "gauge00=Verrack,7,-8,90,91"},
    {"gauge00=Verrack , 30 , 66 // engine", "90", "91", "gauge00=Verrack , 7 , -8 , 90 , 91 // engine"},
    // Nothing to rewrite.
    {"gauge00 Verrack, 30, 66", "", "", ""},
    {"gauge00=Verrack, 30", "", "", ""},
    {"gauge00=Verrack, 1, 2, 3, 4, 5", "", "", ""},
    {"// gauge00=Verrack, 30, 66", "", "", ""},
};

TEST(GaugeLineRewrite, OnlyTheNumbersChange) {
    for (const RewriteCase& c : RewriteCases) {
        SCOPED_TRACE(c.line);
        const bool resized = *c.w != '\0';
        const auto result = RewriteGaugeLine(c.line, "7", "-8", resized ? std::optional<std::string>(c.w) : std::nullopt,
                                             resized ? std::optional<std::string>(c.h) : std::nullopt);
        if (*c.expected == '\0')
            EXPECT_FALSE(result) << *result;
        else
            EXPECT_EQ(result.value_or("(none)"), c.expected);
    }
}

GaugeMove Move(const char* key, double x, double y, std::optional<double> w = {}, std::optional<double> h = {},
               std::optional<std::string> read = {}, int window = 0) {
    GaugeMove move;
    move.window = window;
    move.key = key;
    move.readText = std::move(read);
    move.x = x, move.y = y, move.width = w, move.height = h;
    return move;
}

// Two windows, CR LF line ends, a comment, a repeated key, blank lines and no line end at the end.
const std::string File =
    "// Brisvel Twin\r\n"
    "[Window00]\r\n"
    "file=panel.bmp\r\n"
    "gauge00=Verrack, 30, 66\r\n"
    "gauge01=Ostlin,620,90 // indexer\r\n"
    "gauge00=Verrack, 1, 1\r\n"
    "\r\n"
    "[Window01]\r\n"
    "gauge00=Ostlin, 5, 5, 40, 80";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct ApplyCase {
    const char* name;
    std::vector<GaugeMove> moves;
    std::string expected;
};

TEST(GaugeMoves, RewriteTheirLinesAndKeepEveryOtherByte) {
    const ApplyCase cases[] = {
        {"none", {}, File},
        {"rounded halves away from zero", {Move("gauge00", 12.5, -3.5)},
         Replaced(File, "gauge00=Verrack, 30, 66\r", "gauge00=Verrack, 13, -4\r")},
        {"key in any case, the first of a repeated key", {Move("GAUGE00", 31, 67)},
         Replaced(File, "gauge00=Verrack, 30, 66\r", "gauge00=Verrack, 31, 67\r")},
        {"resized, and in another window", {Move("gauge01", 600, 80, 21.4, 42.6), Move("gauge00", 6, 7, {}, {}, {}, 1)},
         Replaced(Replaced(File, "gauge01=Ostlin,620,90 //", "gauge01=Ostlin,600,80,21,43 //"),
                  "gauge00=Ostlin, 5, 5, 40, 80", "gauge00=Ostlin, 6, 7, 40, 80")},
        {"the later move of one line wins", {Move("gauge00", 1, 2), Move("gauge00", 3, 4)},
         Replaced(File, "gauge00=Verrack, 30, 66\r", "gauge00=Verrack, 3, 4\r")},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyGaugeMoves(File, c.moves), c.expected);
    }
}

TEST(GaugeMoves, NumbersNoPanelCfgHoldsAreRefused) {
    const std::vector<std::pair<GaugeMove, const char*>> cases = {
        {Move("gauge00", NAN, 1), "X is not a number"},
        {Move("gauge00", 1, 1e7), "Y 10000000 lies beyond"},
        {Move("gauge00", 1, 1, 0.4, 10), "W 0 is no size"},
        {Move("gauge00", 1, 1, 10, -3), "H -3 is no size"},
    };
    for (const auto& [move, reason] : cases) {
        SCOPED_TRACE(reason);
        try {
            ApplyGaugeMoves(File, {move});
            ADD_FAILURE() << "accepted";
        } catch (const EditConflict& conflict) {
            ADD_FAILURE() << "taken for a conflict: " << conflict.what();
        } catch (const PanelError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

// The page read `File`; the file was then edited elsewhere into `disk`.
TEST(GaugeMoves, AnEditMadeElsewhereSurvivesAndALineChangedOnBothSidesIsRefused) {
    const std::string read0 = "gauge00=Verrack, 30, 66", read1 = "gauge01=Ostlin,620,90 // indexer";
    // Lines added above: the moved line is found again by its key.
    const std::string shifted = Replaced(File, "[Window00]\r\n", "[Window00]\r\n; added elsewhere\r\n");
    EXPECT_EQ(ApplyGaugeMoves(shifted, {Move("gauge00", 1, 2, {}, {}, read0)}),
              Replaced(shifted, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 1, 2"));
    // Another line edited elsewhere: both edits kept.
    const std::string other = Replaced(File, read1, "gauge01=Ostlin,621,90 // moved in an editor");
    EXPECT_EQ(ApplyGaugeMoves(other, {Move("gauge00", 1, 2, {}, {}, read0)}),
              Replaced(other, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 1, 2"));
    // The same line edited elsewhere to just what the page wants: nothing to refuse.
    const std::string same = Replaced(File, read0, "gauge00=Verrack, 1, 2");
    EXPECT_EQ(ApplyGaugeMoves(same, {Move("gauge00", 1, 2, {}, {}, read0)}), same);

    const std::vector<std::pair<std::string, const char*>> refused = {
        {Replaced(File, read0, "gauge00=Verrack, 30, 70"), "line 4: gauge00 was changed in the file"},
        {Replaced(File, read0, "gauge00=Ostlin, 30, 66"), "line 4: gauge00 was changed in the file"},
        // Deleted: the repeated key below is now the line the simulator reads.
        {Replaced(File, read0 + "\r\n", ""), "line 5: gauge00 was changed in the file"},
        {Replaced(File, read0, "gauge00=Verrack, 30"), "[Window00] gauge00 is no longer a gauge line"},
    };
    for (const auto& [disk, reason] : refused) {
        SCOPED_TRACE(reason);
        try {
            ApplyGaugeMoves(disk, {Move("gauge00", 1, 2, {}, {}, read0), Move("gauge01", 9, 9, {}, {}, read1)});
            ADD_FAILURE() << "saved";
        } catch (const EditConflict& conflict) {
            const std::string what = conflict.what();
            EXPECT_NE(what.find(reason), std::string::npos) << what;
            EXPECT_EQ(what.find("gauge01"), std::string::npos) << "an unchanged line named: " << what;
        }
    }
}

// The test file as it stands, save for gauge00's numbers and lines added at its end.
bool StartsWithFile(const std::string& disk) {
    const std::string after = File.substr(File.find("gauge01="));
    return disk.rfind("// Brisvel Twin\r\n[Window00]\r\nfile=panel.bmp\r\ngauge00=Verrack, ", 0) == 0 &&
           disk.find(after) != std::string::npos;
}

class SavedPanel : public testing::Test {
protected:
    TempTree tree;
    std::string cfg = tree.write("Panel/panel.cfg", File);

    std::string Disk(const std::string& path) { return ReadWholeFile(path); }
    bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    size_t FilesInFolder() {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tree.path("Panel"))) ++count;
        return count;
    }
};

TEST_F(SavedPanel, TheFirstSaveKeepsThePreviousFileAsBak) {
    const SavedMoves first = SaveGaugeMoves(cfg, {Move("gauge00", 1, 2, {}, {}, "gauge00=Verrack, 30, 66")}, true);
    EXPECT_EQ(Disk(cfg), first.bytes);
    EXPECT_EQ(first.backup, cfg + ".bak");
    EXPECT_EQ(Disk(cfg + ".bak"), File);
    const SavedMoves second = SaveGaugeMoves(cfg, {Move("gauge00", 3, 4, {}, {}, "gauge00=Verrack, 1, 2")}, false);
    EXPECT_EQ(Disk(cfg), Replaced(File, "gauge00=Verrack, 30, 66", "gauge00=Verrack, 3, 4"));
    EXPECT_EQ(Disk(cfg + ".bak"), File);
    EXPECT_EQ(second.bytes, Disk(cfg));
    EXPECT_EQ(second.backup, "");
    EXPECT_EQ(FilesInFolder(), 2u) << "a temporary file left behind";
}

// Each later viewer's first save keeps a backup too, numbered on: the first backup ever stays,
// and of the numbered ones the latest four.
TEST_F(SavedPanel, ABackupNeverReplacesAnOlderOne) {
    std::vector<std::string> versions{File};
    for (int run = 0; run < 7; ++run) {
        const std::string read = run == 0 ? "gauge00=Verrack, 30, 66" : "gauge00=Verrack, " + std::to_string(run) + ", 2";
        const SavedMoves saved = SaveGaugeMoves(cfg, {Move("gauge00", run + 1, 2, {}, {}, read)}, true);
        EXPECT_EQ(saved.backup, run == 0 ? cfg + ".bak" : cfg + ".bak." + std::to_string(run + 1));
        versions.push_back(saved.bytes);
    }
    EXPECT_EQ(Disk(cfg + ".bak"), File) << "the first backup ever was replaced";
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const std::string name = cfg + ".bak." + std::to_string(n);
        EXPECT_EQ(Exists(name), n >= 4 && n <= 7);
        if (Exists(name)) EXPECT_EQ(Disk(name), versions[n - 1]);
    }
    EXPECT_EQ(FilesInFolder(), 6u);
}

// Saves each kind of writer races: PANELSIM_RACING_SAVES when set (1000 for the long run), else
// 200, enough to meet each interleaving on a busy machine in a few seconds.
int RacingSaves() {
    const char* wanted = std::getenv("PANELSIM_RACING_SAVES");
    const int saves = wanted ? std::atoi(wanted) : 0;
    return saves > 0 ? saves : 200;
}

// Another program writes the file while saves go on, as fast as it can: by appending a line
// (open, write, close), or as an editor that writes a new file and renames it over. Not one of
// its lines is lost, none is there twice, and each save's move stands until the next. The saves
// go in rounds from the test file, each checked on its own, so that the file stays small.
TEST_F(SavedPanel, AWriterRacingTheSavesLosesNothing) {
    enum class Writer { Appends, RenamesOver };
    constexpr int SavesPerRound = 100;
    const int saves = RacingSaves();
    for (const Writer writer : {Writer::Appends, Writer::RenamesOver}) {
        SCOPED_TRACE(writer == Writer::Appends ? "appends" : "renames over");
        std::filesystem::remove(cfg + ".bak");
        int written = 0, retried = 0, conflicts = 0;
        for (int first = 0; first < saves; first += SavesPerRound) {
            SCOPED_TRACE("saves from " + std::to_string(first));
            std::ofstream(cfg, std::ios::binary | std::ios::trunc) << File;
            std::atomic<bool> stop{false};
            std::atomic<int> lines{0};
            std::thread other([&] {
                const std::string temporary = cfg + ".editor";
                for (int n = 0; !stop; ++n) {
                    const std::string line = "\r\n; edit " + std::to_string(n);
                    if (writer == Writer::Appends) {
                        HANDLE file = CreateFileA(cfg.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                        if (file == INVALID_HANDLE_VALUE) {  // the save has it: again in a moment
                            Sleep(1);
                            --n;
                            continue;
                        }
                        DWORD done = 0;
                        const bool ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
                        CloseHandle(file);
                        ASSERT_TRUE(ok && done == line.size()) << GetLastError();
                    } else {
                        // Read, add a line, write beside, rename over; again when the rename is refused.
                        for (int tries = 0;; ++tries) {
                            ASSERT_LT(tries, 100000) << "the file never came back: " << GetLastError();
                            std::string bytes;
                            try {
                                bytes = ReadWholeFile(cfg);
                            } catch (const PanelError&) {
                                Sleep(tries % 2);  // taken aside for an instant
                                continue;
                            }
                            std::ofstream(temporary, std::ios::binary | std::ios::trunc) << bytes << line;
                            if (MoveFileExA(temporary.c_str(), cfg.c_str(), MOVEFILE_REPLACE_EXISTING)) break;
                            Sleep(tries % 2);
                        }
                    }
                    lines = n + 1;
                    Sleep(1 + n % 4);  // every few ms
                }
            });
            struct Joiner {
                std::atomic<bool>& stop;
                std::thread& thread;
                ~Joiner() {
                    stop = true;
                    if (thread.joinable()) thread.join();
                }
            } joiner{stop, other};
            std::string line = "gauge00=Verrack, 30, 66";
            for (int save = first; save < std::min(saves, first + SavesPerRound); ++save) {
                try {
                    const SavedMoves saved = SaveGaugeMoves(cfg, {Move("gauge00", save, 2, {}, {}, line)}, save == 0);
                    retried += saved.attempts > 1;
                    line = "gauge00=Verrack, " + std::to_string(save) + ", 2";
                    EXPECT_NE(saved.bytes.find(line), std::string::npos);
                } catch (const EditConflict& conflict) {
                    // Only the editor that renames over can undo a save, having read the file before it.
                    EXPECT_EQ(writer, Writer::RenamesOver) << conflict.what();
                    ++conflicts;
                    line = LineText(ReadWholeFile(cfg), 4);
                }
            }
            stop = true;
            other.join();
            const std::string disk = Disk(cfg) + "\r";
            int lost = 0, twice = 0;
            for (int n = 0; n < lines; ++n) {
                const std::string mark = "; edit " + std::to_string(n) + "\r";
                const size_t at = disk.find(mark);
                lost += at == std::string::npos;
                twice += at != std::string::npos && disk.find(mark, at + 1) != std::string::npos;
            }
            EXPECT_EQ(lost, 0) << "of " << lines << " lines written";
            EXPECT_EQ(twice, 0);
            EXPECT_TRUE(StartsWithFile(disk)) << disk.substr(0, 200);
            written += lines;
        }
        std::printf("[ report ] %d saves, %d lines written meanwhile, %d saves taken in an edit at the last instant, "
                    "%d refused\n",
                    saves, written, retried, conflicts);
    }
}

TEST_F(SavedPanel, AFileThatCannotTakeTheSaveIsLeftAsItWas) {
    // A conflict writes nothing, not even the backup.
    EXPECT_THROW(SaveGaugeMoves(cfg, {Move("gauge00", 1, 2, {}, {}, "gauge00=Verrack, 9, 9")}, true), EditConflict);
    EXPECT_EQ(Disk(cfg), File);
    EXPECT_FALSE(Exists(cfg + ".bak"));
    // A read-only file is refused in the usual words.
    ASSERT_TRUE(SetFileAttributesA(cfg.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        SaveGaugeMoves(cfg, {Move("gauge00", 1, 2)}, true);
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const PanelError& error) {
        EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
    }
    SetFileAttributesA(cfg.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Disk(cfg), File);
    EXPECT_EQ(FilesInFolder(), 1u);
    // A file that is gone is named.
    std::filesystem::remove(cfg);
    EXPECT_THROW(SaveGaugeMoves(cfg, {Move("gauge00", 1, 2)}, true), PanelError);
    EXPECT_FALSE(Exists(cfg));
}

}  // namespace
