// gauge_line_edits.cpp - gauge lines' moves saved into the file (gauge_line_rewrite.cpp makes
// the new bytes).
#include "panelcfg/gauge_line_edits.h"

#include "files/file_reading.h"
#include "files/output_file.h"

std::string SaveGaugeMoves(const std::string& path, const std::vector<GaugeMove>& moves, bool keepBackup) {
    const std::string before = ReadWholeFile(path);
    const std::string after = ApplyGaugeMoves(before, moves);
    CheckWritable(path);  // a read-only panel.cfg is refused, not renamed over
    if (keepBackup)
        WriteFilesAtomically({{path + ".bak", before}, {path, after}});
    else
        WriteFileAtomically(path, after);
    return after;
}
