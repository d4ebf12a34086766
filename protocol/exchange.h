// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the window's process and the decoder process say to each other over
// their socket. The window sends a request and the file's bytes; the decoder
// answers with the picture's pixels, or a refusal: a reason and numbers, never
// words. Both run from the same build on the same machine, so the numbers
// travel in its own byte order; the version changes whenever the layout does.
// Each side reads what the other sends as untrusted: every size is checked
// before it is used.
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/limits.h"

namespace decoder_protocol {

inline constexpr std::uint32_t kMagic = 0x44525651; // "QVRD"
inline constexpr std::uint32_t kVersion = 2;

enum class Kind : std::uint32_t {
    Decode = 1,
    // Understood by the decoder's test build alone; the program's decoder
    // ends on them as on any request it does not know. Each does what a
    // decoder taken over by a file could do.
    TestSpin = 0x100, // computes without end
    TestAllocate,     // takes memory without end
    TestCrash,        // dies of a segmentation fault
    TestHang,         // waits without end, computing nothing
    TestOpenFile,     // tries to open a file, and says how it went as a figure
    TestTrickle,      // computes without end, sending a byte of its answer now and then
    TestSpinAfter,    // answers, then computes without end
    TestFlood,        // answers before the request's bytes are read, again and again
    TestCall,         // makes a system call its confinement forbids, named by the file's bytes
};

struct Request {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    Kind kind = Kind::Decode;
    std::int32_t withinWidth = 0;
    std::int32_t withinHeight = 0;
    std::int32_t zoom = 1;
    std::uint32_t bytes = 0; // the file's bytes, which follow
};

enum class Status : std::uint32_t {
    Ready = 1,   // the decoder has started and takes requests
    Picture = 2, // the image's rows follow, 4 bytes a pixel, nothing between them
    Refused = 3, // nothing follows: the reason and its figures are in the answer
};

inline constexpr int kMaxFigures = 3;

struct Answer {
    std::uint32_t magic = kMagic;
    std::uint32_t version = kVersion;
    Status status = Status::Ready;
    std::int32_t width = 0; // the whole picture, upright
    std::int32_t height = 0;
    std::int32_t imageWidth = 0; // the image that follows
    std::int32_t imageHeight = 0;
    std::uint32_t alpha = 0;  // 1: premultiplied ARGB pixels; 0: opaque ones (0xFFRRGGBB)
    std::uint32_t reason = 0; // a Reason, when refused
    std::uint32_t figureCount = 0;
    std::int64_t figures[kMaxFigures] = {}; // NOLINT(modernize-avoid-c-arrays): a wire layout
    std::uint32_t payload = 0;              // bytes that follow
    std::uint32_t unused = 0;
};

[[nodiscard]] Request requestFor(Kind kind, std::int64_t bytes, PictureFit fit);
// The fit a request asks for, as the decoder reads it; nothing when a field is
// out of bounds.
[[nodiscard]] std::optional<PictureFit> checkRequest(const Request& request);

// The window's side: whether an answer to `request` is well made, and how
// many bytes follow it; nothing when it is not.
[[nodiscard]] bool isReady(const Answer& answer);
[[nodiscard]] std::optional<std::int64_t> checkAnswer(const Answer& answer, const Request& request);
// The refusal a well-made refusing answer holds.
[[nodiscard]] DecodeRefusal answerRefusal(const Answer& answer);

// What each figure of a reason's text is, as the decoder gives it: a count,
// a size in bytes (written in megabytes), or a format (see NamedFormat).
enum class Figure { Count, Bytes, Format };
// The figures the decoder gives with `reason`; nothing when the decoder may
// not give that reason.
[[nodiscard]] std::optional<std::span<const Figure>> decoderFigures(Reason reason);

// The decoder's side.
[[nodiscard]] Answer readyAnswer();
[[nodiscard]] Answer pictureAnswer(Size whole, Size image, bool alpha);
[[nodiscard]] Answer refusalAnswer(const DecodeRefusal& refusal);

} // namespace decoder_protocol
