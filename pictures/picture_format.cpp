// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/picture_format.h"

#include <algorithm>
#include <array>

#include <QStringList>

namespace {

// The formats that are read, by their first bytes, with Qt's name for each.
struct ReadFormat {
    QByteArrayView start;
    Format format;
};
const std::array<ReadFormat, 5> kRead{{
    {"\xFF\xD8\xFF", Format::Jpeg},
    {"\x89PNG\r\n\x1A\n", Format::Png},
    {"GIF87a", Format::Gif},
    {"GIF89a", Format::Gif},
    {"BM", Format::Bmp},
}};

// The formats that Qt or its plug-ins would read and the program refuses.
struct RefusedFormat {
    QByteArrayView start;
    Reason reason;
    const char* name; // as the refusal names it
};
const std::array<RefusedFormat, 8> kRefused{{
    {"%PDF-", Reason::Document, "PDF"},
    {QByteArrayView("\x1F\x8B", 2), Reason::Compressed, ""},
    {QByteArrayView("II*\0", 4), Reason::OtherFormat, "TIFF"},
    {QByteArrayView("MM\0*", 4), Reason::OtherFormat, "TIFF"},
    {"\x8AMNG\r\n\x1A\n", Reason::OtherFormat, "MNG"},
    {"icns", Reason::OtherFormat, "ICNS"},
    {"/* XPM */", Reason::OtherFormat, "XPM"},
    {"#define", Reason::OtherFormat, "XBM"},
}};

// Icons and cursors: a zero, the kind (1 or 2), then how many pictures
// (TGA pictures may start as the first two).
bool isIcon(QByteArrayView bytes)
{
    return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0 &&
           (bytes[4] != 0 || bytes[5] != 0);
}

bool isWebP(QByteArrayView bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP";
}

// P1 to P7 and a blank: the portable maps (PBM, PGM, PPM, PAM).
bool isPortableMap(QByteArrayView bytes)
{
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           QByteArrayView(" \t\r\n").contains(bytes[2]);
}

// Text with an <svg> element near its start (after an XML declaration,
// comments or a document type), which is what an SVG reader looks for.
bool isSvg(QByteArrayView bytes)
{
    QByteArrayView text = bytes.first(std::min<qsizetype>(bytes.size(), 4096));
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    text = text.trimmed();
    return text.startsWith('<') && text.contains("<svg");
}

PictureFormat refused(Reason reason, const char* name)
{
    return {{}, Refusal{reason, *name != '\0' ? QStringList{QLatin1String(name)} : QStringList{}}};
}

} // namespace

PictureFormat pictureFormat(QByteArrayView bytes)
{
    for (const ReadFormat& format : kRead) {
        if (bytes.startsWith(format.start)) {
            return {format.format, std::nullopt};
        }
    }
    for (const RefusedFormat& format : kRefused) {
        if (bytes.startsWith(format.start)) {
            return refused(format.reason, format.name);
        }
    }
    if (isIcon(bytes)) {
        return refused(Reason::OtherFormat, bytes[2] == 1 ? "ICO" : "CUR");
    }
    if (isWebP(bytes)) {
        return refused(Reason::OtherFormat, "WebP");
    }
    if (isPortableMap(bytes)) {
        return refused(Reason::OtherFormat, "PNM");
    }
    if (isSvg(bytes)) {
        return refused(Reason::VectorPicture, "SVG");
    }
    return refused(Reason::NotAPicture, "");
}
