// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What reading a card picture gives, the bounds it is read within, and the
// refusals of size, work and memory: shared by the window's process, which
// asks for a picture, and the decoder's, which decodes it.
#include <QImage>
#include <QSize>

#include <optional>

#include "pictures/refusal.h"

// Reading one card picture, with the reason when it cannot be shown. A card
// file is outside input: reading it is bounded in time and memory whatever it
// holds.
struct PictureRead {
    QImage image;                   // the part of the picture that can be seen, upright; null when refused
    QSize size;                     // the whole picture's size, upright
    std::optional<Refusal> refusal; // why, when image is null
};

// A refused read.
[[nodiscard]] PictureRead refusedRead(Reason reason, QStringList figures = {});
[[nodiscard]] PictureRead refusedRead(Refusal refusal);

// Bounds of what is read and decoded, and why each is where it is.
namespace picture_limits {
// A card is a few hundred pixels wide, and a phone's photo of 24 megapixels
// takes 4 to 8 MB. The whole file is read into fresh memory, at about 3 ms a
// megabyte here: five such files stay within a fifth of a second.
inline constexpr qint64 kMaxFileBytes = 8LL * 1024 * 1024;
// A picture is refused beyond this many pixels (taken from its header), and
// beyond this many on a side (JPEG's own limit).
inline constexpr qint64 kMaxPixels = 32LL * 1024 * 1024;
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
inline constexpr qint64 kMaxDecodedBytes = 24LL * 1024 * 1024;
// giflib makes a GIF frame's pixels one at a time through its code table, at
// about 10 ns each here: each counts as this many bytes.
inline constexpr qint64 kGifPixelWork = 8;
// At each clear code, giflib empties its table of 4096 codes (about 5 us
// here): each counts as this many bytes.
inline constexpr qint64 kGifClearWork = 4096;
// libjpeg entropy-decodes every block of a JPEG, whatever the scale it is
// decoded at: a block counts as this many bytes, and each byte of
// entropy-coded data as one of these (about 6 ns a byte with Huffman codes
// here, 140 ns with arithmetic codes).
inline constexpr qint64 kJpegBlockWork = 8;
inline constexpr qint64 kHuffmanByteWork = 2;
inline constexpr qint64 kArithmeticByteWork = 50;
// A progressive JPEG is decoded scan by scan over its whole picture, seen or
// not: scans times 8 x 8 blocks, at about 40 ns each here, bounds its time.
inline constexpr qint64 kMaxProgressiveWork = 1'200'000;
inline constexpr int kMaxScans = 256;
// A picture larger than its place is scaled down to it (Qt's smooth scale,
// about 1 ns a pixel of the picture here, more when it must convert first):
// each pixel counts as this many bytes.
inline constexpr qint64 kScalePixelWork = 4;
// Comments and APP1/APP2 segments, which Qt keeps in memory as it decodes;
// camera metadata and a colour profile take well under this.
inline constexpr qint64 kMaxKeptMetadata = 1024LL * 1024;
// A JPEG picture in several scans (progressive ones, or any whose scan leaves
// a component out) is held whole while it is decoded, as 64 coefficients of 2 bytes for each 8 x 8 block; a photo in
// few scans within the other bounds stays under this.
inline constexpr qint64 kCoefficientBytesPerBlock = 64LL * 2;
inline constexpr qint64 kMaxCoefficientBytes = 32LL * 1024 * 1024;

// The decoder process, where the bounds above are the rule and these the
// kernel's backstop for what no rule foresaw. A picture within the bounds
// above decodes in well under 0.1 s of processor time here; past this much,
// the decoder is stopped and the card refused. Counted in processor time, so
// that a loaded machine does not refuse a sound picture.
inline constexpr int kDecodeProcessorMs = 300;
// A decoder that neither computes nor answers (waiting on itself) is stopped
// after this long.
inline constexpr int kDecodeWaitMs = 2000;
// How long the decoder may take to start, the first time and after a stop.
inline constexpr int kDecoderStartMs = 20000;
// The memory the decoder may take beyond what it holds at rest: the largest
// picture within the bounds above needs about two thirds of it, and with the
// file the window's process holds, all processes grow by less than 100 MB.
inline constexpr qint64 kDecoderMemoryBytes = 80LL * 1024 * 1024;
} // namespace picture_limits

// Why a picture of this size (from its header) is refused; nothing when it is not.
[[nodiscard]] std::optional<Refusal> sizeRefusal(qint64 width, qint64 height);
// Why a picture whose decoder must produce this many bytes is refused; nothing
// when it is within kMaxDecodedBytes. The figures said are the picture's size.
[[nodiscard]] std::optional<Refusal> workRefusal(qint64 decodedBytes, QSize picture);
// Why a picture whose pixels, this many bytes, could not be given memory is refused.
[[nodiscard]] Refusal memoryRefusal(qint64 pixelBytes);

// A picture larger than `within` (in its pixels, upright) is decoded scaled
// down to fit it, its aspect kept, then enlarged `zoom` times: all of it is
// seen. An invalid `within` leaves every picture at its own size.
struct PictureFit {
    QSize within;
    int zoom = 1;
};

// The size a picture of `upright` size is shown at when it is larger than
// fit.within: scaled down into it, its aspect kept, times fit.zoom; else invalid.
[[nodiscard]] QSize fittedSize(QSize upright, PictureFit fit);

// The work of scaling a picture of `upright` size down to its fitted size; 0
// when it is not scaled.
[[nodiscard]] qint64 fitWork(QSize upright, PictureFit fit);

// The size of the image a read gives for a picture of `upright` size: its
// fitted size when it is scaled down, else its part within `visible`.
[[nodiscard]] QSize shownSize(QSize upright, QSize visible, PictureFit fit);
