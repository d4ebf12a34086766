// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Card files made by the tests themselves: JPEG files built to be slow or
// heavy to decode, large legal pictures and photos stored on their side.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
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

// Pictures in formats a card may not be in, each built to overwhelm its decoder.

// An SVG picture of the given number of shapes.
inline QByteArray svgOfShapes(int shapes)
{
    QByteArray svg(R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="150" height="250">
)");
    for (int i = 0; i < shapes; ++i) {
        svg += QByteArray("<rect x=\"") + QByteArray::number(i % 150) + "\" y=\"" + QByteArray::number(i % 250) +
               "\" width=\"40\" height=\"40\" fill=\"#c03040\" opacity=\"0.5\"/>\n";
    }
    return svg + "</svg>\n";
}

// An SVG picture that carries a JPEG picture inside it.
inline QByteArray svgWithJpeg(const QByteArray& jpeg)
{
    return QByteArray(
               R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
               R"(width="150" height="250"><image width="150" height="250" xlink:href="data:image/jpeg;base64,)") +
           jpeg.toBase64() + "\"/></svg>\n";
}

// The bytes compressed with gzip, as a compressed SVG file is (by the system's gzip).
inline QByteArray gzip(const QByteArray& bytes)
{
    QProcess process;
    process.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    return process.readAllStandardOutput();
}

// A PDF document of one page, filled with the given number of rectangles.
inline QByteArray pdfOfFills(int fills)
{
    QByteArray page;
    for (int i = 0; i < fills; ++i) {
        page += QByteArray::number(i % 150) + " " + QByteArray::number(i % 250) + " 40 40 re f\n";
    }
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 150 250] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page + "endstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    return pdf + "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
}

// A little-endian TIFF picture of 32-bit floating-point RGB samples, one strip,
// uncompressed: width x height x 12 bytes of pixels.
inline QByteArray floatTiff(int width, int height)
{
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&tiff](unsigned value) {
        tiff += static_cast<char>(value & 0xFFU);
        tiff += static_cast<char>((value >> 8U) & 0xFFU);
    };
    const auto u32 = [&](unsigned value) {
        u16(value & 0xFFFFU);
        u16(value >> 16U);
    };
    const unsigned pixels = static_cast<unsigned>(width) * static_cast<unsigned>(height) * 12;
    constexpr unsigned kEntries = 10;
    const unsigned ifd = 8;
    const unsigned extra = ifd + 2 + kEntries * 12 + 4; // the bits per sample and sample formats, then the pixels
    u32(ifd);
    u16(kEntries);
    const auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    entry(256, 4, 1, static_cast<unsigned>(width));  // ImageWidth
    entry(257, 4, 1, static_cast<unsigned>(height)); // ImageLength
    entry(258, 3, 3, extra);                         // BitsPerSample: 32, 32, 32
    entry(259, 3, 1, 1);                             // Compression: none
    entry(262, 3, 1, 2);                             // PhotometricInterpretation: RGB
    entry(273, 4, 1, extra + 12);                    // StripOffsets
    entry(277, 3, 1, 3);                             // SamplesPerPixel
    entry(278, 4, 1, static_cast<unsigned>(height)); // RowsPerStrip
    entry(279, 4, 1, pixels);                        // StripByteCounts
    entry(339, 3, 3, extra + 6);                     // SampleFormat: floating point
    u32(0);
    for (int i = 0; i < 3; ++i) {
        u16(32);
    }
    for (int i = 0; i < 3; ++i) {
        u16(3);
    }
    return tiff + QByteArray(static_cast<qsizetype>(pixels), '\0');
}

// An uncompressed 24-bit TGA picture (a format with no signature).
inline QByteArray tga(int width, int height)
{
    QByteArray header(18, '\0');
    header[2] = 2; // uncompressed true colour
    header[12] = static_cast<char>(width & 0xFF);
    header[13] = static_cast<char>(width >> 8);
    header[14] = static_cast<char>(height & 0xFF);
    header[15] = static_cast<char>(height >> 8);
    header[16] = 24;
    return header + QByteArray(static_cast<qsizetype>(width) * height * 3, '\x40');
}

} // namespace hostile
