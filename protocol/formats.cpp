// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/formats.h"

#include <algorithm>

namespace {

struct ReadFormat {
    ByteView start;
    Format format;
};
constexpr std::array<ReadFormat, 5> kRead{{
    {"\xFF\xD8\xFF", Format::Jpeg},
    {"\x89PNG\r\n\x1A\n", Format::Png},
    {"GIF87a", Format::Gif},
    {"GIF89a", Format::Gif},
    {"BM", Format::Bmp},
}};

// The formats that image libraries would read and the program refuses.
struct RefusedFormat {
    ByteView start;
    Reason reason;
    std::optional<NamedFormat> name; // as the refusal names it
};
const std::array<RefusedFormat, 8> kRefused{{
    {"%PDF-", Reason::Document, NamedFormat::Pdf},
    {ByteView("\x1F\x8B", 2), Reason::Compressed, std::nullopt},
    {ByteView("II*\0", 4), Reason::OtherFormat, NamedFormat::Tiff},
    {ByteView("MM\0*", 4), Reason::OtherFormat, NamedFormat::Tiff},
    {"\x8AMNG\r\n\x1A\n", Reason::OtherFormat, NamedFormat::Mng},
    {"icns", Reason::OtherFormat, NamedFormat::Icns},
    {"/* XPM */", Reason::OtherFormat, NamedFormat::Xpm},
    {"#define", Reason::OtherFormat, NamedFormat::Xbm},
}};

// Icons and cursors: a zero, the kind (1 or 2), then how many pictures
// (TGA pictures may start as the first two).
bool isIcon(ByteView bytes)
{
    return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0 &&
           (bytes[4] != 0 || bytes[5] != 0);
}

bool isWebP(ByteView bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == ByteView("WEBP");
}

// P1 to P7 and a blank: the portable maps (PBM, PGM, PPM, PAM).
bool isPortableMap(ByteView bytes)
{
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           std::string_view(" \t\r\n").find(bytes[2]) != std::string_view::npos;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Text with an <svg> element near its start (after an XML declaration,
// comments or a document type), which is what an SVG reader looks for.
bool isSvg(ByteView bytes)
{
    std::string_view text = bytes.first(std::min<std::int64_t>(bytes.size(), 4096)).text();
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    return text.starts_with('<') && text.find("<svg") != std::string_view::npos;
}

PictureFormat refused(Reason reason, std::optional<NamedFormat> name)
{
    DecodeRefusal refusal{reason, {}};
    if (name) {
        refusal.figures.push_back(static_cast<std::int64_t>(*name));
    }
    return {std::nullopt, std::move(refusal)};
}

} // namespace

PictureFormat pictureFormat(ByteView bytes)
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
        return refused(Reason::OtherFormat, bytes[2] == 1 ? NamedFormat::Ico : NamedFormat::Cur);
    }
    if (isWebP(bytes)) {
        return refused(Reason::OtherFormat, NamedFormat::WebP);
    }
    if (isPortableMap(bytes)) {
        return refused(Reason::OtherFormat, NamedFormat::Pnm);
    }
    if (isSvg(bytes)) {
        return refused(Reason::VectorPicture, NamedFormat::Svg);
    }
    return refused(Reason::NotAPicture, std::nullopt);
}
