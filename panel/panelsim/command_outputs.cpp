// command_outputs.cpp - checking and writing a command's outputs.
#include "panelsim/command_outputs.h"

#include <string_view>
#include <utility>

#include "files/output_file.h"
#include "panelsim/run_control.h"
#include "values/arguments.h"

namespace panel::panelsim {

using files::UsageError;

namespace {

bool IsStandardOutput(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

}  // namespace

void CommandOutputs::plan(const std::string& option, const std::string& path) {
    if (path.empty()) throw UsageError(option + ": the file name is empty");
    if (IsStandardOutput(path)) {
        if (toStandardOutput_) throw UsageError(option + " -: only one output can go to standard output");
        toStandardOutput_ = true;
    } else {
        for (const std::string& earlier : paths_)
            if (earlier == path) throw UsageError(option + " " + path + ": the same file is named twice");
        files::CheckWritable(path);
    }
    paths_.push_back(path);
}

void CommandOutputs::write(const std::vector<std::string>& bytes) {
    std::vector<std::pair<std::string, std::string_view>> files;
    const std::string* standardOutput = nullptr;
    for (size_t i = 0; i < paths_.size() && i < bytes.size(); ++i) {
        if (IsStandardOutput(paths_[i])) standardOutput = &bytes[i];
        else files.emplace_back(paths_[i], bytes[i]);
    }
    StopIfInterrupted();
    // The files wait under their temporary names until standard output has taken its part, so
    // that a closed pipe or a full disk there leaves none of them either.
    files::StagedFiles staged(files);
    if (standardOutput) {
        context_.out.write(standardOutput->data(), static_cast<std::streamsize>(standardOutput->size()));
        context_.out.flush();
        CheckStandardOutput(context_.out);
    }
    staged.commit();
}

}  // namespace panel::panelsim
