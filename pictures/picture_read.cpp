// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/picture_read.h"

#include <utility>

using namespace picture_limits;

PictureRead refusedRead(Reason reason, QStringList figures)
{
    return refusedRead(Refusal{reason, std::move(figures)});
}

PictureRead refusedRead(Refusal refusal)
{
    return {{}, {}, std::move(refusal)};
}

std::optional<Refusal> sizeRefusal(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0) {
        return Refusal{Reason::SizeUnreadable, {}};
    }
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        return Refusal{Reason::HugePicture, {QString::number(width), QString::number(height)}};
    }
    return std::nullopt;
}

std::optional<Refusal> workRefusal(qint64 decodedBytes, QSize picture)
{
    if (decodedBytes > kMaxDecodedBytes) {
        return Refusal{Reason::TooMuchToDecode, {QString::number(picture.width()), QString::number(picture.height())}};
    }
    return std::nullopt;
}

Refusal memoryRefusal(qint64 pixelBytes)
{
    return {Reason::TooMuchMemory, {megabytes(pixelBytes), megabytes(kMaxDecodedBytes)}};
}

QSize fittedSize(QSize upright, PictureFit fit)
{
    if (fit.within.isEmpty() || (upright.width() <= fit.within.width() && upright.height() <= fit.within.height())) {
        return {};
    }
    return upright.scaled(fit.within, Qt::KeepAspectRatio).expandedTo({1, 1}) * fit.zoom;
}

qint64 fitWork(QSize upright, PictureFit fit)
{
    return fittedSize(upright, fit).isValid()
               ? static_cast<qint64>(upright.width()) * upright.height() * kScalePixelWork
               : 0;
}

QSize shownSize(QSize upright, QSize visible, PictureFit fit)
{
    const QSize fitted = fittedSize(upright, fit);
    return fitted.isValid() ? fitted : upright.boundedTo(visible);
}
