#pragma once

// Card files made by the tests themselves: JPEG files built to be slow or
// heavy to decode, large legal pictures and photos stored on their side.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSize>

namespace hostile {

// A picture with smooth colour areas and a grid, so that a part read alone can
// be compared with the same part of the whole.
inline QImage pattern(QSize size, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(size, format);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(200, 40, 60));
    gradient.setColorAt(1, QColor(40, 60, 200));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(Qt::white, 4));
    for (int x = 0; x < size.width(); x += 64) {
        painter.drawLine(x, 0, x, size.height());
    }
    for (int y = 0; y < size.height(); y += 64) {
        painter.drawLine(0, y, size.width(), y);
    }
    painter.fillRect(QRect(0, 0, 40, 40), Qt::yellow); // the top-left corner, to tell the picture's way up
    return picture;
}

inline QByteArray encode(const QImage& picture, bool progressive = false, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A JPEG segment: marker, big-endian length, payload.
inline QByteArray segment(unsigned char marker, const QByteArray& payload)
{
    const qsizetype length = payload.size() + 2;
    QByteArray bytes;
    bytes.append(static_cast<char>(0xFF));
    bytes.append(static_cast<char>(marker));
    bytes.append(static_cast<char>((length >> 8) & 0xFF));
    bytes.append(static_cast<char>(length & 0xFF));
    return bytes + payload;
}

// A progressive JPEG whose last scan is repeated until it has this many scans.
inline QByteArray withScans(const QByteArray& progressiveJpeg, int scans)
{
    const qsizetype lastScan = progressiveJpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = progressiveJpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    const int has = static_cast<int>(progressiveJpeg.count(QByteArray("\xFF\xDA", 2)));
    const QByteArray repeated = progressiveJpeg.mid(lastScan, end - lastScan);
    QByteArray bytes = progressiveJpeg.left(end);
    for (int i = has; i < scans; ++i) {
        bytes += repeated;
    }
    return bytes + QByteArray("\xFF\xD9", 2);
}

// The JPEG with this many bytes of segments of the given marker (comments:
// 0xFE; APP1: 0xE1; APP15: 0xEF) right after its start.
inline QByteArray withPadding(const QByteArray& jpeg, qint64 bytes, unsigned char marker)
{
    constexpr int kLargestPayload = 65533;
    QByteArray padding;
    padding.reserve(static_cast<qsizetype>(bytes + bytes / kLargestPayload * 4 + 4));
    while (bytes > 0) {
        const int payload = static_cast<int>(std::min<qint64>(bytes, kLargestPayload));
        padding += segment(marker, QByteArray(payload, 'x'));
        bytes -= payload;
    }
    return jpeg.left(2) + padding + jpeg.mid(2);
}

// The JPEG with an EXIF orientation (1 to 8) in an APP1 segment after its start.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);       // big-endian TIFF header, first IFD at 8
    exif += QByteArray("\0\x01", 2);                   // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    exif += QByteArray("\0", 1) + static_cast<char>(orientation) + QByteArray("\0\0", 2);
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    return jpeg.left(2) + segment(0xE1, exif) + jpeg.mid(2);
}

} // namespace hostile
