#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

#include "pictures/refusal.h"

// Reading one card picture, with the reason when it cannot be shown. A card
// file is outside input: reading it is bounded in time and memory whatever it
// holds.
struct PictureRead {
    QImage image;                   // the part of the picture that can be seen, upright; null when refused
    QSize size;                     // the whole picture's size, upright
    std::optional<Refusal> refusal; // why, when image is null
};

// Bounds of what is read and decoded, and why each is where it is.
namespace picture_limits {
// A card is a few hundred pixels wide, and a phone's photo of 24 megapixels
// takes 4 to 8 MB. The whole file is read into fresh memory, at about 3 ms a
// megabyte here: five such files stay within a fifth of a second.
inline constexpr qint64 kMaxFileBytes = 8LL * 1024 * 1024;
// A picture is refused beyond this many pixels (taken from its header).
inline constexpr qint64 kMaxPixels = 32LL * 1024 * 1024;
// Formats the decoder cannot read in part (all but JPEG) are decoded whole:
// up to this many pixels, five pictures decode within a fifth of a second here.
inline constexpr qint64 kMaxWholePixels = 2'500'000;
// A progressive JPEG is decoded scan by scan over its whole picture, seen or
// not: scans times 8 x 8 blocks, at about 40 ns each here, bounds its time.
inline constexpr qint64 kMaxProgressiveWork = 1'200'000;
inline constexpr int kMaxScans = 256;
// Comments and APP1/APP2 segments, which Qt keeps in memory as it decodes;
// camera metadata and a colour profile take well under this.
inline constexpr qint64 kMaxKeptMetadata = 1024LL * 1024;
// A JPEG picture in several scans (progressive ones) is held whole while it is
// decoded, as 64 coefficients of 2 bytes for each 8 x 8 block; a photo in few
// scans within the other bounds stays under this.
inline constexpr qint64 kCoefficientBytesPerBlock = 64LL * 2;
inline constexpr qint64 kMaxCoefficientBytes = 32LL * 1024 * 1024;
} // namespace picture_limits

// A picture larger than `within` (in its pixels, upright) is decoded scaled
// down to fit it, its aspect kept, then enlarged `zoom` times: all of it is
// seen. An invalid `within` leaves every picture at its own size.
struct PictureFit {
    QSize within;
    int zoom = 1;
};

// Decodes a picture file's bytes. Unless it is scaled down (see PictureFit),
// only its top-left part of the given size (in the picture's pixels, upright)
// is decoded where the format allows it: that is all of it that a card box can
// ever show on screen.
[[nodiscard]] PictureRead decodePicture(QByteArray bytes, QSize visible, PictureFit fit = {});

// Reads the file `name` in `folder` (see readCardFile), then decodes it.
[[nodiscard]] PictureRead readPicture(const std::filesystem::path& folder, const std::string& name, QSize visible,
                                      PictureFit fit = {});
