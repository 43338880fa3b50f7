// panelsim.h - the panelsim command, callable in-process: `args` are the words after the
// program's name. Returns the exit code: 0 done, 1 the work failed (bad module, unwritable
// output...), 2 the command line is wrong, 130 interrupted. Errors go to `err` as
// "panelsim COMMAND: FILE: problem". With `progress`, long work shows how far it is on `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace panel::panelsim {

int RunPanelsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress = false);

// For messages printed outside a command's own code (a fault in a module's code): the command
// running now ("show", or "" between commands), and the path of the module at `fullPath` as the
// user named it (`fullPath` itself when no command opened it).
const std::string& RunningCommand();
std::string GivenModulePath(const std::string& fullPath);

}  // namespace panel::panelsim
