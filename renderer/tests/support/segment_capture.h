// Callbacks of the line queries that copy what they receive, and count how often they were called.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest {

// One segment as the callback delivered it: its six coordinate floats, its id and its three colour
// bytes.
struct CapturedSegment {
    std::array<float, 6> coords;
    uint32_t id;
    std::array<uint8_t, 3> colour;
    // Left 0 when the callback passed no flags buffer.
    uint8_t flags;  // sight lines only
};

// Gathers what the callbacks deliver. calls counts every call, and segments grows with each one,
// but stored and total hold only the counts from the latest call.
struct SegmentCapture {
    int calls = 0;
    size_t stored = 0;
    size_t total = 0;
    // Turns false, and stays false, once any call reports zero stored segments while passing a
    // non-null coords, ids or colours buffer.
    bool nullBuffersWhenEmpty = true;
    std::vector<CapturedSegment> segments;

    // user must be the SegmentCapture that was registered with the query.
    static void onSegments(const float* coords, const uint32_t* ids, const uint8_t* colours, size_t stored,
                           size_t total, void* user) {
        static_cast<SegmentCapture*>(user)->take(coords, ids, colours, nullptr, stored, total);
    }
    static void onSightSegments(const float* coords, const uint32_t* ids, const uint8_t* colours,
                                const uint8_t* flags, size_t stored, size_t total, void* user) {
        static_cast<SegmentCapture*>(user)->take(coords, ids, colours, flags, stored, total);
    }

    void take(const float* coords, const uint32_t* ids, const uint8_t* colours, const uint8_t* flags,
              size_t storedCount, size_t totalCount) {
        ++calls;
        stored = storedCount;
        total = totalCount;
        if (storedCount == 0 && (coords != nullptr || ids != nullptr || colours != nullptr)) {
            nullBuffersWhenEmpty = false;
        }
        // Each segment i takes coords[6i..6i+5], ids[i] and colours[3i..3i+2]; segment 2, for
        // example, reads coords[12..17] and colours[6..8].
        for (size_t i = 0; i < storedCount; ++i) {
            CapturedSegment segment{};
            for (int k = 0; k < 6; ++k) segment.coords[size_t(k)] = coords[6 * i + size_t(k)];
            segment.id = ids[i];
            segment.colour = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
            segment.flags = flags != nullptr ? flags[i] : 0;
            segments.push_back(segment);
        }
    }
};

}  // namespace kvtest
