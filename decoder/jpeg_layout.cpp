// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/jpeg_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kHierarchyDefinition = 0xDE;
constexpr unsigned char kComment = 0xFE;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kApp2 = 0xE2;
constexpr int kMaxComponents = 4;

unsigned char at(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

bool isFrameHeader(unsigned char marker)
{
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isProgressive(unsigned char marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

bool isLossless(unsigned char marker)
{
    return marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
}

bool isDifferential(unsigned char marker)
{
    return (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xCD && marker <= 0xCF);
}

bool isArithmetic(unsigned char marker)
{
    return marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
}

// The markers the decoder reads or steps over; it stops at any other (JPG,
// EXP, JPGn, RESn). DHP passes, so that a hierarchical file is refused as such.
bool isKnown(unsigned char marker)
{
    return (marker >= 0xC0 && marker <= 0xDE && marker != 0xC8) || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE || marker == 0x01;
}

bool standsAlone(unsigned char marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; // RSTn, TEM
}

// The blocks of each component, by its id, from the frame header's sampling factors.
struct ComponentBlocks {
    std::array<int, kMaxComponents> ids{};
    std::array<std::int64_t, kMaxComponents> blocks{};
    int count = 0;
};

// Blocks of every component, from the frame header's sampling factors.
std::int64_t countBlocks(std::string_view header, int width, int height, ComponentBlocks& each)
{
    // length (2), precision (1), height (2), width (2), components (1), then
    // 3 bytes a component: its id, its sampling factors, its table.
    const int components = at(header, 7);
    if (components < 1 || components > kMaxComponents || header.size() < 8U + 3U * components) {
        return 0;
    }
    std::array<int, kMaxComponents> h{};
    std::array<int, kMaxComponents> v{};
    for (int c = 0; c < components; ++c) {
        const unsigned char sampling = at(header, 9 + 3 * static_cast<std::size_t>(c));
        h[c] = std::max(1, static_cast<int>(sampling >> 4U));
        v[c] = std::max(1, static_cast<int>(sampling & 0x0FU));
    }
    const int hMax = *std::max_element(h.begin(), h.begin() + components);
    const int vMax = *std::max_element(v.begin(), v.begin() + components);
    const std::int64_t blockWidth = 8 * static_cast<std::int64_t>(hMax);
    const std::int64_t blockHeight = 8 * static_cast<std::int64_t>(vMax);
    std::int64_t blocks = 0;
    for (int c = 0; c < components; ++c) {
        const std::int64_t columns = (static_cast<std::int64_t>(width) * h[c] + blockWidth - 1) / blockWidth;
        const std::int64_t rows = (static_cast<std::int64_t>(height) * v[c] + blockHeight - 1) / blockHeight;
        blocks += columns * rows;
        each.ids[static_cast<std::size_t>(c)] = at(header, 8 + 3 * static_cast<std::size_t>(c));
        each.blocks[static_cast<std::size_t>(c)] = columns * rows;
    }
    each.count = components;
    return blocks;
}

// One marker and what belongs to it: [begin, end) in the file, from its 0xFF
// to its segment's end (for a scan, to the end of its entropy-coded data).
struct Piece {
    unsigned char marker;
    std::size_t begin;
    std::size_t end;
    std::string_view segment; // from the length field; empty for a marker that stands alone
};

// Calls piece(Piece) for each marker in order, up to the end of the image,
// stepping over bytes found where a marker should be, as the decoder does (and
// fill bytes, and a 0xFF followed by a zero). Returns how the walk ended.
template <typename OnPiece> JpegLayout::End walkMarkers(std::string_view bytes, OnPiece piece)
{
    if (bytes.size() < 2 || at(bytes, 0) != kMarker || at(bytes, 1) != kStartOfImage) {
        return JpegLayout::End::Broken;
    }
    piece(Piece{kStartOfImage, 0, 2, {}});
    std::size_t pos = 2;
    for (;;) {
        pos = bytes.find(static_cast<char>(kMarker), pos);
        if (pos == std::string_view::npos) {
            return JpegLayout::End::Cut;
        }
        while (pos < bytes.size() && at(bytes, pos) == kMarker) {
            ++pos; // fill bytes
        }
        if (pos >= bytes.size()) {
            return JpegLayout::End::Cut;
        }
        const unsigned char marker = at(bytes, pos);
        ++pos;
        const std::size_t start = pos - 2; // the marker's own 0xFF: fill bytes before it are dropped
        if (marker == 0x00) {
            continue;
        }
        if (marker == kEndOfImage) {
            piece(Piece{marker, start, pos, {}});
            return JpegLayout::End::Image;
        }
        if (marker == kStartOfImage) {
            return JpegLayout::End::Broken;
        }
        if (!isKnown(marker)) {
            return JpegLayout::End::Broken;
        }
        if (standsAlone(marker)) {
            piece(Piece{marker, start, pos, {}});
            continue;
        }
        if (pos + 2 > bytes.size()) {
            return JpegLayout::End::Cut;
        }
        const std::size_t length = (static_cast<std::size_t>(at(bytes, pos)) << 8U) | at(bytes, pos + 1);
        if (length < 2) {
            return JpegLayout::End::Broken;
        }
        if (pos + length > bytes.size()) {
            return JpegLayout::End::Cut;
        }
        const std::string_view segment = bytes.substr(pos, length);
        pos += length;
        if (marker == kStartOfScan) {
            // The entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            for (;;) {
                const std::size_t next = bytes.find(static_cast<char>(kMarker), pos);
                if (next == std::string_view::npos || next + 1 >= bytes.size()) {
                    return JpegLayout::End::Cut;
                }
                const unsigned char after = at(bytes, next + 1);
                if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                    pos = next + 2;
                    continue;
                }
                pos = next;
                break;
            }
        }
        piece(Piece{marker, start, pos, segment});
    }
}

// APP3 to APP13 and APP15: segments that neither the JPEG library (which reads
// APP0 and APP14) nor Qt (which keeps APP1, APP2 and comments) looks at.
bool isUnread(unsigned char marker)
{
    return (marker >= 0xE3 && marker <= 0xED) || marker == 0xEF;
}

// The coefficients a scan goes over: length (2), the number of components,
// their ids and tables (2 bytes each), then the band's first and last
// coefficient. A component the frame does not have counts as its largest.
std::int64_t scanCoefficients(std::string_view segment, const ComponentBlocks& frame)
{
    if (segment.size() < 3) {
        return 0;
    }
    const std::size_t count = at(segment, 2);
    if (segment.size() < 3 + 2 * count + 2) {
        return 0;
    }
    const int first = at(segment, 3 + 2 * count);
    const int last = at(segment, 4 + 2 * count);
    const std::int64_t band = std::max(last - first + 1, 1);
    const std::int64_t largest = *std::max_element(frame.blocks.begin(), frame.blocks.end());
    std::int64_t blocks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = at(segment, 3 + 2 * i);
        const auto* found = std::find(frame.ids.begin(), frame.ids.begin() + frame.count, id);
        blocks += found != frame.ids.begin() + frame.count
                      ? frame.blocks[static_cast<std::size_t>(found - frame.ids.begin())]
                      : largest;
    }
    return blocks * band;
}

} // namespace

