// paths.h - the parts of a path as Windows reads it: '/' and '\' both separate folders, and a
// drive ("C:") may stand before the first folder. Text only: nothing here looks at the disk.
#pragma once

#include <string>

namespace panel::files {

// The last part: "Verrack.gau" for "C:\Gauges\Verrack.gau", "Gauges/Verrack.gau" and
// "C:Verrack.gau"; the whole path when it names no folder.
std::string BaseName(const std::string& path);

// All before the last part, without its last separator unless that is the root: "C:\Gauges" for
// "C:\Gauges\Verrack.gau", "/" for "/panel.cfg", "C:" for "C:panel.cfg", "" for "panel.cfg".
std::string FolderOf(const std::string& path);

// Whether a root ('/', '\') or a drive ("C:") stands before the first folder: a path that does
// not start in the current folder.
bool IsAbsolutePath(const std::string& path);

// `name` inside `folder`, with a '/' between them where `folder` does not end in a separator or
// a drive; `name` alone when `folder` is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace panel::files
