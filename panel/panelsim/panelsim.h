// panelsim.h - the panelsim command, callable in-process: `args` are the words after the
// program's name. Returns the exit code: 0 done, 1 the work failed (bad module, unwritable
// output...), 2 the command line is wrong. Errors go to `err` and name the file and the problem.
#pragma once

#include <ostream>
#include <string>
#include <vector>

int RunPanelsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
