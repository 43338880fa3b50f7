// command_outputs.h - the files a command writes: each checked before the work starts, all
// written (or none) once it is done.
#pragma once

#include <string>
#include <vector>

#include "panelsim/command_line.h"

namespace panel::panelsim {

class CommandOutputs {
public:
    explicit CommandOutputs(CommandContext& context) : context_(context) {}

    // Plans the output named by `option` ("-o"). "-" (or /dev/stdout) is standard output, as
    // image tools take it. Throws UsageError for an empty name or a second standard output, and
    // PanelError("<path>: <problem>") for a file that cannot be written.
    void plan(const std::string& option, const std::string& path);

    // Writes bytes[i] to the i-th planned output, all or none: the files are put in place only
    // once standard output has taken its part.
    void write(const std::vector<std::string>& bytes);

private:
    CommandContext& context_;
    std::vector<std::string> paths_;
    bool toStandardOutput_ = false;
};

}  // namespace panel::panelsim