JpegLayout readJpegLayout(std::string_view bytes)
{
    JpegLayout layout;
    bool frameSeen = false;
    bool secondFrame = false;
    ComponentBlocks components;
    layout.end = walkMarkers(bytes, [&](const Piece& piece) {
        const std::string_view segment = piece.segment;
        if (isFrameHeader(piece.marker) && frameSeen) {
            secondFrame = true; // the decoder sizes everything from the first
        } else if (isFrameHeader(piece.marker) && segment.size() >= 8) {
            frameSeen = true;
            layout.arithmetic = isArithmetic(piece.marker);
            layout.progressive = isProgressive(piece.marker);
            layout.lossless = layout.lossless || isLossless(piece.marker);
            layout.hierarchical = layout.hierarchical || isDifferential(piece.marker);
            layout.precision = at(segment, 2);
            layout.height = (at(segment, 3) << 8U) | at(segment, 4);
            layout.width = (at(segment, 5) << 8U) | at(segment, 6);
            layout.components = at(segment, 7);
            layout.blocks = countBlocks(segment, layout.width, layout.height, components);
        } else if (piece.marker == kHierarchyDefinition) {
            layout.hierarchical = true;
        } else if (piece.marker == kComment || piece.marker == kApp1 || piece.marker == kApp2) {
            layout.keptMetadata += static_cast<std::int64_t>(segment.size());
        } else if (piece.marker == kStartOfScan) {
            ++layout.scans;
            // Length (2), then the number of components in the scan.
            if (segment.size() >= 3 && at(segment, 2) < layout.components) {
                layout.partialScan = true;
            }
            layout.entropyBytes += static_cast<std::int64_t>(piece.end - piece.begin - 2 - segment.size());
            layout.scanCoefficients += scanCoefficients(segment, components);
        }
    });
    if (secondFrame && layout.end == JpegLayout::End::Image) {
        layout.end = JpegLayout::End::Broken;
    }
    layout.complete = frameSeen && layout.scans > 0 && layout.end == JpegLayout::End::Image;
    return layout;
}

std::size_t keepDecodedBytes(char* data, std::size_t size)
{
    // Kept pieces move down; the walk reads only ahead of what has been written.
    const std::string_view bytes(data, size);
    std::size_t written = 0;
    walkMarkers(bytes, [&](const Piece& piece) {
        if (!isUnread(piece.marker)) {
            std::memmove(data + written, data + piece.begin, piece.end - piece.begin);
            written += piece.end - piece.begin;
        }
    });
    return written;
}
