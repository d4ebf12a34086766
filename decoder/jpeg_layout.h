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
    enum class End {
        Image, // the end-of-image marker
        Cut,   // the bytes stopped before it
        Broken // a segment whose length cannot be, a second start of image or
               // frame header, or a marker the decoder does not know
    };
    bool progressive = false;
    bool arithmetic = false;   // arithmetic coding (SOF9 to SOF11, SOF13 to SOF15)
    bool lossless = false;     // SOF3, SOF7, SOF11, SOF15
    bool hierarchical = false; // SOF5 to SOF7, SOF13 to SOF15, or a DHP segment
    int precision = 0;         // bits a sample
    int width = 0;
    int height = 0;
    int components = 0;
    std::int64_t blocks = 0; // 8 x 8 blocks of all components, as sampled
    // The coefficients the scans go over: for each scan, the blocks of its
    // components times the coefficients of its band.
    std::int64_t scanCoefficients = 0;
    int scans = 0;                 // start-of-scan markers before the end of the image
    bool partialScan = false;      // a scan holds fewer components than the frame
    std::int64_t entropyBytes = 0; // the scans' entropy-coded data
    std::int64_t keptMetadata = 0; // bytes of comments and APP1/APP2 segments (Qt reads them)
    End end = End::Cut;
    bool complete = false; // a frame header and a scan, then the end of the image
};

// Reads the layout of a JPEG file held in memory, to its end-of-image marker.
// Bytes where a marker should be are stepped over, as the decoder does.
[[nodiscard]] JpegLayout readJpegLayout(std::string_view bytes);

// Keeps, in place, what the decoder needs: the markers and segments up to the
// end of the image, without the segments nothing reads (APP3 to APP13, APP15),
// which the decoder would skip through a few kilobytes at a time, nor stray
// bytes, nor anything after the end. Returns the new size; the picture decodes
// the same.
[[nodiscard]] std::size_t keepDecodedBytes(char* data, std::size_t size);
