#pragma once

#include <QImage>

#include <cstdint>

class QString;

// A picture that the build decoded into raw pixels and compiled into the
// program (uncompressed), so that no image decoder runs when it is shown: this
// header, then the pixels row after row as QImage holds them, 4 bytes a pixel.
// Written and read on the same machine, in its own byte order.
struct CompiledPictureHeader {
    static constexpr std::uint32_t kMagic = 0x5850524F; // "ORPX"
    std::uint32_t magic = kMagic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0; // a QImage::Format
};

// The picture, sharing the program's data; null when the resource is missing
// or is not such a picture.
[[nodiscard]] QImage compiledPicture(const QString& resource);
