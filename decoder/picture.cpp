// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/picture.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QBuffer>
#include <QImageReader>

#include "decoder/bmp_reader.h"
#include "decoder/gif_reader.h"
#include "decoder/jpeg_layout.h"
#include "decoder/png_reader.h"
#include "pictures/card_file.h"
#include "pictures/picture_format.h"

using namespace picture_limits;

namespace {

// Refuses, from its markers, a JPEG file that is cut or damaged, in a coding
// the decoder does not read, or that would take it too long or too much memory.
std::optional<Refusal> jpegRefusal(const JpegLayout& layout)
{
    if (layout.end == JpegLayout::End::Cut) {
        return Refusal{Reason::Truncated, {}};
    }
    if (layout.end == JpegLayout::End::Broken) {
        return Refusal{Reason::Damaged, {}};
    }
    if (layout.hierarchical) {
        return Refusal{Reason::JpegHierarchical, {}};
    }
    if (layout.lossless) {
        return Refusal{Reason::JpegLossless, {}};
    }
    if (!layout.complete) {
        return Refusal{Reason::Damaged, {}}; // no frame, or no scan, before the end
    }
    if (layout.precision != 8) {
        return Refusal{Reason::JpegPrecision, {QString::number(layout.precision)}};
    }
    if (std::optional<Refusal> refusal = sizeRefusal(layout.width, layout.height)) {
        return refusal;
    }
    if (layout.scans > kMaxScans) {
        return Refusal{Reason::TooManyScans, {QString::number(layout.scans), QString::number(kMaxScans)}};
    }
    if (layout.keptMetadata > kMaxKeptMetadata) {
        return Refusal{Reason::TooMuchMetadata, {megabytes(layout.keptMetadata), megabytes(kMaxKeptMetadata)}};
    }
    if (layout.progressive && layout.blocks * std::max(layout.scans, 1) > kMaxProgressiveWork) {
        return Refusal{Reason::ProgressiveTooHeavy,
                       {QString::number(layout.width), QString::number(layout.height), QString::number(layout.scans)}};
    }
    // A progressive picture, or one in several scans, or whose scan leaves a
    // component out, is held whole as coefficients while it is decoded.
    const qint64 coefficients = layout.blocks * kCoefficientBytesPerBlock;
    if ((layout.progressive || layout.scans > 1 || layout.partialScan) && coefficients > kMaxCoefficientBytes) {
        return Refusal{Reason::TooMuchMemory, {megabytes(coefficients), megabytes(kMaxCoefficientBytes)}};
    }
    return std::nullopt;
}

// The stored picture's rectangle that becomes the upright rectangle at (0, 0)
// of the given size once the reader turns the picture upright (a mirror or a
// flip first, then a quarter turn clockwise, as Qt does).
QRect storedRect(QSize stored, QImageIOHandler::Transformations turn, QSize upright)
{
    QRect rect(QPoint(0, 0), upright);
    if (turn & QImageIOHandler::TransformationRotate90) {
        rect = QRect(rect.y(), stored.height() - rect.x() - rect.width(), rect.height(), rect.width());
    }
    if (turn & QImageIOHandler::TransformationMirror) {
        rect.moveLeft(stored.width() - rect.x() - rect.width());
    }
    if (turn & QImageIOHandler::TransformationFlip) {
        rect.moveTop(stored.height() - rect.y() - rect.height());
    }
    return rect;
}

// A picture read whole, scaled down to its fitted size when it is larger than fit.within.
PictureRead fitRead(PictureRead read, PictureFit fit)
{
    const QSize fitted = fittedSize(read.size, fit);
    if (!read.image.isNull() && fitted.isValid()) {
        // Qt scales a 1-bit or palette picture as black and white; the
        // readers give 32-bit pixels, and anything else is made so first.
        if (read.image.depth() < 32) {
            read.image =
                read.image.convertToFormat(read.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        }
        read.image = read.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return read;
}

// Decodes a JPEG file whose markers were checked, by Qt: within the rows that
// are seen once the picture is upright, or, scaled down to `fitted` (upright),
// the whole picture at the smallest of libjpeg's scales (1/1 to 1/8) that is
// not below it (see PictureFit).
PictureRead readJpeg(QByteArray bytes, const JpegLayout& layout, QSize visible, PictureFit fit)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Qt is asked for this format alone, so no other plug-in is tried or loaded.
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize stored(layout.width, layout.height);
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool sideways = (turn & QImageIOHandler::TransformationRotate90) != 0;
    const QSize upright = sideways ? stored.transposed() : stored;
    QSize seen = upright.boundedTo(visible);
    const QSize fitted = fittedSize(upright, fit);
    qint64 work = 0;
    if (fitted.isValid()) {
        seen = fitted;
        // The reader scales the picture as stored, before turning it upright.
        const QSize asked = sideways ? fitted.transposed() : fitted;
        int denominator = 1;
        while (denominator < 8 && stored.width() / (denominator * 2) >= asked.width() &&
               stored.height() / (denominator * 2) >= asked.height()) {
            denominator *= 2;
        }
        work = static_cast<qint64>((stored.width() + denominator - 1) / denominator) *
               ((stored.height() + denominator - 1) / denominator) * layout.components;
        reader.setScaledSize(asked);
    } else {
        const QRect clip = storedRect(stored, turn, seen);
        // Every row above the last one seen is decoded, whole.
        work = static_cast<qint64>(clip.bottom() + 1) * layout.width * layout.components;
        if (seen != upright) {
            reader.setClipRect(clip);
        }
    }
    // Every block is entropy-decoded, at any scale.
    work += layout.blocks * kJpegBlockWork +
            layout.entropyBytes * (layout.arithmetic ? kArithmeticByteWork : kHuffmanByteWork);
    if (std::optional<Refusal> refusal = workRefusal(work, upright)) {
        return refusedRead(std::move(*refusal));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return refusedRead(Reason::Damaged);
    }
    if (image.size() != seen) {
        image = image.copy(QRect(QPoint(0, 0), seen));
    }
    return {std::move(image), upright, std::nullopt};
}

} // namespace

PictureRead decodePicture(QByteArray bytes, QSize visible, PictureFit fit)
{
    PictureFormat format = pictureFormat(bytes);
    if (format.refusal) {
        return refusedRead(std::move(*format.refusal));
    }
    // A picture that may be scaled down is read whole: all of it is seen.
    const QSize whole = fit.within.isEmpty() ? visible : QSize(kMaxSide, kMaxSide);
    switch (*format.format) {
    case Format::Png: return fitRead(readPng(bytes, whole, fit), fit);
    case Format::Gif: return fitRead(readGif(bytes, whole, fit), fit);
    case Format::Bmp: return fitRead(readBmp(bytes, whole, fit), fit);
    case Format::Jpeg: break;
    }
    const JpegLayout layout =
        readJpegLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (std::optional<Refusal> refusal = jpegRefusal(layout)) {
        return refusedRead(std::move(*refusal));
    }
    // The decoder is handed the picture's own markers alone, so that what it
    // would warn of and step over is not there.
    bytes.truncate(static_cast<qsizetype>(keepDecodedBytes(bytes.data(), static_cast<std::size_t>(bytes.size()))));
    return readJpeg(std::move(bytes), layout, visible, fit);
}

PictureRead readPicture(const std::filesystem::path& folder, const std::string& name, QSize visible, PictureFit fit)
{
    FileRead file = readCardFile(folder, name, kMaxFileBytes);
    if (file.refusal) {
        return refusedRead(std::move(*file.refusal));
    }
    return decodePicture(std::move(file.bytes), visible, fit);
}
