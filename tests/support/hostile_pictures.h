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

#include <array>

#include <zlib.h>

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

// The JPEG with a second frame header after its scan, of 5792 x 5792 and
// four components, which the decoder would size everything from.
inline QByteArray withSecondFrameHeader(const QByteArray& jpeg)
{
    const qsizetype end = jpeg.indexOf(QByteArray("\xFF\xD9", 2));
    const QByteArray frame("\x08\x16\xA0\x16\xA0\x04\x01\x11\x00\x02\x11\x00\x03\x11\x00\x04\x11\x00", 18);
    return jpeg.left(end) + segment(0xC0, frame) + jpeg.mid(end);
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

// The JPEG with a byte where a marker should be, before its quantisation tables.
inline QByteArray withStrayByte(const QByteArray& jpeg)
{
    const qsizetype at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return jpeg.left(at) + QByteArray("\0", 1) + jpeg.mid(at);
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

// PNG, GIF and BMP files built byte by byte, to reach what Qt's writers never write.

inline void appendBig32(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFFU));
    }
}

inline void appendLittle(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFFU));
    }
}

// A PNG chunk with its checksum (or a wrong one).
inline QByteArray pngChunk(const char* type, const QByteArray& data, bool rightChecksum = true)
{
    QByteArray chunk;
    appendBig32(chunk, static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()));
    appendBig32(chunk, rightChecksum ? static_cast<quint32>(crc) : static_cast<quint32>(crc) ^ 1U);
    chunk.insert(4, body);
    return chunk;
}

