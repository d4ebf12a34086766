// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/card_picture.h"

#include <algorithm>
#include <utility>

#include "oracle/deck.h"
#include "pictures/card_file.h"
#include "pictures/picture_decoder.h"
#include "protocol/formats.h"

CardPicture readCardPicture(const std::filesystem::path& folder, int card, int scale, QSize place)
{
    CardPicture picture;
    picture.file = oracle::pictureFileName(card);
    int ratio = 1;
    if (scale > 1) {
        if (std::string doubled = oracle::pictureFileName(card, 2); cardFileIsThere(folder, doubled)) {
            picture.file = std::move(doubled);
            ratio = 2;
        }
    }
    // A picture scaled down is scaled once, to the screen's pixels: at scale 2
    // a plain picture twice the place's size is shown pixel for pixel too.
    const int zoom = std::max(scale / ratio, 1);
    const QSize within = place * ratio;
    // This process reads the file and tells its format from its first bytes;
    // the decoder process does the rest.
    FileRead file = readCardFile(folder, picture.file, picture_limits::kMaxFileBytes);
    if (file.refusal) {
        picture.refusal = std::move(file.refusal);
        return picture;
    }
    if (PictureFormat format = pictureFormat(ByteView(file.bytes.constData(), file.bytes.size())); format.refusal) {
        picture.refusal = refusalOf(*format.refusal);
        return picture;
    }
    PictureRead read = cardDecoder().decode(file.bytes, {{within.width(), within.height()}, zoom});
    if (read.refusal) {
        picture.refusal = std::move(read.refusal);
        return picture;
    }
    const bool scaled = read.size.width() > within.width() || read.size.height() > within.height();
    picture.image = std::move(read.image);
    picture.image.setDevicePixelRatio(scaled ? ratio * zoom : ratio);
    picture.size = scaled ? picture.image.deviceIndependentSize().toSize() : read.size / ratio;
    return picture;
}
