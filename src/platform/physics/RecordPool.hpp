#pragma once
// Records in one dense array of slots, each with a generation. A removed slot's generation moves on
// and the slot is used again, so a stale handle finds nothing instead of another record. Records
// move when the array grows: hold a record's address only while nothing is added. Internal to the
// physics module.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsHandle.hpp"

namespace rideout {

template <typename Record>
class RecordPool {
public:
    PhysicsHandle add(Record record) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            slots_[index].record = std::move(record);
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back({std::move(record), 0, false});
        }
        slots_[index].live = true;
        ++live_;
        return {index, slots_[index].generation};
    }

    /// The record, or null when the handle is stale or empty.
    Record* get(PhysicsHandle h) {
        if (h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return s.live && s.generation == h.generation ? &s.record : nullptr;
    }
    const Record* get(PhysicsHandle h) const { return const_cast<RecordPool*>(this)->get(h); }

    /// Frees the slot; false when the handle was stale.
    bool remove(PhysicsHandle h) {
        if (!get(h)) return false;
        Slot& s = slots_[h.index];
        s.record = Record{};
        s.live = false;
        ++s.generation;
        free_.push_back(h.index);
        --live_;
        return true;
    }

    std::size_t size() const { return live_; }

    template <typename Visit>
    void forEach(Visit visit) {
        for (Slot& s : slots_)
            if (s.live) visit(s.record);
    }

private:
    struct Slot {
        Record record;
        std::uint32_t generation;
        bool live;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace rideout
