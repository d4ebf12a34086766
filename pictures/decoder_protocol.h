// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the window's process and the decoder process say to each other over
// their socket. The window sends a request and the file's bytes; the decoder
// answers with the picture's pixels or a refusal. Both run from the same
// build on the same machine, so the numbers travel in its own byte order; the
// version changes whenever the layout does. Each side reads what the other
// sends as untrusted: every size is checked before it is used.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <optional>

#include "pictures/picture_read.h"

namespace decoder_protocol {

inline constexpr std::uint32_t kMagic = 0x44525651; // "QVRD"
inline constexpr std::uint32_t kVersion = 1;

enum class Kind : std::uint32_t {
    Decode = 1,
    // Understood by the decoder's test build alone; the program's decoder
    // ends on them as on any request it does not know.
    TestSpin = 0x100, // computes without end
    TestAllocate,     // takes memory without end
    TestCrash,        // dies of a segmentation fault
    TestHang,         // waits without end, computing nothing
    TestOpenFile,     // tries to open a file and says how it went
};

struct Request {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    Kind kind = Kind::Decode;
    std::int32_t visibleWidth = 0;
    std::int32_t visibleHeight = 0;
    std::int32_t withinWidth = 0;
    std::int32_t withinHeight = 0;
    std::int32_t zoom = 1;
    std::uint32_t bytes = 0; // the file's bytes, which follow
};

enum class Status : std::uint32_t {
    Ready = 1,   // the decoder has started and takes requests
    Picture = 2, // the image's rows follow, 4 bytes a pixel, nothing between them
    Refused = 3, // the figures of the refusal follow (see refusalPayload)
};

struct Answer {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    Status status = Status::Ready;
    std::int32_t width = 0; // the whole picture, upright
    std::int32_t height = 0;
    std::int32_t imageWidth = 0; // the image that follows
    std::int32_t imageHeight = 0;
    std::uint32_t format = 0;  // a QImage::Format, one of kPictureFormats
    std::uint32_t reason = 0;  // a Reason, when refused
    std::uint32_t payload = 0; // bytes that follow
};

// The formats a picture travels in: the ones the screen takes as they are.
inline constexpr QImage::Format kOpaqueFormat = QImage::Format_RGB32;
inline constexpr QImage::Format kAlphaFormat = QImage::Format_ARGB32_Premultiplied;

// A refusal's figures travel as short strings of letters, digits and the
// French decimal comma, at most this many bytes in all.
inline constexpr std::uint32_t kMaxRefusalPayload = 256;

[[nodiscard]] Request requestFor(Kind kind, qint64 bytes, QSize visible, PictureFit fit);
// The sizes of a request, as the decoder reads them; nothing when a field is
// out of bounds.
struct Asked {
    QSize visible;
    PictureFit fit;
};
[[nodiscard]] std::optional<Asked> checkRequest(const Request& request);

// The window's side: whether an answer to `request` is well made, and how
// many bytes follow it; nothing when it is not.
[[nodiscard]] bool isReady(const Answer& answer);
[[nodiscard]] std::optional<qint64> checkAnswer(const Answer& answer, const Request& request);
// The refusal an answer's figures make; nothing when they do not make one.
[[nodiscard]] std::optional<Refusal> parseRefusal(const Answer& answer, QByteArrayView payload);
// The reasons a decoder may give.
[[nodiscard]] bool decoderMayGive(Reason reason);

// The decoder's side.
[[nodiscard]] Answer readyAnswer();
[[nodiscard]] Answer pictureAnswer(QSize size, const QImage& image);
[[nodiscard]] QByteArray refusalPayload(const Refusal& refusal);
[[nodiscard]] Answer refusalAnswer(const Refusal& refusal, qint64 payloadBytes);

} // namespace decoder_protocol
