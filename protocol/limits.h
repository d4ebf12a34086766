// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The bounds a card picture is read and decoded within, the refusals of size,
// work and memory, and the size a picture is shown at: shared by the window's
// process, which asks for a picture, and the decoder's, which decodes it.
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/reason.h"

struct Size {
    int width = 0;
    int height = 0;

    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }
    [[nodiscard]] Size transposed() const { return {height, width}; }
    [[nodiscard]] std::int64_t area() const { return static_cast<std::int64_t>(width) * height; }
    bool operator==(const Size&) const = default;
};

// A refusal as the decoder gives it: a reason and its figures as numbers
// (see figureKinds in the window's refusal table); the window writes the words.
struct DecodeRefusal {
    Reason reason{};
    std::vector<std::int64_t> figures;
};

// Bounds of what is read and decoded, and why each is where it is.
namespace picture_limits {
// A card is a few hundred pixels wide, and a phone's photo of 24 megapixels
// takes 4 to 8 MB. The whole file is read into fresh memory, at about 3 ms a
// megabyte here: five such files stay within a fifth of a second.
inline constexpr std::int64_t kMaxFileBytes = 8LL * 1024 * 1024;
// A picture is refused beyond this many pixels (taken from its header), and
// beyond this many on a side (JPEG's own limit).
inline constexpr std::int64_t kMaxPixels = 32LL * 1024 * 1024;
inline constexpr int kMaxSide = 65535;
// The work of decoding, in bytes the decoders must produce, every stage
// counted: for a JPEG, its rows down to the last one seen, all columns, a byte
// a component; for a PNG, its rows inflated (with a filter byte each, and
// every pass when interlaced) once to check their size and once to decode
// them, then the rows decoded as 32-bit pixels (all of them when interlaced,
// else down to the last one seen); for a GIF, its frame's pixels and the part
// of its screen that is seen, as 32-bit pixels; for a BMP, its pixels as they
// are decoded (a byte for a palette's, four otherwise). Each of these takes
// about 1 to 3 ns a byte here: five pictures at the bound stay within a fifth
// of a second of processor time, and a photo 4000 pixels wide shows its top
// 2000 rows.
inline constexpr std::int64_t kMaxDecodedBytes = 24LL * 1024 * 1024;
// giflib makes a GIF frame's pixels one at a time through its code table, at
// about 10 ns each here: each counts as this many bytes.
inline constexpr std::int64_t kGifPixelWork = 8;
// At each clear code, giflib empties its table of 4096 codes (about 5 us
// here): each counts as this many bytes.
inline constexpr std::int64_t kGifClearWork = 4096;
// libjpeg entropy-decodes every block of a JPEG, whatever the scale it is
// decoded at: a block counts as this many bytes, and each byte of
// entropy-coded data as one of these (about 6 ns a byte with Huffman codes
// here, 140 ns with arithmetic codes).
inline constexpr std::int64_t kJpegBlockWork = 8;
inline constexpr std::int64_t kHuffmanByteWork = 2;
inline constexpr std::int64_t kArithmeticByteWork = 50;
// A progressive JPEG is decoded scan by scan over its whole picture, seen or
// not: scans times 8 x 8 blocks, at about 40 ns each here, bounds its time.
inline constexpr std::int64_t kMaxProgressiveWork = 1'200'000;
inline constexpr int kMaxScans = 256;
// A picture larger than its place is scaled down to it (Qt's smooth scale,
// about 1 ns a pixel of the picture here, more when it must convert first):
// each pixel counts as this many bytes.
inline constexpr std::int64_t kScalePixelWork = 4;
// Comments and APP1/APP2 segments, which Qt keeps in memory as it decodes;
// camera metadata and a colour profile take well under this.
inline constexpr std::int64_t kMaxKeptMetadata = 1024LL * 1024;
// A JPEG picture in several scans (progressive ones, or any whose scan leaves
// a component out) is held whole while it is decoded, as 64 coefficients of 2 bytes for each 8 x 8 block; a photo in
// few scans within the other bounds stays under this.
inline constexpr std::int64_t kCoefficientBytesPerBlock = 64LL * 2;
inline constexpr std::int64_t kMaxCoefficientBytes = 32LL * 1024 * 1024;

// The decoder process, where the bounds above are the rule and these the
// kernel's backstop for what no rule foresaw. The pictures of one draw share
// this much processor time, the decoder's and the window's together; past it,
// the decoder is stopped and the card it was decoding refused. Counted in
// processor time, so that a loaded machine does not refuse a sound picture.
inline constexpr int kDrawProcessorMs = 500;
// A decoder that owes an answer and neither computes nor sends for this long
// (it sleeps, is stopped or waits on itself) is ended.
inline constexpr int kNoProgressMs = 300;
// The processor time a decoder may take to start and say it is ready: it
// starts in a few milliseconds here.
inline constexpr int kDecoderStartProcessorMs = 100;
// The kernel ends a decoder past this much processor time in all; the
// window's process starts a new one past kDecoderRenewSeconds.
inline constexpr int kDecoderLifeSeconds = 60;
inline constexpr int kDecoderRenewSeconds = 30;
// The memory the decoder may take beyond what it holds at rest: the largest
// picture within the bounds above needs about two thirds of it, and with the
// file the window's process holds, all processes grow by less than 100 MB.
inline constexpr std::int64_t kDecoderMemoryBytes = 80LL * 1024 * 1024;
} // namespace picture_limits
// Why a picture of this size (from its header) is refused; nothing when it is not.
[[nodiscard]] std::optional<DecodeRefusal> sizeRefusal(std::int64_t width, std::int64_t height);
// Why a picture whose decoder must produce this many bytes is refused; nothing
// when it is within kMaxDecodedBytes. The figures said are the picture's size.
[[nodiscard]] std::optional<DecodeRefusal> workRefusal(std::int64_t decodedBytes, Size picture);
// Why a picture whose pixels, this many bytes, could not be given memory is refused.
[[nodiscard]] DecodeRefusal memoryRefusal(std::int64_t pixelBytes);

// A picture larger than `within` (in its pixels, upright) is decoded scaled
// down to fit it, its aspect kept, then enlarged `zoom` times: all of it is
// seen. A picture that fits is decoded at its own size.
struct PictureFit {
    Size within;
    int zoom = 1;
};

// The size a picture of `upright` size is shown at when it is larger than
// fit.within: scaled down into it, its aspect kept, times fit.zoom; else nothing.
[[nodiscard]] std::optional<Size> fittedSize(Size upright, PictureFit fit);
// The size of the image a read gives for a picture of `upright` size.
[[nodiscard]] Size shownSize(Size upright, PictureFit fit);
// The work of scaling a picture of `upright` size down to its fitted size; 0
// when it is not scaled.
[[nodiscard]] std::int64_t fitWork(Size upright, PictureFit fit);
