// gauge_line_edits.cpp - gauge lines' moves saved into the file (gauge_line_rewrite.cpp makes
// the new bytes).
#include "panelcfg/gauge_line_edits.h"

#include <algorithm>
#include <filesystem>

#include "files/file_reading.h"
#include "files/output_file.h"

namespace panel::panelcfg {

using files::Replacement;

namespace {

// How many numbered backups are kept beside the first one; the oldest numbered one goes.
constexpr int KeptNumberedBackups = 4;

// Where a save's backup goes: PATH.bak for the first ever, then PATH.bak.2, .3, ...: a backup
// never replaces an older one. Of the numbered ones, the latest few are kept.
std::string NextBackupName(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string first = path + ".bak";
    std::error_code error;
    if (!fs::exists(first, error)) return first;
    std::vector<int> numbers;
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    const std::string prefix = fs::path(first).filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() < 6 && digits.find_first_not_of("0123456789") == std::string::npos) numbers.push_back(std::stoi(digits));
    }
    std::sort(numbers.begin(), numbers.end());
    const int next = numbers.empty() ? 2 : numbers.back() + 1;
    for (size_t i = 0; i + KeptNumberedBackups <= numbers.size(); ++i)
        fs::remove(first + "." + std::to_string(numbers[i]), error);
    return first + "." + std::to_string(next);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// Whether `version` begins with the first line of `known`: a whole file, not lines added alone.
bool BeginsAlike(const std::string& version, const std::string& known) {
    const size_t end = known.find('\n');
    const std::string first = known.substr(0, end == std::string::npos ? known.size() : end + 1);
    return first.find_first_not_of(" \t\r\n") != std::string::npos && StartsWith(version, first);
}

// `base` (what the moves are applied to, derived from `known`) with what another program wrote
// in `version`, also derived from `known`: an addition at its end is added to the end of base; a
// file made anew while none stood there with lines alone is added whole; any other rewrite
// (a whole file made anew from an older read among them) is taken as it is.
std::string TakeIn(const std::string& known, const std::string& base, const Replacement::Version& version) {
    if (version.bytes == known) return base;
    if (StartsWith(version.bytes, known)) return base + version.bytes.substr(known.size());
    if (version.madeAnew && !BeginsAlike(version.bytes, known)) return base + version.bytes;
    return version.bytes;
}

}  // namespace

SavedMoves SaveGaugeMoves(const std::string& path, const std::vector<GaugeMove>& moves, bool keepBackup) {
    files::CheckWritable(path);  // a read-only panel.cfg is refused, not renamed over
    // `expected` is the file as last seen at the path, `base` the file the moves go into: the
    // same, unless an edit made elsewhere came in during the save and is being taken in.
    std::optional<std::string> expected;
    std::string base;
    std::optional<EditConflict> refused;  // found once our file stood: the file is put right first
    SavedMoves saved;
    bool backupDue = keepBackup;
    for (int round = 1; round <= MaxSaveAttempts; ++round) {
        const std::string keepAs = backupDue ? NextBackupName(path) : "";
        std::string merged;  // base with what came in while the file stood aside
        const auto contentFor = [&](const std::string& now, const std::vector<Replacement::Version>& came) {
            ++saved.attempts;
            bool oursStand = !came.empty();  // the file is aside: it goes back with what came in
            if (came.empty()) {
                base = expected ? TakeIn(*expected, base, {now, false}) : now;
                oursStand = expected && now != base;  // the file lacks what came late
                expected = now;
            }
            merged = base;
            for (const Replacement::Version& version : came) merged = TakeIn(now, merged, version);
            if (!refused) {
                try {
                    return saved.bytes = ApplyGaugeMoves(merged, moves);
                } catch (const EditConflict& conflict) {
                    if (!oursStand) throw;  // nothing written: the file is as it was
                    // An edit that came late changed a moved line: the file as the other
                    // program wrote it goes back in place, without the moves.
                    refused = conflict;
                }
            }
            return saved.bytes = merged;
        };
        const Replacement done = files::ReplaceHeldFile(path, contentFor, keepAs);
        if (done.kept) saved.backup = keepAs, backupDue = false;
        if (done.missed.empty()) {
            if (refused) throw *refused;
            return saved;
        }
        base = merged;
        for (const Replacement::Version& version : done.missed) base = TakeIn(done.read, base, version);
        expected = saved.bytes;  // ours stands, without what came late
    }
    throw EditConflict(path + ": the file kept changing during the save (" + std::to_string(MaxSaveAttempts) +
                       " tries); the last write made elsewhere, through a file it held open, may be missing from it");
}

}  // namespace panel::panelcfg
