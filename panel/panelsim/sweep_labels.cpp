// sweep_labels.cpp - short labels for swept values.
#include "panelsim/sweep_labels.h"

#include <cmath>
#include <cstdio>

#include "worker/trace_lines.h"

namespace panel::panelsim {

namespace {

// `x` with `decimals` decimals, without trailing zeros; beyond 1e15 the shortest form that reads
// back, since fixed decimals would only add digits no double holds.
std::string Rounded(double x, int decimals) {
    if (std::fabs(x) >= 1e15) return worker::FormatValue(x);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}

}  // namespace

std::vector<std::string> SweepValueTexts(const std::vector<double>& xs, const std::string& fromText,
                                         const std::string& toText) {
    std::vector<std::string> texts(xs.size());
    for (int decimals = 0; decimals <= 20; ++decimals) {
        for (size_t k = 0; k < xs.size(); ++k) texts[k] = Rounded(xs[k], decimals);
        bool apart = true;
        for (size_t k = 1; k < xs.size() && apart; ++k) apart = texts[k] != texts[k - 1] || xs[k] == xs[k - 1];
        if (apart) break;
    }
    for (size_t k = 1; k + 1 < xs.size(); ++k)
        if (std::fabs(xs[k]) >= 1e15 || texts[k].size() > 17) texts[k] = worker::FormatValue(xs[k]);
    if (!xs.empty()) texts.front() = fromText;
    if (xs.size() > 1) texts.back() = toText;
    return texts;
}

}  // namespace panel::panelsim
