// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/exchange.h"

#include <array>

#include "protocol/formats.h"

namespace decoder_protocol {

using namespace picture_limits;

namespace {

bool sideWithin(std::int32_t side)
{
    // Zero passes here; checkRequest() separately requires each side to be at least 1.
    return side >= 0 && side <= kMaxSide;
}

// Counts and sizes a refusal may say: far beyond any the rules give, and
// short enough to write.
constexpr std::int64_t kMaxFigure = std::int64_t{1} << 40;

bool figureWithin(Figure kind, std::int64_t value)
{
    // A Format figure must index kFormatNames so that refusalOf() can name it. Every other kind
    // must lie from 0 to kMaxFigure, which is 1099511627776.
    if (kind == Figure::Format) {
        return value >= 0 && value < static_cast<std::int64_t>(kFormatNames.size());
    }
    return value >= 0 && value <= kMaxFigure;
}

} // namespace

Request requestFor(Kind kind, std::int64_t bytes, PictureFit fit)
{
    Request request;
    request.kind = kind;
    request.withinWidth = fit.within.width;
    request.withinHeight = fit.within.height;
    request.zoom = fit.zoom;
    // The byte count is narrowed to the request's 32-bit field; checkRequest() then bounds it by
    // kMaxFileBytes.
    request.bytes = static_cast<std::uint32_t>(bytes);
    return request;
}

std::optional<PictureFit> checkRequest(const Request& request)
{
    // A request passes only with the protocol's magic and version, a file within kMaxFileBytes, a
    // box of 1 to kMaxSide on each side, and a zoom of 1 or 2.
    if (request.magic != kMagic || request.version != kVersion || request.bytes > kMaxFileBytes ||
        !sideWithin(request.withinWidth) || !sideWithin(request.withinHeight) || request.withinWidth < 1 ||
        request.withinHeight < 1 || request.zoom < 1 || request.zoom > 2) {
        return std::nullopt;
    }
    return PictureFit{{request.withinWidth, request.withinHeight}, request.zoom};
}

bool isReady(const Answer& answer)
{
    return answer.magic == kMagic && answer.version == kVersion && answer.status == Status::Ready &&
           answer.payload == 0 && answer.figureCount == 0 && answer.reason == 0;
}

std::optional<std::int64_t> checkAnswer(const Answer& answer, const Request& request)
{
    // The answer is judged against the request that was sent, whose fit is recomputed here. A
    // request that fails its own check makes every answer invalid.
    const std::optional<PictureFit> fit = checkRequest(request);
    if (!fit || answer.magic != kMagic || answer.version != kVersion || answer.unused != 0) {
        return std::nullopt;
    }
    if (answer.status == Status::Refused) {
        const auto figures = decoderFigures(static_cast<Reason>(answer.reason));
        // A refusal must name a reason that decoderFigures() knows, carry exactly that reason's
        // number of figures, and leave every picture field at zero.
        if (!figures || answer.payload != 0 || answer.figureCount != figures->size() || answer.width != 0 ||
            answer.height != 0 || answer.imageWidth != 0 || answer.imageHeight != 0 || answer.alpha != 0) {
            return std::nullopt;
        }
        // All kMaxFigures slots are checked, and those past the reason's count must be zero, so
        // the fixed array carries no stray values.
        for (std::size_t i = 0; i < kMaxFigures; ++i) {
            const std::int64_t value = answer.figures[i]; // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
            if (i < figures->size() ? !figureWithin((*figures)[i], value) : value != 0) {
                return std::nullopt;
            }
        }
        // A refusal carries no payload, so 0 bytes follow it.
        return 0;
    }
    // A picture carries no reason and no figure count, and its alpha is 0 or 1.
    if (answer.status != Status::Picture || answer.reason != 0 || answer.figureCount != 0 || answer.alpha > 1) {
        return std::nullopt;
    }
    for (const std::int64_t value : answer.figures) {
        if (value != 0) {
            return std::nullopt;
        }
    }
    // The whole size must also pass sizeRefusal(), so a picture the size rules would refuse cannot
    // come back as decoded.
    if (answer.width < 1 || answer.height < 1 || sizeRefusal(answer.width, answer.height)) {
        return std::nullopt;
    }
    // The image is the whole picture at the size the request asked for, exactly.
    const Size image = shownSize({answer.width, answer.height}, *fit);
    if (image.isEmpty() || image != Size{answer.imageWidth, answer.imageHeight}) {
        return std::nullopt;
    }
    // Four bytes per pixel: a 300×200 image must announce 240000 bytes, the count returned for the
    // caller to read.
    const std::int64_t bytes = image.area() * 4;
    if (answer.payload != bytes) {
        return std::nullopt;
    }
    return bytes;
}

DecodeRefusal answerRefusal(const Answer& answer)
{
    DecodeRefusal refusal{static_cast<Reason>(answer.reason), {}};
    // The cap at kMaxFigures keeps an unchecked figureCount from reading past the array.
    for (std::uint32_t i = 0; i < answer.figureCount && i < kMaxFigures; ++i) {
        refusal.figures.push_back(answer.figures[i]); // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
    }
    return refusal;
}

std::optional<std::span<const Figure>> decoderFigures(Reason reason)
{
    // Each list gives the kind of each figure in order. kNone means the reason comes with no
    // figure, and std::nullopt means the decoder never sends that reason.
    static constexpr std::array<Figure, 0> kNone{};
    static constexpr std::array kFormat{Figure::Format};
    static constexpr std::array kCount{Figure::Count};
    static constexpr std::array kTwoCounts{Figure::Count, Figure::Count};
    static constexpr std::array kThreeCounts{Figure::Count, Figure::Count, Figure::Count};
    static constexpr std::array kTwoSizes{Figure::Bytes, Figure::Bytes};
    switch (reason) {
    case Reason::NotAPicture:
    case Reason::Compressed:
    case Reason::SizeUnreadable:
    case Reason::JpegLossless:
    case Reason::JpegHierarchical:
    case Reason::Damaged:
    case Reason::Truncated:
    case Reason::DecoderOutOfMemory: return kNone;
    case Reason::VectorPicture:
    case Reason::Document:
    case Reason::OtherFormat:
    case Reason::BmpCompressedAs: return kFormat;
    case Reason::JpegPrecision:
    case Reason::BmpCompression:
    case Reason::BmpHeader: return kCount;
    case Reason::HugePicture:
    case Reason::TooMuchToDecode:
    case Reason::TooManyScans: return kTwoCounts;
    case Reason::ProgressiveTooHeavy: return kThreeCounts;
    case Reason::TooMuchMetadata:
    case Reason::TooMuchMemory: return kTwoSizes;
    default: return std::nullopt;
    }
}

Answer readyAnswer()
{
    // This is a default-built Answer: nothing is set here beyond what Answer's own defaults give.
    return Answer{};
}

Answer pictureAnswer(Size whole, Size image, bool alpha)
{
    Answer answer;
    answer.status = Status::Picture;
    answer.width = whole.width;
    answer.height = whole.height;
    answer.imageWidth = image.width;
    answer.imageHeight = image.height;
    answer.alpha = alpha ? 1 : 0;
    // Four bytes per pixel, as checkAnswer() requires: a 120×80 image gives 38400.
    answer.payload = static_cast<std::uint32_t>(image.area() * 4);
    return answer;
}

Answer refusalAnswer(const DecodeRefusal& refusal)
{
    Answer answer;
    answer.status = Status::Refused;
    answer.reason = static_cast<std::uint32_t>(refusal.reason);
    // figureCount counts only the figures stored, at most kMaxFigures.
    for (std::size_t i = 0; i < refusal.figures.size() && i < kMaxFigures; ++i) {
        answer.figures[i] = refusal.figures[i]; // NOLINT(cppcoreguidelines-pro-bounds-constant-array-index)
        ++answer.figureCount;
    }
    return answer;
}

} // namespace decoder_protocol
