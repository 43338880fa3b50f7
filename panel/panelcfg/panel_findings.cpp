// panel_findings.cpp - findings as printed.
#include "panelcfg/panel_findings.h"

#include <algorithm>

namespace panel::panelcfg {

std::string FormatFinding(const std::string& cfgPath, const PanelFinding& finding) {
    return (finding.file.empty() ? cfgPath : finding.file) + ":" + std::to_string(finding.line) + ": " + finding.key + ": " +
           (finding.error ? "" : "warning: ") + finding.text;
}

void SortFindings(PanelFindings& findings) {
    // Stability keeps a gauge's findings in the order the layout made them: file, then bounds,
    // then overlaps.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const PanelFinding& a, const PanelFinding& b) { return a.line < b.line; });
}

}  // namespace panel::panelcfg
