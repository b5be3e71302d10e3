#pragma once

#include <QtGlobal>

#include <vector>

namespace velmora {

// The columns a search can be ordered by: each has an index that serves its order and its
// filter, so that a page of a million records costs no more than the page.
enum class RecordOrderKey {
    number,
    time,
    mode,     // then by time
    outcome,  // then by time; the empty outcome first
};
struct RecordOrder {
    RecordOrderKey key = RecordOrderKey::time;
    bool descending = false;
};

// A record's place in an order: the values it is ordered by, its id last, which breaks every
// tie. Empty for the place before the first record.
using RecordKey = std::vector<qint64>;

}  // namespace velmora
