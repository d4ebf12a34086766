#pragma once

#include <QImage>

class QString;

// A picture that the build decoded into raw pixels and compiled into the
// program (uncompressed), so that no image decoder runs when it is shown. The
// image shares the program's data; it is null when the resource is missing or
// does not hold a picture of this size.
[[nodiscard]] QImage compiledPicture(const QString& resource, QSize size, QImage::Format format);
