// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a JPEG file's markers say about the work of decoding it, read without
// decoding: one pass over the bytes, nothing allocated. The JPEG library has
// no limit on the number of scans (a progressive file may carry thousands, each
// one a pass over every block of the picture) and Qt keeps every comment and
// APP1/APP2 segment in memory, so the program looks before it decodes.
struct JpegLayout {
    bool progressive = false;
    int width = 0;
    int height = 0;
    std::int64_t blocks = 0;       // 8 x 8 blocks of all components, as sampled
    int scans = 0;                 // start-of-scan markers before the end of the image
    std::int64_t keptMetadata = 0; // bytes of comments and APP1/APP2 segments (Qt reads them)
    std::int64_t unreadBytes = 0;  // bytes of segments nothing reads (see dropUnreadSegments)
    bool complete = false;         // a frame header and at least one scan were seen
};

// Reads the layout of a JPEG file held in memory; stops at the end-of-image
// marker or where the bytes stop making sense (the decoder then says why).
[[nodiscard]] JpegLayout readJpegLayout(std::string_view bytes);

// Drops, in place, the segments that nothing reads (APP3 to APP13, APP15),
// which the decoder would otherwise skip through a few kilobytes at a time.
// Returns the JPEG file's new size; the picture decodes the same.
[[nodiscard]] std::size_t dropUnreadSegments(char* data, std::size_t size);
