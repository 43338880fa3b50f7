// module_copy.h - a module run from a copy of its own, so that its file stays free to be rebuilt.
//
// Windows keeps the file of a loaded module from being replaced or rewritten (Wine too, for
// Windows programs), so a viewer that loaded a gauge straight from its file would make `make`
// fail for as long as it runs. The viewers load a copy in a folder of their own instead, watch
// the file itself, and load a fresh copy when it changes.
#pragma once

#include <string>

namespace panel::view {

class ModuleCopy {
public:
    // Copies the module at `path`. Throws PanelError naming `path` when it cannot be read, or
    // the copy cannot be made.
    explicit ModuleCopy(const std::string& path);
    ~ModuleCopy();  // removes the copy: the worker that loaded it must have ended
    ModuleCopy(const ModuleCopy&) = delete;
    ModuleCopy& operator=(const ModuleCopy&) = delete;

    const std::string& path() const { return copy_; }
    // `message` naming the module by its own path rather than the copy's.
    std::string asOriginal(std::string message) const;

private:
    std::string original_, folder_, copy_;
};

}  // namespace panel::view
