// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/picture_decoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

using namespace picture_limits;
using namespace decoder_protocol;
using Clock = std::chrono::steady_clock;

namespace {

// How often a wait looks at the decoder's processor time.
constexpr int kTickMs = 10;

// How the decoder ended, in French, from its wait status.
QString howItStopped(int status)
{
    if (WIFEXITED(status)) {
        return QStringLiteral("il a fini avec le code %1").arg(WEXITSTATUS(status));
    }
    if (!WIFSIGNALED(status)) {
        return QStringLiteral("état %1").arg(status);
    }
    switch (WTERMSIG(status)) {
    case SIGSEGV: return QStringLiteral("erreur de segmentation");
    case SIGBUS: return QStringLiteral("erreur de bus");
    case SIGABRT: return QStringLiteral("abandon");
    case SIGFPE: return QStringLiteral("erreur de calcul");
    case SIGILL: return QStringLiteral("instruction illégale");
    case SIGSYS: return QStringLiteral("appel système interdit par son confinement");
    case SIGKILL: return QStringLiteral("tué");
    default: return QStringLiteral("signal %1").arg(WTERMSIG(status));
    }
}

qint64 nanoseconds(const timespec& time)
{
    return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

// What a wait may cost: processor time of the decoder from a start (none
// when cpuLimitNs is 0), and a deadline.
struct PictureDecoder::Budget {
    clockid_t clock{};
    qint64 cpuStartNs = 0;
    qint64 cpuLimitNs = 0;
    Clock::time_point deadline;
};

PictureDecoder::PictureDecoder(std::filesystem::path program) : program_(std::move(program)) {}

PictureDecoder::~PictureDecoder()
{
    if (pid_ > 0) {
        reap(true);
    }
}

void PictureDecoder::start()
{
    if (pid_ > 0) {
        return;
    }
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        startError_ = errno;
        return;
    }
    // The decoder gets its end of the socket as descriptor 3, and no other
    // descriptor of this process but the standard ones.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    // Qt's threads in the decoder take its plain event dispatcher, which
    // needs nothing but an event descriptor.
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "QT_NO_GLIB=", 11) != 0) {
            environment.push_back(*variable);
        }
    }
    std::string noGlib = "QT_NO_GLIB=1";
    environment.push_back(noGlib.data());
    environment.push_back(nullptr);
    std::string path = program_.native();
    std::array<char*, 2> arguments{path.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        startError_ = error;
        return;
    }
    pid_ = pid;
    channel_ = ends[0];
    startError_ = 0;
    ready_ = false;
}

PictureRead PictureDecoder::decode(const QByteArray& bytes, QSize visible, PictureFit fit, Kind kind)
{
    // A decoder that ended since the last picture is replaced.
    if (int status = 0; pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        reap(false);
    }
    start();
    if (pid_ <= 0) {
        return refusedRead(Reason::DecoderUnavailable, {systemError(startError_)});
    }
    if (!ready_ && !waitUntilReady()) {
        reap(true);
        return refusedRead(Reason::DecoderUnavailable, {QStringLiteral("il n'a pas démarré")});
    }
    Budget budget;
    timespec now{};
    if (::clock_getcpuclockid(pid_, &budget.clock) != 0 || ::clock_gettime(budget.clock, &now) != 0) {
        return stop(Outcome::Closed);
    }
    budget.cpuStartNs = nanoseconds(now);
    budget.cpuLimitNs = static_cast<qint64>(kDecodeProcessorMs) * 1'000'000;
    budget.deadline = Clock::now() + std::chrono::milliseconds(kDecodeWaitMs);

    const Request request = requestFor(kind, bytes.size(), visible, fit);
    if (Outcome sent = send(&request, sizeof request, budget); sent != Outcome::Done) {
        return stop(sent);
    }
    if (Outcome sent = send(bytes.constData(), bytes.size(), budget); sent != Outcome::Done) {
        return stop(sent);
    }
    Answer answer;
    if (Outcome received = receive(&answer, sizeof answer, budget); received != Outcome::Done) {
        return stop(received);
    }
    const std::optional<qint64> payload = checkAnswer(answer, request);
    if (!payload) {
        return restart(refusedRead(Reason::DecoderAnswer));
    }
    if (answer.status == Status::Refused) {
        QByteArray figures(static_cast<qsizetype>(*payload), Qt::Uninitialized);
        if (Outcome received = receive(figures.data(), figures.size(), budget); received != Outcome::Done) {
            return stop(received);
        }
        std::optional<Refusal> refusal = parseRefusal(answer, figures);
        if (!refusal) {
            return restart(refusedRead(Reason::DecoderAnswer));
        }
        // A decoder out of memory ends after saying so: the next picture has a new one.
        const bool ends = refusal->reason == Reason::DecoderOutOfMemory;
        PictureRead read = refusedRead(std::move(*refusal));
        return ends ? restart(std::move(read)) : read;
    }
    QImage image(answer.imageWidth, answer.imageHeight, static_cast<QImage::Format>(answer.format));
    if (image.isNull() || image.sizeInBytes() != *payload) {
        return restart(refusedRead(memoryRefusal(*payload)));
    }
    if (Outcome received = receive(image.bits(), *payload, budget); received != Outcome::Done) {
        return stop(received);
    }
    return {std::move(image), QSize(answer.width, answer.height), std::nullopt};
}

