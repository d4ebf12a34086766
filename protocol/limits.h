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
// The work of decoding, counted from the file's structure before anything is
// decoded, in units of about a nanosecond of the decoder's processor time
// here (docs/work-rules.md: each weight, and the pictures it was measured on).
// A picture is refused beyond kMaxDecodeWork: four pictures at the bound and
// the window's own work stay within a draw's budget (kDrawProcessorMs). The
// rule decides the same way on every machine; the processor clock is the
// backstop.
inline constexpr std::int64_t kMaxDecodeWork = 100'000'000;
// JPEG: every 8 x 8 block of every component is entropy-decoded, at any
// scale; each pixel made (at the scale decoded) is transformed and converted;
// each byte of entropy-coded data costs by its coding (arithmetic decoding
// costs most, and a progressive file's refinement scans more than one scan);
// a progressive file's scans go over the coefficients of their band in every
// block of their components.
inline constexpr std::int64_t kJpegBlockWork = 30;
inline constexpr std::int64_t kJpegPixelWork = 2;
inline constexpr std::int64_t kHuffmanByteWork = 10;
inline constexpr std::int64_t kProgressiveByteWork = 25;
inline constexpr std::int64_t kArithmeticByteWork = 170;
inline constexpr std::int64_t kProgressiveCoefficientWork = 1;
inline constexpr int kMaxScans = 256;
// PNG: each byte inflated (filter bytes, and every pass when interlaced) and
// unfiltered; each pixel made (an interlaced picture's, pass after pass); and
// each deflate block, whose code tables are built afresh. The blocks are
// counted before decoding only where they could matter: until then, every
// kMinDeflateBlockBytes of compressed data counts as one.
inline constexpr std::int64_t kInflateByteWork = 2;
inline constexpr std::int64_t kPngPixelWork = 3;
inline constexpr std::int64_t kPngInterlacedPixelWork = 4;
inline constexpr std::int64_t kDeflateBlockWork = 900;
inline constexpr std::int64_t kMinDeflateBlockBytes = 8;
// GIF: giflib makes a frame's pixels one at a time through its code table,
// and empties its table of 4096 codes at each clear code.
inline constexpr std::int64_t kGifPixelWork = 10;
inline constexpr std::int64_t kGifClearWork = 500;
// BMP: each pixel decoded, whatever its bits (RLE too).
inline constexpr std::int64_t kBmpPixelWork = 2;
// A picture larger than its place is scaled down to it, area-averaging each
// of its pixels.
inline constexpr std::int64_t kScalePixelWork = 2;
// A picture is decoded whole, as 32-bit pixels, into memory the decoder takes
// afresh, which the kernel hands over page by page: each byte costs.
inline constexpr std::int64_t kHeldByteWork = 3;
// A decoded picture is held whole as 32-bit pixels before it is scaled; past
// this, it is refused for its memory (the decoder's address space would not
// hold it beside the file).
inline constexpr std::int64_t kMaxPictureBytes = 64LL * 1024 * 1024;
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
// Why a picture that would take this much work (see kMaxDecodeWork) is
// refused; nothing when it is within the bound. The figures said are the picture's size.
[[nodiscard]] std::optional<DecodeRefusal> workRefusal(std::int64_t work, Size picture);
// Why a picture whose pixels, this many bytes, are past kMaxPictureBytes or
// could not be given memory is refused.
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
// The work of holding a picture of this size as 32-bit pixels.
[[nodiscard]] std::int64_t heldWork(Size picture);
