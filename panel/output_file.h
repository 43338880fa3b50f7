// output_file.h - writes a whole file or nothing: the bytes go to a temporary file beside the
// target, which is renamed over it only once everything is written. A failure removes the
// temporary file and throws PanelError("<path>: cannot write: <why>").
#pragma once

#include <string>
#include <string_view>

void WriteFileAtomically(const std::string& path, std::string_view bytes);
