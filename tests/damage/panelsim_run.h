// panelsim_run.h - panelsim.exe run as a user runs it, from a test program.
#pragma once

#include <string>

struct PanelsimRun {
    unsigned long exitCode = 0;
    bool hung = false;  // still running after a minute, and killed
    std::string out, err;
};

// panelsim.exe with `arguments`; its output and errors pass through files named from `stem`,
// which are gone again when it returns.
PanelsimRun RunPanelsim(const std::string& arguments, const std::string& stem);

std::string ReadWholeFile(const std::string& path);
bool Exists(const std::string& path);
