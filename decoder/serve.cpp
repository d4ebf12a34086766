// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/serve.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <new>
#include <utility>

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "decoder/allocation.h"
#include "decoder/confinement.h"
#include "decoder/picture.h"

using namespace decoder_protocol;
using namespace picture_limits;

namespace {

int answerChannel = -1;

// Beyond this, a file or its pixels take memory worth giving back.
constexpr qint64 kTrimAfterBytes = qint64{1024} * 1024;

bool readAll(int channel, void* data, qint64 size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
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

Refusal outOfMemory()
{
    return {Reason::DecoderOutOfMemory, {megabytes(kDecoderMemoryBytes)}};
}

// An allocation by `new` that failed: the picture is refused for want of
// memory, and the decoder ends, since what was decoding cannot go on.
void newFailed()
{
    if (answerChannel >= 0) {
        (void)sendRefusal(answerChannel, outOfMemory());
    }
    ::_exit(0);
}

// A few pictures of each format decoded once, before the decoder is confined,
// so that what decoding loads on first use (Qt's JPEG plug-in, above all) is
// there.
void loadDecoders()
{
    QImage sample(16, 16, QImage::Format_RGB32);
    sample.fill(Qt::gray);
    for (const char* format : {"JPG", "PNG", "BMP"}) {
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            sample.save(&buffer, format);
        }
        (void)decodePicture(bytes, {8, 8}, {{4, 4}, 1});
    }
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                         "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                         35);
    (void)decodePicture(gif, {8, 8});
}

bool answer(int channel, PictureRead read, const Asked& asked)
{
    if (read.refusal) {
        const Reason reason = read.refusal->reason;
        if (allocationFailed() && (reason == Reason::Damaged || reason == Reason::Truncated)) {
            return sendRefusal(channel, outOfMemory());
        }
        return sendRefusal(channel, *read.refusal);
    }
    const QImage::Format format = read.image.hasAlphaChannel() ? kAlphaFormat : kOpaqueFormat;
    QImage image = std::move(read.image).convertToFormat(format);
    if (image.isNull()) {
        return sendRefusal(channel, allocationFailed() ? outOfMemory() : Refusal{Reason::Damaged, {}});
    }
    if (image.size() != shownSize(read.size, asked.visible, asked.fit) ||
        image.bytesPerLine() != static_cast<qsizetype>(image.width()) * 4) {
        return sendRefusal(channel, Refusal{Reason::Damaged, {}});
    }
    const Answer header = pictureAnswer(read.size, image);
    return sendAll(channel, &header, sizeof header) && sendAll(channel, image.constBits(), image.sizeInBytes());
}

} // namespace

bool sendAll(int channel, const void* data, qint64 size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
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

bool sendRefusal(int channel, const Refusal& refusal)
{
    const QByteArray payload = refusalPayload(refusal);
    const Answer header = refusalAnswer(refusal, payload.size());
    return sendAll(channel, &header, sizeof header) && sendAll(channel, payload.constData(), payload.size());
}

int runDecoder(int channel, TestAction test)
{
    // The decoder ends with the window's process.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() == 1) {
        return 1;
    }
    // One heap for all threads.
    mallopt(M_ARENA_MAX, 1);
    // Decoders' warnings about a file say nothing the refusal does not.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    loadDecoders();
    if (!confine(channel)) {
        return 1;
    }
    answerChannel = channel;
    std::set_new_handler(newFailed);
    const Answer ready = readyAnswer();
    if (!sendAll(channel, &ready, sizeof ready)) {
        return 0;
    }
    for (;;) {
        Request request;
        if (!readAll(channel, &request, sizeof request)) {
            return 0; // the window's process closed the channel
        }
        const std::optional<Asked> asked = checkRequest(request);
        if (!asked) {
            return 1;
        }
        QByteArray bytes(static_cast<qsizetype>(request.bytes), Qt::Uninitialized);
        if (!readAll(channel, bytes.data(), bytes.size())) {
            return 0;
        }
        if (test != nullptr && test(request.kind, bytes, channel)) {
            continue;
        }
        if (request.kind != Kind::Decode) {
            return 1;
        }
        resetAllocationFailed();
        const qint64 fileBytes = bytes.size();
        PictureRead read = decodePicture(std::move(bytes), asked->visible, asked->fit);
        const qint64 pixelBytes = static_cast<qint64>(read.size.width()) * read.size.height() * 4;
        if (!answer(channel, std::move(read), *asked)) {
            return 0;
        }
        // What a large file or picture took goes back to the system;
        // trimming after every card would cost more than decoding it.
        if (fileBytes > kTrimAfterBytes || pixelBytes > kTrimAfterBytes) {
            malloc_trim(0);
        }
    }
}
