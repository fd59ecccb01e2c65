/*
 * Keeps a fixed number of objects keyed by index, evicting the least recently used one. Entries
 * sit in one vector and form a doubly linked list through older/newer entry numbers, from oldest_
 * to newest_; a power-of-two open-addressing table with linear probing maps an index to its entry
 * number. find moves a hit to the newest end; insert either appends a new entry or reuses the
 * oldest one, first removing its old key from the table. The table has at least twice as many
 * slots as entries, so a probe always meets a free slot and stops.
 */
#include "object_cache.h"

#include <algorithm>
#include <utility>

namespace qv::detail {

// The slot count is the smallest power of two that is at least 2 and at least twice the capacity,
// and bits is its base-2 log; capacity 3 needs 6, so 8 slots, bits 3, shift 61.
ObjectCache::ObjectCache(int capacity) : capacity_(std::max(capacity, 1)) {
    std::size_t slotCount = 2;
    int bits = 1;
    while (slotCount < 2 * static_cast<std::size_t>(capacity_)) {
        slotCount *= 2;
        ++bits;
    }
    slots_.assign(slotCount, -1);
    shift_ = 64 - bits;
}

// Multiplies by a fixed odd constant and keeps the top `bits` bits of the 64-bit product, giving a
// slot in [0, slot count).
std::size_t ObjectCache::homeSlot(qint64 index) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(index) * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::ptrdiff_t ObjectCache::slotOf(qint64 index) const {
    const std::size_t mask = slots_.size() - 1;
    // Probes from the home slot, wrapping with the mask, until the key or a free slot is met.
    for (std::size_t slot = homeSlot(index);; slot = (slot + 1) & mask) {
        const int entry = slots_[slot];
        if (entry < 0) {
            return -1;
        }
        if (entries_[static_cast<std::size_t>(entry)].index == index) {
            return static_cast<std::ptrdiff_t>(slot);
        }
    }
}

// Frees a slot of the linear-probing table, moving back the entries after it that would otherwise no
// longer be found from their home slot.
void ObjectCache::freeSlot(std::size_t hole) {
    const std::size_t mask = slots_.size() - 1;
    // Walks the run of occupied slots after the hole; an entry whose home is not between hole and
    // itself moves into the hole, which then moves to the entry's old slot.
    for (std::size_t slot = (hole + 1) & mask; slots_[slot] >= 0; slot = (slot + 1) & mask) {
        const std::size_t home = homeSlot(entries_[static_cast<std::size_t>(slots_[slot])].index);
        // The entry stays when its home lies cyclically in (hole, slot].
        const bool stays = hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
        if (!stays) {
            slots_[hole] = slots_[slot];
            hole = slot;
        }
    }
    slots_[hole] = -1;
}

void ObjectCache::unlink(int entry) {
    // Takes the entry out of the use list, updating oldest_ or newest_ when it is at an end; its
    // own links stay stale until makeNewest.
    Entry& e = entries_[static_cast<std::size_t>(entry)];
    (e.older >= 0 ? entries_[static_cast<std::size_t>(e.older)].newer : oldest_) = e.newer;
    (e.newer >= 0 ? entries_[static_cast<std::size_t>(e.newer)].older : newest_) = e.older;
}

void ObjectCache::makeNewest(int entry) {
    Entry& e = entries_[static_cast<std::size_t>(entry)];
    // The entry must not be linked; it is appended after the current newest.
    e.older = newest_;
    e.newer = -1;
    (newest_ >= 0 ? entries_[static_cast<std::size_t>(newest_)].newer : oldest_) = entry;
    newest_ = entry;
}

const ModelObject* ObjectCache::find(qint64 index) {
    const std::ptrdiff_t slot = slotOf(index);
    if (slot < 0) {
        return nullptr;
    }
    const int entry = slots_[static_cast<std::size_t>(slot)];
    if (entry != newest_) {
        unlink(entry);
        makeNewest(entry);
    }
    return &entries_[static_cast<std::size_t>(entry)].object;
}

void ObjectCache::insert(qint64 index, ModelObject object) {
    int entry;
    if (entries_.size() < static_cast<std::size_t>(capacity_)) {
        // Reserving the full capacity once keeps push_back from reallocating, so pointers from
        // find stay put until an insert overwrites or clear.
        if (entries_.capacity() == 0) {
            entries_.reserve(static_cast<std::size_t>(capacity_));
        }
        entry = static_cast<int>(entries_.size());
        entries_.push_back(Entry{index, std::move(object), -1, -1});
    } else {
        entry = oldest_;
        Entry& dropped = entries_[static_cast<std::size_t>(entry)];
        // The dropped entry's slot must be freed while its old index is still in place, since
        // slotOf looks it up by that index.
        freeSlot(static_cast<std::size_t>(slotOf(dropped.index)));
        unlink(entry);
        dropped.index = index;
        dropped.object = std::move(object);
    }
    makeNewest(entry);
    const std::size_t mask = slots_.size() - 1;
    // `index` must not be held yet, or it would take a second slot.
    std::size_t slot = homeSlot(index);
    while (slots_[slot] >= 0) {
        slot = (slot + 1) & mask;
    }
    slots_[slot] = entry;
}

void ObjectCache::clear() {
    // The vector keeps its reserved storage, so later inserts do not reserve again.
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), -1);
    newest_ = oldest_ = -1;
}

}  // namespace qv::detail
