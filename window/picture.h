#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Reading one card picture from a file, with a French reason when it fails.
// A card file is outside input: reading it is bounded in time and memory
// whatever it holds.
struct PictureRead {
    QImage image;  // the part of the picture that can be seen, upright; null when it could not be read
    QSize size;    // the whole picture's size, upright
    QString error; // why, in French, when image is null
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
// The JPEG library's own memory limit (its JPEGMEM setting), which bounds the
// coefficient buffer of a progressive picture.
inline constexpr const char* kJpegLibraryMemory = "48M";
} // namespace picture_limits

// Reads the picture at path. Only its top-left part of the given size (in the
// picture's pixels, upright) is decoded where the format allows it: that is
// all of it that a card box can ever show on screen.
[[nodiscard]] PictureRead readPicture(const QString& path, QSize visible);

// The working folder's path, even beyond the system's path length; nothing
// when the folder no longer exists, an empty name when its name cannot be read.
[[nodiscard]] std::optional<QString> workingFolder();