// zlib data of `bytes` followed by `zeros` zero bytes, compressed as it goes.
inline QByteArray zlibStream(const QByteArray& bytes, qint64 zeros = 0)
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray out;
    std::array<Bytef, 64 * 1024> buffer{};
    const QByteArray zeroBlock(1024 * 1024, '\0');
    const auto feed = [&](const QByteArray& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = static_cast<uInt>(in.size());
        do {
            stream.next_out = buffer.data();
            stream.avail_out = buffer.size();
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()),
                       static_cast<qsizetype>(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(bytes, Z_NO_FLUSH);
    for (; zeros > 0; zeros -= zeroBlock.size()) {
        feed(zeroBlock.left(static_cast<qsizetype>(std::min<qint64>(zeros, zeroBlock.size()))), Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// zlib data of `zeros` zero bytes in dynamic Huffman blocks of `perBlock`
// bytes each: legal, and each block makes the inflater build its code tables.
// Each block codes two symbols, the zero byte and the block's end, a bit each.
inline QByteArray zlibOfTinyDynamicBlocks(qint64 zeros, int perBlock)
{
    QByteArray out("\x78\x01", 2);
    std::uint64_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int width) { // least significant bit first
        bits |= static_cast<std::uint64_t>(value) << count;
        count += width;
        while (count >= 8) {
            out.append(static_cast<char>(bits & 0xFFU));
            bits >>= 8U;
            count -= 8;
        }
    };
    for (qint64 left = zeros; left > 0; left -= perBlock) {
        put(left <= perBlock ? 1 : 0, 1); // the last block
        put(2, 2);                        // dynamic codes
        put(0, 5);                        // 257 literal/length codes
        put(0, 5);                        // 1 distance code
        put(14, 4);                       // 18 code length codes, in their order 16, 17, 18, 0, 8, ... 1
        for (const int length : {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}) {
            put(static_cast<std::uint32_t>(length), 3);
        }
        // Code length codes: 1 is "0", 0 is "10", 18 is "11" (first bit lowest).
        put(0, 1); // literal 0: length 1
        put(3, 2); // 18: 138 zeros (literals 1 to 138)
        put(127, 7);
        put(3, 2); // 18: 117 zeros (literals 139 to 255)
        put(106, 7);
        put(0, 1); // the end of block: length 1
        put(1, 2); // the one distance code: length 0
        const qint64 here = std::min<qint64>(left, perBlock);
        for (qint64 i = 0; i < here; ++i) {
            put(0, 1); // literal 0
        }
        put(1, 1); // the end of block
    }
    put(0, 7);                                                             // to a byte
    appendBig32(out, static_cast<quint32>(((zeros % 65521) << 16U) | 1U)); // Adler-32 of zeros
    return out;
}

struct PngHeader {
    int width;
    int height;
    int depth = 8;
    int colourType = 2; // RGB
    bool interlaced = false;
};

// The unfiltered rows (each with filter byte 0) of a PNG picture, passes one
// after the other when interlaced; sample bytes from a gradient.
inline QByteArray pngRows(const PngHeader& h)
{
    static const std::array<int, 5> kChannels{1, 0, 3, 1, 2};
    const int channels = h.colourType == 6 ? 4 : kChannels[static_cast<std::size_t>(h.colourType)];
    const auto rows = [&](int columns, int count, QByteArray& out) {
        const qint64 bytes = (static_cast<qint64>(columns) * channels * h.depth + 7) / 8;
        for (int y = 0; y < count; ++y) {
            out.append('\0');
            for (qint64 x = 0; x < bytes; ++x) {
                out.append(static_cast<char>((x * 7 + y * 13) & 0xFF));
            }
        }
    };
    QByteArray out;
    if (!h.interlaced) {
        rows(h.width, h.height, out);
        return out;
    }
    constexpr std::array<int, 7> kX0{0, 4, 0, 2, 0, 1, 0};
    constexpr std::array<int, 7> kDx{8, 8, 4, 4, 2, 2, 1};
    constexpr std::array<int, 7> kY0{0, 0, 4, 0, 2, 0, 1};
    constexpr std::array<int, 7> kDy{8, 8, 8, 4, 4, 2, 2};
    for (std::size_t p = 0; p < 7; ++p) {
        const int columns = (h.width - kX0[p] + kDx[p] - 1) / kDx[p];
        const int count = (h.height - kY0[p] + kDy[p] - 1) / kDy[p];
        if (columns > 0 && count > 0) {
            rows(columns, count, out);
        }
    }
    return out;
}

// A PNG file: its header, the given chunks before the data, then the data.
inline QByteArray pngFile(const PngHeader& h, const QByteArray& zlibData, const QByteArray& before = {},
                          bool end = true)
{
    QByteArray ihdr;
    appendBig32(ihdr, static_cast<quint32>(h.width));
    appendBig32(ihdr, static_cast<quint32>(h.height));
    ihdr.append(static_cast<char>(h.depth));
    ihdr.append(static_cast<char>(h.colourType));
    ihdr.append('\0');
    ihdr.append('\0');
    ihdr.append(static_cast<char>(h.interlaced ? 1 : 0));
    QByteArray file = QByteArray("\x89PNG\r\n\x1A\n") + pngChunk("IHDR", ihdr) + before;
    for (qsizetype at = 0; at < zlibData.size(); at += 65536) {
        file += pngChunk("IDAT", zlibData.mid(at, 65536));
    }
    return end ? file + pngChunk("IEND", {}) : file;
}

inline QByteArray png(const PngHeader& h)
{
    return pngFile(h, zlibStream(pngRows(h)));
}

// A compressed text chunk (zTXt) that inflates to this many bytes.
inline QByteArray compressedText(qint64 inflated)
{
    return pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlibStream({}, inflated));
}

// GIF: data of a picture of 8-bit indices, as LZW codes that each stand for
// one pixel (a clear code every 250 keeps them 9 bits long), in sub-blocks;
// `after` more pixel codes follow the picture's last one, then the end code;
// `clearsFirst` clear codes come before the first.
inline QByteArray gifCodes(int pixels, qint64 after = 0, int index = 1, qint64 clearsFirst = 0)
{
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](quint32 value) {
        bits |= value << count;
        count += 9;
        while (count >= 8) {
            data.append(static_cast<char>(bits & 0xFFU));
            bits >>= 8U;
            count -= 8;
        }
    };
    constexpr quint32 kClear = 256;
    constexpr quint32 kEnd = 257;
    for (qint64 i = 0; i < clearsFirst; ++i) {
        code(kClear);
    }
    const qint64 total = pixels + after;
    for (qint64 i = 0; i < total; ++i) {
        if (i % 250 == 0) {
            code(kClear);
        }
        code(static_cast<quint32>(index));
    }
    code(kEnd);
    if (count > 0) {
        data.append(static_cast<char>(bits & 0xFFU));
    }
    QByteArray blocks(1, '\x08'); // the minimum code size
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        blocks.append(static_cast<char>(block.size()));
        blocks += block;
    }
    return blocks + QByteArray(1, '\0');
}

