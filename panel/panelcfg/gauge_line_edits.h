// gauge_line_edits.h - gauge lines of a panel.cfg moved and resized, every other byte kept.
//
// The live panel saves a gauge it moved by rewriting only the numbers of that gauge's line: the
// key, the file name, the spacing, the comment, the line end and every other line stay byte for
// byte. A line without W and H that is resized gains them, written with the separator the line
// already puts between X and Y.
//
// The page's moves were made against the bytes it last read, and the file may have been edited
// elsewhere since. So each move carries its line as the page read it, the line is found again in
// the file as it is now (by window and key, wherever it stands), and a move is applied only where
// that line still reads the same. A line changed on both sides is refused, by line and key, and
// nothing is written: an edit made elsewhere is never lost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/panel_error.h"

namespace panel::panelcfg {

struct GaugeMove {
    int window = 0;                        // NN of [WindowNN]
    std::string key;                       // gaugeNN, in any case
    std::optional<std::string> readText;   // the line as the page read it, without its line end;
                                           // none: apply to the line as it is
    double x = 0, y = 0;                   // in the file's units, written rounded
    std::optional<double> width, height;   // both or neither: the gauge was resized
};

// A move that cannot be applied to the file as it is now; the message names each such line.
class EditConflict : public files::PanelError {
public:
    explicit EditConflict(const std::string& message) : files::PanelError(message, files::ErrorKind::EditConflict) {}
};

// `text`, a gauge line without its line end, with X and Y replaced by `x` and `y`, and W and H
// by `width` and `height` when given (added when the line lacks them). Empty when the line has
// no FILE, X, Y[, W[, H]] value to rewrite.
std::optional<std::string> RewriteGaugeLine(const std::string& text, const std::string& x, const std::string& y,
                                            const std::optional<std::string>& width,
                                            const std::optional<std::string>& height);

// `bytes`, a whole panel.cfg, with `moves` applied. Throws EditConflict naming every line that
// cannot take its move (changed since it was read, or gone), and PanelError for a move whose
// numbers no panel.cfg can hold (not finite, beyond the reader's bounds, a size below 1).
std::string ApplyGaugeMoves(const std::string& bytes, const std::vector<GaugeMove>& moves);

// Line `number` (from 1) of `bytes`, without its line end; empty past the end.
std::string LineText(const std::string& bytes, int number);

// How often a save is tried again while an edit made elsewhere keeps coming in at the last instant.
constexpr int MaxSaveAttempts = 200;

struct SavedMoves {
    std::string bytes;    // written
    std::string backup;   // where the file it replaced was kept, empty for nowhere
    int attempts = 0;     // times the bytes were made: 1, or more when an edit made elsewhere came in
};

// Applies `moves` to the file at `path` as it is on disk now and puts the result in its place
// through a temporary file beside it (ReplaceUnlessChanged): the file is checked again in the
// last instant before, and an edit made elsewhere meanwhile is taken in and the moves applied
// again over it, so nothing written elsewhere is lost. With `keepBackup`, the file replaced goes
// to PATH.bak, or when that exists to PATH.bak.N, numbered on (a backup never replaces another;
// the latest few numbered ones are kept). Throws EditConflict (a line changed on both sides,
// or a file that never stopped changing), or PanelError when the file cannot be read or written
// (read-only, a full disk), leaving it as it was.
SavedMoves SaveGaugeMoves(const std::string& path, const std::vector<GaugeMove>& moves, bool keepBackup);

}  // namespace panel::panelcfg
