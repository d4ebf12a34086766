// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's side of the decoder process. Card files are outside input, and
// their decoders (libjpeg, libpng, giflib, the program's own readers) are
// given the file's bytes in a process of their own: it can open no file, run
// no program and reach nothing (a seccomp filter), its memory is bounded by
// the kernel, and its processor time by this side, which stops it past its
// budget. A decoder that stops, in any way, costs the card it was decoding,
// with the reason; the next picture starts a new one.
#include <QByteArray>
#include <QSize>

#include <filesystem>

#include "pictures/decoder_protocol.h"
#include "pictures/picture_read.h"

class PictureDecoder {
public:
    // `program` is the decoder's executable.
    explicit PictureDecoder(std::filesystem::path program);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Starts the decoder process if none runs, without waiting for it.
    void start();
    // Decodes a card file's bytes (see decodePicture) in the decoder process.
    [[nodiscard]] PictureRead decode(const QByteArray& bytes, QSize visible, PictureFit fit,
                                     decoder_protocol::Kind kind = decoder_protocol::Kind::Decode);
    // The decoder's process id, or -1 when none runs.
    [[nodiscard]] int processId() const { return pid_; }

private:
    enum class Outcome { Done, Closed, OverTime, OverWait };
    struct Budget;

    [[nodiscard]] bool waitUntilReady();
    [[nodiscard]] Outcome send(const void* data, qint64 size, const Budget& budget);
    [[nodiscard]] Outcome receive(void* data, qint64 size, const Budget& budget);
    [[nodiscard]] Outcome waitFor(short events, const Budget& budget);
    // Stops the decoder and says why it stopped, as a refusal.
    [[nodiscard]] PictureRead stop(Outcome outcome);
    // Stops the decoder, starts a new one, and gives back read.
    [[nodiscard]] PictureRead restart(PictureRead read);
    void reap(bool kill);

    std::filesystem::path program_;
    int pid_ = -1;
    int channel_ = -1;
    int startError_ = 0; // errno of the last start that failed
    bool ready_ = false;
};

// The decoder of the window's cards: the program sets where its executable is
// once, at start; the decoder is started then, and again after it stops.
void setDecoderProgram(std::filesystem::path program);
[[nodiscard]] PictureDecoder& cardDecoder();
