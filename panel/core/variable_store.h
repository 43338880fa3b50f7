// variable_store.h - the simulator's variables as the panel sees them: doubles by number.
// A variable that was never set reads 0, so every gauge has a defined neutral picture.
#pragma once

#include <cstdint>
#include <map>

namespace panel::core {

class VariableStore {
public:
    double get(uint32_t id) const {
        auto it = values_.find(id);
        return it == values_.end() ? 0.0 : it->second;
    }
    void set(uint32_t id, double value) { values_[id] = value; }
    const std::map<uint32_t, double>& all() const { return values_; }

private:
    std::map<uint32_t, double> values_;
};

}  // namespace panel::core
