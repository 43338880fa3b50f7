// disk_names.h - a path written as Windows finds it, spelled as the disk spells it.
//
// Windows finds a name without regard to case, so a panel.cfg may write TWIN\PANEL for the
// folders Twin/Panel. On a disk that tells case apart that spelling names nothing, and a path
// shown in the writer's spelling is one the user cannot open: each part is looked up in its
// folder, the name written taken when the folder holds it as written, else the name that is the
// same without regard to case (the first by byte order, should a disk hold several).
#pragma once

#include <string>

namespace panel::files {

struct DiskPath {
    std::string path;    // `base`, then each part as the disk spells it; past a part not found,
                         // the rest as written
    bool found = false;  // every part was found
};

// `relative` (parts separated by '/' or '\', "." and ".." kept as they are) inside the folder
// `base`, which is taken as written; the parts are joined by '/'.
DiskPath FindOnDisk(const std::string& base, const std::string& relative);

}  // namespace panel::files
