#pragma once

#include <model_package/model_object.h>

#include <QtGlobal>
#include <cstdint>
#include <vector>

namespace qv::detail {

// The most recently used objects of a package by object index, at most `capacity` of them; a new one
// drops the least recently used. Once full it allocates nothing of its own per object: the entries
// live in one array, linked in order of use, and are found through an open-addressing table.
class ObjectCache {
public:
    explicit ObjectCache(int capacity);

    // The object at `index`, made the most recent; null when it is not held. Valid until the next
    // insert or clear.
    const ModelObject* find(qint64 index);
    // Holds `object` for `index`, which is not held, as the most recent.
    void insert(qint64 index, ModelObject object);
    void clear();
    int size() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        qint64 index;
        ModelObject object;
        int older;
        int newer;
    };

    std::size_t homeSlot(qint64 index) const;
    // The table slot that holds `index`, or -1.
    std::ptrdiff_t slotOf(qint64 index) const;
    void freeSlot(std::size_t slot);
    void unlink(int entry);
    void makeNewest(int entry);

    int capacity_;
    std::vector<Entry> entries_;
    std::vector<int> slots_;  // entry numbers, -1 for a free slot; at least twice the capacity
    int shift_ = 0;
    int newest_ = -1;
    int oldest_ = -1;
};

}  // namespace qv::detail
