// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/decoder_protocol.h"

namespace decoder_protocol {

using namespace picture_limits;

namespace {

// Zero passes here, so empty sizes are left to later checks; anything negative or above kMaxSide
// fails.
bool sideWithin(std::int32_t side)
{
    return side >= 0 && side <= kMaxSide;
}

// The only characters a refusal's figures may hold; any other byte makes parseRefusal reject the
// whole refusal.
bool figureCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ',' || c == '.' ||
           c == ' ' || c == '-';
}

} // namespace

// The byte count is stored in 32 bits, and checkRequest accepts it only up to kMaxFileBytes.
Request requestFor(Kind kind, qint64 bytes, QSize visible, PictureFit fit)
{
    Request request;
    request.kind = kind;
    request.visibleWidth = visible.width();
    request.visibleHeight = visible.height();
    request.withinWidth = fit.within.width();
    request.withinHeight = fit.within.height();
    request.zoom = fit.zoom;
    request.bytes = static_cast<std::uint32_t>(bytes);
    return request;
}

// Magic and version must match this build, the file must be within kMaxFileBytes, each side within
// 0..kMaxSide and the zoom 1 or 2. A single bad field voids the whole request.
std::optional<Asked> checkRequest(const Request& request)
{
    if (request.magic != kMagic || request.version != kVersion || request.bytes > kMaxFileBytes ||
        !sideWithin(request.visibleWidth) || !sideWithin(request.visibleHeight) || !sideWithin(request.withinWidth) ||
        !sideWithin(request.withinHeight) || request.zoom < 1 || request.zoom > 2) {
        return std::nullopt;
    }
    return Asked{{request.visibleWidth, request.visibleHeight},
                 {{request.withinWidth, request.withinHeight}, request.zoom}};
}

// A Ready answer has nothing after it, so any nonzero payload count makes it malformed.
bool isReady(const Answer& answer)
{
    return answer.magic == kMagic && answer.version == kVersion && answer.status == Status::Ready &&
           answer.payload == 0;
}

// The window checks its own request again because the expected image size is derived from it. The
// result is the exact number of bytes to read after the answer.
std::optional<qint64> checkAnswer(const Answer& answer, const Request& request)
{
    const std::optional<Asked> asked = checkRequest(request);
    if (!asked || answer.magic != kMagic || answer.version != kVersion) {
        return std::nullopt;
    }
    if (answer.status == Status::Refused) {
        // A refusal must give a reason the decoder may give and carry at most kMaxRefusalPayload
        // bytes. Every size field must stay zero.
        if (!decoderMayGive(static_cast<Reason>(answer.reason)) || answer.payload > kMaxRefusalPayload ||
            answer.width != 0 || answer.height != 0 || answer.imageWidth != 0 || answer.imageHeight != 0) {
            return std::nullopt;
        }
        return answer.payload;
    }
    if (answer.status != Status::Picture || answer.reason != 0) {
        return std::nullopt;
    }
    // A picture whose size sizeRefusal objects to is treated as a malformed answer, not as a
    // refusal.
    if (answer.width < 1 || answer.height < 1 || sizeRefusal(answer.width, answer.height)) {
        return std::nullopt;
    }
    // The image is the part of the picture the request asked for, exactly.
    const QSize image = shownSize({answer.width, answer.height}, asked->visible, asked->fit);
    if (image.isEmpty() || image != QSize(answer.imageWidth, answer.imageHeight)) {
        return std::nullopt;
    }
    if (answer.format != static_cast<std::uint32_t>(kOpaqueFormat) &&
        answer.format != static_cast<std::uint32_t>(kAlphaFormat)) {
        return std::nullopt;
    }
    // For example, a 300×200 image must be followed by exactly 240000 bytes. The product is
    // computed in 64 bits.
    const qint64 bytes = static_cast<qint64>(image.width()) * image.height() * 4;
    if (answer.payload != bytes) {
        return std::nullopt;
    }
    return bytes;
}

// The payload is a run of figures, each one a length byte of 1..255 followed by that many bytes.
// For example, the bytes 3, '1', '2', '0' give the single figure "120". A zero length, a length
// past the end, a stray character or a count other than figureCount(reason) voids it.
std::optional<Refusal> parseRefusal(const Answer& answer, QByteArrayView payload)
{
    const auto reason = static_cast<Reason>(answer.reason);
    if (!decoderMayGive(reason) || payload.size() != static_cast<qsizetype>(answer.payload)) {
        return std::nullopt;
    }
    Refusal refusal{reason, {}};
    qsizetype pos = 0;
    while (pos < payload.size()) {
        const auto length = static_cast<unsigned char>(payload[pos]);
        ++pos;
        if (length == 0 || length > payload.size() - pos) {
            return std::nullopt;
        }
        const QByteArrayView figure = payload.sliced(pos, length);
        for (const char c : figure) {
            if (!figureCharacter(c)) {
                return std::nullopt;
            }
        }
        refusal.figures.append(QString::fromLatin1(figure));
        pos += length;
    }
    if (refusal.figures.size() != figureCount(reason)) {
        return std::nullopt;
    }
    return refusal;
}

bool decoderMayGive(Reason reason)
{
    switch (reason) {
    case Reason::NotAPicture:
    case Reason::VectorPicture:
    case Reason::Document:
    case Reason::Compressed:
    case Reason::OtherFormat:
    case Reason::SizeUnreadable:
    case Reason::HugePicture:
    case Reason::TooMuchToDecode:
    case Reason::TooManyScans:
    case Reason::TooMuchMetadata:
    case Reason::ProgressiveTooHeavy:
    case Reason::TooMuchMemory:
    case Reason::JpegLossless:
    case Reason::JpegHierarchical:
    case Reason::JpegPrecision:
    case Reason::BmpCompressedAs:
    case Reason::BmpCompression:
    case Reason::BmpHeader:
    case Reason::Damaged:
    case Reason::Truncated:
    case Reason::DecoderOutOfMemory: return true;
    default: return false;
    }
}

// A default Answer already holds the magic, the version, status Ready and a zero payload, which is
// what isReady expects.
Answer readyAnswer()
{
    return Answer{};
}

Answer pictureAnswer(QSize size, const QImage& image)
{
    Answer answer;
    answer.status = Status::Picture;
    answer.width = size.width();
    answer.height = size.height();
    answer.imageWidth = image.width();
    answer.imageHeight = image.height();
    answer.format = static_cast<std::uint32_t>(image.format());
    // Four bytes a pixel with no padding between rows, the exact count checkAnswer demands for
    // these dimensions.
    answer.payload = static_cast<std::uint32_t>(static_cast<qint64>(image.width()) * image.height() * 4);
    return answer;
}

QByteArray refusalPayload(const Refusal& refusal)
{
    QByteArray payload;
    for (const QString& figure : refusal.figures) {
        // Each figure is cut to 64 bytes, so its length always fits the one-byte prefix.
        const QByteArray bytes = figure.toLatin1().left(64);
        payload.append(static_cast<char>(bytes.size()));
        payload.append(bytes);
    }
    return payload;
}

// payloadBytes must be the size of refusalPayload's result, since parseRefusal rejects any
// mismatch with the bytes that follow.
Answer refusalAnswer(const Refusal& refusal, qint64 payloadBytes)
{
    Answer answer;
    answer.status = Status::Refused;
    answer.reason = static_cast<std::uint32_t>(refusal.reason);
    answer.payload = static_cast<std::uint32_t>(payloadBytes);
    return answer;
}

} // namespace decoder_protocol
