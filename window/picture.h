#pragma once

#include <QImage>
#include <QString>

// Reading one card picture from a file, with a French reason when it fails.
struct PictureRead {
    QImage image;  // null when the picture could not be read
    QString error; // why, in French, when image is null
};

// Pictures larger than this many pixels are refused before decoding: a card
// is a few hundred pixels wide, and a huge header must not cost gigabytes.
inline constexpr qint64 kMaxPicturePixels = 32LL * 1024 * 1024;

[[nodiscard]] PictureRead readPicture(const QString& path);
