// Damaged copies of every module through the real panelsim.exe: `show`, `trace` and `info`. Every
// run ends in a frame (or listing) or in exit 1 with a message naming the file; none faults in
// panelsim's own code, crashes, hangs or leaves its output file behind a failure.
//
// DAMAGE_COPIES (default 200) sets how many copies; DAMAGE_ROTATE=1 sends each copy through one
// command in turn instead of all three (`make fuzz`). A summary of outcomes goes to stdout.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gauge_modules.h"
#include "module_mutator.h"
#include "panelsim_run.h"

namespace {

// Worker threads take copy numbers from a shared counter, and the number alone fixes the module,
// the kind of damage and the seed, so a copy comes out the same on whichever thread makes it. A
// worker writes the copy to its own directory, runs the commands on it through RunPanelsim, and
// has Outcome turn each result into a label and a verdict. Results gather in one Tally under its
// lock; the test thread reads it after joining the workers, prints the summary and reports each
// fault as a failure.
unsigned EnvNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    // Unset or empty text gives the fallback; text with no leading number parses as 0, so
    // DAMAGE_ROTATE=yes leaves rotation off.
    return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// What became of one run: a sound outcome, or a fault of the host.
std::string Outcome(const PanelsimRun& run, const std::string& module, const std::string& command, bool outputLeft,
                    bool& sound) {
    // The order of these checks decides the label. A hung run comes first because RunPanelsim
    // kills it with code 99, which would otherwise read as EXIT 99.
    sound = false;
    if (run.hung) return "HANG";
    if (run.err.find("panelsim's own code") != std::string::npos || run.err.find("panelsim itself") != std::string::npos)
        return "HOST FAULT";
    if (run.exitCode == 0) {
        // Exit 0 alone does not pass: show must leave its picture file, while trace and info must
        // have written to standard output.
        const bool produced = command == "show" ? outputLeft : !run.out.empty();
        sound = produced;
        return produced ? (command == "info" ? "listing" : "frame") : "NO OUTPUT ON SUCCESS";
    }
    // A process that could not be started also arrives here, with exit code 4294967295.
    if (run.exitCode != 1) return "EXIT " + std::to_string(run.exitCode);
    if (outputLeft) return "OUTPUT LEFT BEHIND A FAILURE";
    if (run.err.find(module) == std::string::npos) return "ERROR NOT NAMING THE FILE";
    // From here the run is sound and the text only picks its label, the first match winning.
    sound = true;
    if (run.err.find(": could not load: ") != std::string::npos) return "refused before loading";
    if (run.err.find("in the code of ") != std::string::npos) return "fault in the module's code";
    if (run.err.find("did not return within") != std::string::npos) return "hang stopped";
    if (run.err.find("before it could report why") != std::string::npos) return "worker ended without a report";
    if (run.err.find("does not provide") != std::string::npos) return "unprovided service entry";
    return "other named error";
}

struct Tally {
    std::mutex lock;
    std::map<std::string, std::map<std::string, unsigned>> byDamage;  // damage -> outcome -> runs
    std::vector<std::string> faults;
    unsigned runs = 0;
};

TEST(DamagedModules, EndInAFrameOrANamedErrorThroughEveryCommand) {
    const unsigned copies = EnvNumber("DAMAGE_COPIES", 200);
    const bool rotate = EnvNumber("DAMAGE_ROTATE", 0) != 0;
    std::vector<std::string> originals, names;
    for (const GaugeModuleFile& module : GaugeModules) {
        originals.push_back(ReadWholeFile(module.path));
        names.push_back(std::string(module.name) + ".gau");
        // An unreadable file comes back empty, and Mutate takes remainders by the module's size,
        // so the test stops here.
        ASSERT_FALSE(originals.back().empty()) << module.name;
    }
    const unsigned modules = static_cast<unsigned>(originals.size());
    // The child processes inherit this variable, so it is set before any of them starts. Its 3
    // seconds stay well below the 60 after which RunPanelsim kills a process and reports a hang.
    SetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", "3000");

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string root = std::string(temp) + "damage_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root.c_str(), nullptr);

    Tally tally;
    std::atomic<unsigned> next{0};
    std::atomic<unsigned> workers{0};
    auto work = [&] {
        const std::string stem = root + "\\run" + std::to_string(workers++);  // this thread's output and errors
        for (unsigned i; (i = next++) < copies;) {
            const unsigned which = i % modules;
            // Every module gets one kind of damage before the next kind begins: with 3 modules,
            // copy 7 is module 1 with kind 2, a header word.
            const Damage kind = static_cast<Damage>((i / modules) % DamageKinds);
            // The multiplier is odd, so different copy numbers give different 32-bit seeds.
            const Mutant mutant = Mutate(originals[which], kind, 0x9E3779B9u * (i + 1));
            const std::string dir = root + "\\" + std::to_string(i);
            CreateDirectoryA(dir.c_str(), nullptr);
            const std::string module = dir + "\\" + names[which];
            // The temporary stream closes at the end of this statement, so the file is written out
            // before panelsim opens it.
            std::ofstream(module, std::ios::binary) << mutant.bytes;
            const std::string png = dir + "\\out.png";
            std::vector<std::string> commands = {"show", "trace", "info"};
            if (rotate) commands = {commands[i % 3]};
            bool keep = false;  // a copy that found a fault stays for its report
            for (const std::string& command : commands) {
                std::string args = command + " \"" + module + "\"";
                if (command == "show") args += " --set 152=45000 --set 349=24000 --set 331=1 -o \"" + png + "\"";
                if (command == "trace") args += " --set 152=45000 --updates 2";
                const PanelsimRun run = RunPanelsim(args, stem);
                const bool outputLeft = command == "show" && Exists(png);
                bool sound = false;
                const std::string outcome = Outcome(run, module, command, outputLeft, sound);
                // Deleted only after outputLeft was taken; RemoveDirectoryA below needs the
                // directory empty.
                DeleteFileA(png.c_str());
                std::lock_guard<std::mutex> hold(tally.lock);
                ++tally.runs;
                ++tally.byDamage[DamageName(kind)][outcome];
                keep = keep || !sound;
                if (!sound)
                    tally.faults.push_back(outcome + ": " + command + " of copy " + std::to_string(i) + " (" + names[which] +
                                           ", " + mutant.what + ", kept at " + module + "): " + run.err);
            }
            if (!keep) {
                DeleteFileA(module.c_str());
                RemoveDirectoryA(dir.c_str());
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < EnvNumber("DAMAGE_THREADS", 4); ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    std::map<std::string, unsigned> totals;
    std::printf("%u damaged copies, %u runs of panelsim (%s)\n", copies, tally.runs,
                rotate ? "each copy through one of show, trace, info in turn" : "each copy through show, trace and info");
    for (const auto& [damage, outcomes] : tally.byDamage) {
        std::printf("  %s:\n", damage.c_str());
        for (const auto& [outcome, count] : outcomes) {
            std::printf("    %-34s %6u\n", outcome.c_str(), count);
            totals[outcome] += count;
        }
    }
    std::printf("  all:\n");
    for (const auto& [outcome, count] : totals) std::printf("    %-34s %6u\n", outcome.c_str(), count);
    RemoveDirectoryA(root.c_str());  // left, with the copies that failed, when any did
    for (const std::string& fault : tally.faults) ADD_FAILURE() << fault;
    // 200 copies make 600 runs, or 200 when rotating. With DAMAGE_THREADS=0 no worker starts and
    // this check fails.
    EXPECT_EQ(tally.runs, copies * (rotate ? 1u : 3u));
}

}  // namespace
