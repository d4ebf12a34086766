// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/jpeg_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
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

bool standsAlone(unsigned char marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; // RSTn, TEM
}

// Blocks of every component, from the frame header's sampling factors.
std::int64_t countBlocks(std::string_view header, int width, int height)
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
    }
    return blocks;
}

// Calls segment(marker, position, length) for each marker segment that has a
// length, in order, up to the end of the image, past the entropy-coded data of
// each scan. Stops where the bytes stop making sense.
template <typename OnSegment> void walkSegments(std::string_view bytes, OnSegment segment)
{
    if (bytes.size() < 4 || at(bytes, 0) != kMarker || at(bytes, 1) != kStartOfImage) {
        return;
    }
    std::size_t pos = 2;
    while (pos + 1 < bytes.size()) {
        if (at(bytes, pos) != kMarker) {
            return; // not a marker where one should be: the decoder will say so
        }
        const unsigned char marker = at(bytes, pos + 1);
        if (marker == kMarker) {
            ++pos; // fill byte
            continue;
        }
        if (marker == kEndOfImage) {
            return;
        }
        if (standsAlone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 3 >= bytes.size()) {
            return;
        }
        const std::size_t length = (static_cast<std::size_t>(at(bytes, pos + 2)) << 8U) | at(bytes, pos + 3);
        if (length < 2 || pos + 2 + length > bytes.size()) {
            return;
        }
        segment(marker, pos, length);
        pos += 2 + length;
        if (marker == kStartOfScan) {
            // The entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            while (pos + 1 < bytes.size()) {
                const std::size_t next = bytes.find(static_cast<char>(kMarker), pos);
                if (next == std::string_view::npos || next + 1 >= bytes.size()) {
                    return;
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
    }
}

// APP3 to APP13 and APP15: segments that neither the JPEG library (which reads
// APP0 and APP14) nor Qt (which keeps APP1, APP2 and comments) looks at.
bool isUnread(unsigned char marker)
{
    return (marker >= 0xE3 && marker <= 0xED) || marker == 0xEF;
}

} // namespace

JpegLayout readJpegLayout(std::string_view bytes)
{
    JpegLayout layout;
    bool frameSeen = false;
    walkSegments(bytes, [&](unsigned char marker, std::size_t pos, std::size_t length) {
        const std::string_view segment = bytes.substr(pos + 2, length);
        if (isFrameHeader(marker) && length >= 8) {
            frameSeen = true;
            layout.progressive = isProgressive(marker);
            layout.height = (at(segment, 3) << 8U) | at(segment, 4);
            layout.width = (at(segment, 5) << 8U) | at(segment, 6);
            layout.blocks = countBlocks(segment, layout.width, layout.height);
        } else if (marker == kComment || marker == kApp1 || marker == kApp2) {
            layout.keptMetadata += static_cast<std::int64_t>(length);
        } else if (marker == kStartOfScan) {
            ++layout.scans;
        } else if (isUnread(marker)) {
            layout.unreadBytes += static_cast<std::int64_t>(2 + length);
        }
    });
    layout.complete = frameSeen && layout.scans > 0;
    return layout;
}

std::size_t dropUnreadSegments(char* data, std::size_t size)
{
    // Kept bytes move down over the dropped ones; the walk reads only ahead of
    // what has been written.
    const std::string_view bytes(data, size);
    std::size_t written = 0;
    std::size_t copied = 0;
    walkSegments(bytes, [&](unsigned char marker, std::size_t pos, std::size_t length) {
        if (isUnread(marker)) {
            std::memmove(data + written, data + copied, pos - copied);
            written += pos - copied;
            copied = pos + 2 + length;
        }
    });
    std::memmove(data + written, data + copied, size - copied);
    return written + size - copied;
}
