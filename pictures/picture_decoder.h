// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's side of the decoder process. Card files are outside input, and
// their decoders (libjpeg, libpng, giflib, the program's own readers) are
// given the file's bytes in a process of its own, which can reach nothing
// (see decoder/confinement.h). This side watches the decoder's processor
// clock all through a request, ends a decoder that spends its draw's budget
// or owes an answer and makes no progress, stops it between requests so that it
// cannot compute at all, and reads its answers as untrusted. A decoder that
// stops, in any way, costs the card it was decoding, with the reason; the
// next picture starts a new one. The decoder dies with the thread that
// started it, and is never waited for.
#include <QByteArray>

#include <filesystem>
#include <functional>
#include <vector>

#include "pictures/picture_read.h"
#include "protocol/exchange.h"

class PictureDecoder {
public:
    // `program` is the decoder's executable.
    explicit PictureDecoder(std::filesystem::path program);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Starts the decoder process if none runs, without waiting for it.
    void start();
    // From beginDraw() to endDraw(), the pictures decoded share one budget of
    // kDrawProcessorMs, counting this thread's processor time too; outside,
    // each has it whole. Meanwhile, whileWaiting (if any) is called whenever
    // the wait for the decoder passes a tick of a few milliseconds; when it
    // returns true, the picture is given up and the decoder ended at once.
    void beginDraw(std::function<bool()> whileWaiting = {});
    void endDraw();
    // Decodes a card file's bytes (see decodePicture) in the decoder process.
    [[nodiscard]] PictureRead decode(const QByteArray& bytes, PictureFit fit,
                                     decoder_protocol::Kind kind = decoder_protocol::Kind::Decode);
    // The decoder's process id, or -1 when none runs.
    [[nodiscard]] int processId() const { return pid_; }

private:
    enum class Outcome { Done, Closed, OverTime, NoProgress, Spoke, GivenUp };
    struct Watch;

    // Starts the decoder if need be and waits until it is ready; the refusal
    // when there is none.
    [[nodiscard]] std::optional<PictureRead> readyDecoder();
    [[nodiscard]] Outcome waitUntilReady();
    [[nodiscard]] bool watchFrom(Watch& watch, long long budgetNs) const;
    [[nodiscard]] bool overBudget(const Watch& watch) const;
    void charge(const Watch& watch);
    [[nodiscard]] Outcome send(const void* data, qint64 size, Watch& watch);
    [[nodiscard]] Outcome receive(void* data, qint64 size, Watch& watch);
    [[nodiscard]] Outcome waitFor(short events, Watch& watch);
    // Stops the decoder between requests, so that it cannot compute at all.
    void rest();
    // Ends the decoder and says why it stopped, as a refusal.
    [[nodiscard]] PictureRead stop(Outcome outcome);
    // Ends the decoder, starts a new one, and gives back read.
    [[nodiscard]] PictureRead restart(PictureRead read);
    // Ends the decoder at once; its process is collected later.
    void end();
    void collect();

    std::filesystem::path program_;
    int pid_ = -1;
    int channel_ = -1;
    int startError_ = 0; // errno of the last start that failed
    bool ready_ = false;
    bool neverReady_ = false; // a decoder did not say it was ready: it is not started again
    std::vector<int> ended_;  // ended decoders not yet collected
    bool waiting_ = false;    // a request is under way
    bool inDraw_ = false;
    long long drawSpentNs_ = 0; // the decoder's processor time for the draw's earlier pictures
    long long drawStartNs_ = 0; // this thread's processor clock when the draw began
    std::function<bool()> whileWaiting_;
};

// The decoder of the window's cards: the program sets where its executable is
// once, at start; the decoder is started then, and again after it stops.
void setDecoderProgram(std::filesystem::path program);
[[nodiscard]] PictureDecoder& cardDecoder();

// Ends the program at once on SIGTERM, SIGINT or SIGHUP, with its decoder
// (also when the program is the first process of its namespace, which the
// kernel spares signals it has no handler for).
void endOnTerminationSignals();
