// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/picture.h"

#include <algorithm>
#include <utility>

#include "decoder/bmp_reader.h"
#include "decoder/gif_reader.h"
#include "decoder/jpeg_layout.h"
#include "decoder/jpeg_reader.h"
#include "decoder/png_reader.h"
#include "decoder/scale.h"
#include "protocol/formats.h"

using namespace picture_limits;

namespace {

// Refuses, from its markers, a JPEG file that is cut or damaged, in a coding
// the decoder does not read, or that would take it too long or too much memory.
std::optional<DecodeRefusal> jpegRefusal(const JpegLayout& layout)
{
    if (layout.end == JpegLayout::End::Cut) {
        return DecodeRefusal{Reason::Truncated, {}};
    }
    if (layout.end == JpegLayout::End::Broken) {
        return DecodeRefusal{Reason::Damaged, {}};
    }
    if (layout.hierarchical) {
        return DecodeRefusal{Reason::JpegHierarchical, {}};
    }
    if (layout.lossless) {
        return DecodeRefusal{Reason::JpegLossless, {}};
    }
    if (!layout.complete) {
        return DecodeRefusal{Reason::Damaged, {}}; // no frame, or no scan, before the end
    }
    if (layout.precision != 8) {
        return DecodeRefusal{Reason::JpegPrecision, {layout.precision}};
    }
    if (std::optional<DecodeRefusal> refusal = sizeRefusal(layout.width, layout.height)) {
        return refusal;
    }
    if (layout.scans > kMaxScans) {
        return DecodeRefusal{Reason::TooManyScans, {layout.scans, kMaxScans}};
    }
    if (layout.keptMetadata > kMaxKeptMetadata) {
        return DecodeRefusal{Reason::TooMuchMetadata, {layout.keptMetadata, kMaxKeptMetadata}};
    }
    // A progressive picture, or one in several scans, or whose scan leaves a
    // component out, is held whole as coefficients while it is decoded.
    const std::int64_t coefficients = layout.blocks * kCoefficientBytesPerBlock;
    if ((layout.progressive || layout.scans > 1 || layout.partialScan) && coefficients > kMaxCoefficientBytes) {
        return DecodeRefusal{Reason::TooMuchMemory, {coefficients, kMaxCoefficientBytes}};
    }
    return std::nullopt;
}

// A picture read whole, scaled down to its fitted size when it is larger than fit.within.
Decoded fitted(Decoded read, PictureFit fit)
{
    if (read.refusal) {
        return read;
    }
    if (const std::optional<Size> size = fittedSize(read.size, fit)) {
        read.image = scaled(read.image, *size);
        if (read.image.isNull()) {
            return refusedDecode(memoryRefusal(size->area() * 4));
        }
    }
    return read;
}

} // namespace

Decoded decodePicture(std::string bytes, PictureFit fit)
{
    const PictureFormat format = pictureFormat(ByteView(bytes));
    if (format.refusal) {
        return refusedDecode(*format.refusal);
    }
    switch (*format.format) {
    case Format::Png: return fitted(readPng(ByteView(bytes), fit), fit);
    case Format::Gif: return fitted(readGif(ByteView(bytes), fit), fit);
    case Format::Bmp: return fitted(readBmp(ByteView(bytes), fit), fit);
    case Format::Jpeg: break;
    }
    const JpegLayout layout = readJpegLayout(bytes);
    if (std::optional<DecodeRefusal> refusal = jpegRefusal(layout)) {
        return refusedDecode(std::move(*refusal));
    }
    // The decoder is handed the picture's own markers alone, so that what it
    // would warn of and step over is not there.
    bytes.resize(keepDecodedBytes(bytes.data(), bytes.size()));
    return readJpeg(ByteView(bytes), layout, fit);
}