PictureRead PictureDecoder::restart(PictureRead read)
{
    reap(true);
    start();
    return read;
}

bool PictureDecoder::waitUntilReady()
{
    Budget budget;
    budget.deadline = Clock::now() + std::chrono::milliseconds(kDecoderStartMs);
    Answer answer;
    ready_ = receive(&answer, sizeof answer, budget) == Outcome::Done && isReady(answer);
    return ready_;
}

PictureDecoder::Outcome PictureDecoder::send(const void* data, qint64 size, const Budget& budget)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(channel_, at, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            at += sent;
            size -= sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Outcome waited = waitFor(POLLOUT, budget); waited != Outcome::Done) {
                return waited;
            }
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return Outcome::Closed;
        }
    }
    return Outcome::Done;
}

PictureDecoder::Outcome PictureDecoder::receive(void* data, qint64 size, const Budget& budget)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t received = ::recv(channel_, at, static_cast<std::size_t>(size), MSG_DONTWAIT);
        if (received > 0) {
            at += received;
            size -= received;
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Outcome waited = waitFor(POLLIN, budget); waited != Outcome::Done) {
                return waited;
            }
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else {
            return Outcome::Closed;
        }
    }
    return Outcome::Done;
}

PictureDecoder::Outcome PictureDecoder::waitFor(short events, const Budget& budget)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget.deadline - Clock::now()).count();
        if (left <= 0) {
            return Outcome::OverWait;
        }
        pollfd channel{channel_, events, 0};
        const int ready = ::poll(&channel, 1, static_cast<int>(std::min<qint64>(left, kTickMs)));
        if (ready > 0) {
            return Outcome::Done; // data, room, or the end, which the next call finds
        }
        if (ready < 0 && errno != EINTR) {
            return Outcome::Closed;
        }
        if (budget.cpuLimitNs > 0) {
            timespec now{};
            if (::clock_gettime(budget.clock, &now) != 0) {
                return Outcome::Closed; // the decoder is gone
            }
            if (nanoseconds(now) - budget.cpuStartNs > budget.cpuLimitNs) {
                return Outcome::OverTime;
            }
        }
    }
}

PictureRead PictureDecoder::stop(Outcome outcome)
{
    PictureRead read;
    switch (outcome) {
    case Outcome::OverTime:
        reap(true);
        read = refusedRead(Reason::DecodeTooLong, {frenchDecimal(kDecodeProcessorMs / 1000.0)});
        break;
    case Outcome::OverWait:
        reap(true);
        read = refusedRead(Reason::DecoderStopped, {QStringLiteral("il ne répondait plus")});
        break;
    case Outcome::Closed:
    case Outcome::Done: {
        // The decoder closed its end: it is ending, or has ended, on its own.
        int status = 0;
        pid_t ended = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
            ::usleep(1000);
        }
        if (ended == pid_) {
            pid_ = -1;
        }
        reap(true);
        read = refusedRead(Reason::DecoderStopped,
                           {ended > 0 ? howItStopped(status) : QStringLiteral("il a fermé sa connexion")});
        break;
    }
    }
    start();
    return read;
}

void PictureDecoder::reap(bool kill)
{
    if (channel_ >= 0) {
        ::close(channel_);
        channel_ = -1;
    }
    if (pid_ > 0) {
        if (kill) {
            ::kill(pid_, SIGKILL);
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    ready_ = false;
}

namespace {

std::filesystem::path& decoderProgram()
{
    static std::filesystem::path program;
    return program;
}

} // namespace

void setDecoderProgram(std::filesystem::path program)
{
    decoderProgram() = std::move(program);
}

PictureDecoder& cardDecoder()
{
    static PictureDecoder decoder(decoderProgram());
    return decoder;
}
