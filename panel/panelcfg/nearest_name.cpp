// nearest_name.cpp - optimal string alignment distance over lower-cased names.
#include "panelcfg/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace panel::panelcfg {

namespace {

// Measures how far apart two names are, ignoring case, and picks the closest of several.
// NameDistance fills a table of edit counts; SameIgnoringCase asks it for zero, and NearestName
// for the smallest count within a limit. Characters pass through unsigned char because tolower is
// undefined for negative values.
char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool SameIgnoringCase(const std::string& a, const std::string& b) { return NameDistance(a, b) == 0; }

size_t NameDistance(const std::string& a, const std::string& b) {
    // d[i][j]: edits from a's first i characters to b's first j, three rows kept for the swap.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // Against an empty name, each character costs one edit.
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = Fold(a[i - 1]) == Fold(b[j - 1]);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // Neighbours swapped cost one edit, not two: "ab" to "ba" is 1.
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::optional<std::string> NearestName(const std::string& name, const std::vector<std::string>& candidates) {
    // A name of 7 characters allows 1 edit, one of 12 allows 3.
    const size_t allowed = std::max<size_t>(1, name.size() / 4);
    std::optional<std::string> best;
    // One past the limit, so a distance equal to `allowed` still counts under the strict
    // comparison.
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const size_t distance = NameDistance(name, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace panel::panelcfg
