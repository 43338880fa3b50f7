// progress.h - "panelsim sweep: frame 120 of 400" on stderr while long work runs, when stderr is
// a terminal; nothing otherwise. The line is rewritten in place at most ten times a second, each
// time in one write beginning with a carriage return, and wiped when the work ends.
#pragma once

#include <string>

#include "panelsim/command_line.h"

namespace panel::panelsim {

class Progress {
public:
    Progress(CommandContext& context, std::string unit, long total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void done(long count);  // `count` units of the total are done

private:
    void show(const std::string& text);

    CommandContext& context_;
    std::string unit_;
    long total_;
    double lastShown_ = -1;
    size_t width_ = 0;
};

}  // namespace panel::panelsim
