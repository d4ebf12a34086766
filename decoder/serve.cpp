// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/serve.h"

#include <cerrno>
#include <new>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include "decoder/allocation.h"
#include "decoder/confinement.h"
#include "decoder/picture.h"
#include "decoder/scale.h"

using namespace decoder_protocol;

namespace {

// Premultiplies the picture and sends a header followed by its pixels, four bytes each, or else
// sends the refusal; false when the channel is gone.
bool answer(int channel, Decoded decoded)
{
    if (decoded.refusal) {
        const Reason reason = decoded.refusal->reason;
        // The allocation flag is cleared before each request. When it is set, a Damaged or
        // Truncated result came with a failed allocation during this decode, so it is reported as
        // running out of memory instead.
        if (allocationFailed() && (reason == Reason::Damaged || reason == Reason::Truncated)) {
            return sendRefusal(channel, {Reason::DecoderOutOfMemory, {}});
        }
        return sendRefusal(channel, *decoded.refusal);
    }
    Image& image = decoded.image;
    premultiply(image);
    const Answer header = pictureAnswer(decoded.size, image.size, image.alpha);
    return sendAll(channel, &header, sizeof header) &&
           sendAll(channel, image.pixels.data(), static_cast<std::int64_t>(image.pixels.size() * 4));
}

} // namespace

bool readAll(int channel, void* data, std::int64_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        // A short read is continued from where it stopped; a return of 0 means the other side
        // closed the channel.
        const ssize_t received = ::read(channel, at, static_cast<std::size_t>(size));
        if (received > 0) {
            at += received;
            size -= received;
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool sendAll(int channel, const void* data, std::int64_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::send(channel, at, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent > 0) {
            at += sent;
            size -= sent;
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool sendRefusal(int channel, const DecodeRefusal& refusal)
{
    const Answer header = refusalAnswer(refusal);
    return sendAll(channel, &header, sizeof header);
}

int runDecoder(int channel, TestAction test)
{
    // Exit status 1 marks a failed confinement or an unusable request; 0 comes when the channel is
    // gone or after reporting lack of memory.
    if (!confine(channel)) {
        return 1;
    }
    const Answer ready = readyAnswer();
    if (!sendAll(channel, &ready, sizeof ready)) {
        return 0;
    }
    for (;;) {
        Request request;
        if (!readAll(channel, &request, sizeof request)) {
            return 0; // the window's process closed the channel
        }
        // A request that fails the check ends the decoder, with its bytes left unread.
        const std::optional<PictureFit> fit = checkRequest(request);
        if (!fit) {
            return 1;
        }
        resetAllocationFailed();
        // A flood test is handed over before any payload is read, and the decoder ends after it.
        if (test != nullptr && request.kind == Kind::TestFlood) {
            (void)test(request.kind, {}, channel);
            return 1;
        }
        try {
            // Allocating the payload buffer can itself throw bad_alloc, which the handler below
            // turns into a refusal.
            std::string bytes(request.bytes, '\0');
            if (!readAll(channel, bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
                return 0;
            }
            if (test != nullptr && test(request.kind, bytes, channel)) {
                continue;
            }
            if (request.kind != Kind::Decode) {
                return 1;
            }
            if (!answer(channel, decodePicture(std::move(bytes), *fit))) {
                return 0;
            }
        } catch (const std::bad_alloc&) {
            // What was decoding cannot go on: the decoder says so and ends,
            // and the window's process starts a new one for the next picture.
            (void)sendRefusal(channel, {Reason::DecoderOutOfMemory, {}});
            return 0;
        }
    }
}