// A GIF file of a screen of the given size with one frame (or two) of one colour
// at (0, 0); the picture's data as gifCodes makes it.
inline QByteArray gifFile(QSize screen, QSize frame, const QByteArray& codes, bool interlaced = false, int frames = 1)
{
    QByteArray gif("GIF89a");
    appendLittle(gif, static_cast<quint32>(screen.width()), 2);
    appendLittle(gif, static_cast<quint32>(screen.height()), 2);
    gif += QByteArray("\xF7\0\0", 3); // a global colour map of 256 entries
    for (int i = 0; i < 256; ++i) {
        gif += i == 1 ? QByteArray("\xC0\x30\x40", 3) : i == 2 ? QByteArray("\x20\x40\xC0", 3) : QByteArray(3, '\0');
    }
    for (int f = 0; f < frames; ++f) {
        gif += QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // a delay, no transparency
        gif += ',';
        appendLittle(gif, 0, 4);
        appendLittle(gif, static_cast<quint32>(frame.width()), 2);
        appendLittle(gif, static_cast<quint32>(frame.height()), 2);
        gif += static_cast<char>(interlaced ? 0x40 : 0x00);
        gif += f == 0 ? codes : gifCodes(frame.width() * frame.height(), 0, 2);
    }
    return gif + ";";
}

// BMP: the file and information headers (40 bytes) of a picture whose pixel
// data follows at once, then `pixels`.
inline QByteArray bmpFile(int width, int height, int bitsPerPixel, quint32 compression, const QByteArray& palette,
                          const QByteArray& pixels)
{
    QByteArray bmp("BM");
    const quint32 offset = 14 + 40 + static_cast<quint32>(palette.size());
    appendLittle(bmp, offset + static_cast<quint32>(pixels.size()), 4);
    appendLittle(bmp, 0, 4);
    appendLittle(bmp, offset, 4);
    appendLittle(bmp, 40, 4);
    appendLittle(bmp, static_cast<quint32>(width), 4);
    appendLittle(bmp, static_cast<quint32>(height), 4); // negative: top-down
    appendLittle(bmp, 1, 2);
    appendLittle(bmp, static_cast<quint32>(bitsPerPixel), 2);
    appendLittle(bmp, compression, 4);
    appendLittle(bmp, static_cast<quint32>(pixels.size()), 4);
    appendLittle(bmp, 2835, 4);
    appendLittle(bmp, 2835, 4);
    appendLittle(bmp, static_cast<quint32>(palette.size() / 4), 4);
    appendLittle(bmp, 0, 4);
    return bmp + palette + pixels;
}

// 24-bit rows, each padded to 4 bytes: the top rows red, the bottom ones blue,
// in the order given (top first when topDown).
inline QByteArray bmpRows(int width, int height, bool topDown)
{
    const qsizetype stride = (static_cast<qsizetype>(width) * 3 + 3) / 4 * 4;
    QByteArray rows;
    for (int i = 0; i < height; ++i) {
        const int y = topDown ? i : height - 1 - i;
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<char>(y < height / 2 ? 0x20 : 0xC0);     // blue
            row[x * 3 + 2] = static_cast<char>(y < height / 2 ? 0xC0 : 0x20); // red
        }
        rows += row;
    }
    return rows;
}

// An RLE8 picture's palette: index 0 black, 1 red, 2 blue.
inline QByteArray rlePalette()
{
    return QByteArray("\0\0\0\0\x40\x30\xC0\0\xC0\x40\x20\0", 12);
}

} // namespace hostile
