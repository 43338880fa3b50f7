// findings.h - what a check found: one line per problem, each naming the file, then the record
// and field, and which of them refuse the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "files/text.h"

namespace panel::files {

// One line per problem, each naming the file, then the record and field.
//
// A finding is harmless when it breaks a rule without endangering a run of the module: a name or
// version text that is wrong, a header version the loader ignores, a record that the panel checks
// again as it reads it. The panel refuses to load a module with any other finding.
class Findings {
public:
    explicit Findings(std::string file) : file_(std::move(file)) {}
    void add(const std::string& where, const std::string& what) {
        lines_.push_back(OneLine(file_ + ": " + where + ": " + what));
        if (!harmless_) refusals_.push_back(lines_.back());
    }
    // A finding that stops a run wherever it is met, as a record the panel must write held in a
    // read-only section.
    void addRefusal(const std::string& where, const std::string& what) {
        const bool was = harmless_;
        harmless_ = false;
        add(where, what);
        harmless_ = was;
    }
    void addHarmless(const std::string& where, const std::string& what) {
        const bool was = harmless_;
        harmless_ = true;
        add(where, what);
        harmless_ = was;
    }
    // Every finding added until the next call is harmless (true) or not (false).
    void setHarmless(bool harmless) { harmless_ = harmless; }

    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<std::string>& refusals() const { return refusals_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<std::string> lines_;
    std::vector<std::string> refusals_;
    bool harmless_ = false;
};

}  // namespace panel::files
