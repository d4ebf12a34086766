// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/picture_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <QScopeGuard>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

using namespace picture_limits;
using namespace decoder_protocol;
using Clock = std::chrono::steady_clock;

namespace {

// How often a wait looks at the decoder's processor clock.
constexpr int kTickMs = 5;

// The decoder that runs, for a signal handler to end.
std::atomic<pid_t> runningDecoder{-1};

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
    case SIGXCPU: return QStringLiteral("temps de calcul épuisé");
    case SIGKILL: return QStringLiteral("tué");
    default: return QStringLiteral("signal %1").arg(WTERMSIG(status));
    }
}

long long nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The processor time of a process, or -1 when it is gone.
long long processorNs(clockid_t clock)
{
    timespec now{};
    return ::clock_gettime(clock, &now) == 0 ? nanoseconds(now) : -1;
}

long long threadProcessorNs()
{
    return std::max(processorNs(CLOCK_THREAD_CPUTIME_ID), 0LL);
}

// Whether a process is running or waiting for a processor (not sleeping,
// stopped or waiting on a disk), from /proc/<pid>/stat.
bool runnable(int pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<char, 512> text{};
    const ssize_t read = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    if (read <= 0) {
        return false;
    }
    // "pid (name) S ...": the name may hold anything, the state follows its last parenthesis.
    const std::string_view stat(text.data(), static_cast<std::size_t>(read));
    const std::size_t close = stat.rfind(')');
    return close != std::string_view::npos && close + 2 < stat.size() && stat[close + 2] == 'R';
}

// What the started process runs: the decoder, with the socket as descriptor
// 3, ending with the thread that started it. Only calls that are safe in a
// child sharing the parent's memory.
struct Spawn {
    int channel = -1;
    pid_t parent = -1;
    const char* path = nullptr;
    char* const* arguments = nullptr;
    sigset_t mask{};
    int error = 0;
};

int startDecoder(void* data)
{
    auto* spawn = static_cast<Spawn*>(data);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal, SIG_DFL);
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != spawn->parent) {
        spawn->error = ESRCH;
        ::_exit(127);
    }
    const bool moved = spawn->channel == 3 ? ::fcntl(3, F_SETFD, 0) == 0 : ::dup2(spawn->channel, 3) == 3;
    if (!moved || ::close_range(4, ~0U, 0) != 0 || ::sigprocmask(SIG_SETMASK, &spawn->mask, nullptr) != 0) {
        spawn->error = errno;
        ::_exit(127);
    }
    ::execve(spawn->path, spawn->arguments, environ);
    spawn->error = errno;
    return 127; // the child's exit status
}

} // namespace

// What a request may cost: processor time from its start (with the draw's
// earlier pictures, when it shares the draw's budget), and progress (bytes or
// processor time) at least every kNoProgressMs.
struct PictureDecoder::Watch {
    clockid_t clock{};
    long long startNs = 0;
    long long budgetNs = 0;
    long long lastNs = 0; // the decoder's clock when last read
    bool shared = false;  // whether the request shares the draw's budget
    Clock::time_point progress;
    Clock::time_point windowTurn; // when whileWaiting_ is next called
};

PictureDecoder::PictureDecoder(std::filesystem::path program) : program_(std::move(program)) {}

PictureDecoder::~PictureDecoder()
{
    // The program is ending: the decoder is killed, not waited for.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
    if (channel_ >= 0) {
        ::close(channel_);
    }
}

void PictureDecoder::start()
{
    collect();
    if (pid_ > 0 || neverReady_) {
        return;
    }
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        startError_ = errno;
        return;
    }
    std::string path = program_.native();
    std::array<char*, 2> arguments{path.data(), nullptr};
    Spawn spawn;
    spawn.channel = ends[1];
    spawn.parent = ::getpid();
    spawn.path = path.c_str();
    spawn.arguments = arguments.data();
    // No signal handler runs in the child, which shares this memory until it
    // runs the decoder (the parent waits until then).
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &spawn.mask);
    constexpr std::size_t kStackBytes = std::size_t{64} * 1024;
    alignas(16) static std::array<char, kStackBytes> stack{};
    const pid_t pid = ::clone(startDecoder, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &spawn.mask, nullptr);
    ::close(ends[1]);
    if (pid < 0 || spawn.error != 0) {
        ::close(ends[0]);
        startError_ = pid < 0 ? cloneError : spawn.error;
        if (pid > 0) {
            ended_.push_back(pid);
            collect();
        }
        return;
    }
    pid_ = pid;
    runningDecoder.store(pid);
    channel_ = ends[0];
    startError_ = 0;
    ready_ = false;
}

void PictureDecoder::beginDraw(std::function<bool()> whileWaiting)
{
    inDraw_ = true;
    drawSpentNs_ = 0;
    drawStartNs_ = threadProcessorNs();
    whileWaiting_ = std::move(whileWaiting);
}

void PictureDecoder::endDraw()
{
    inDraw_ = false;
    whileWaiting_ = {};
}

bool PictureDecoder::overBudget(const Watch& watch) const
{
    long long spent = watch.lastNs - watch.startNs;
    if (watch.shared && inDraw_) {
        spent += drawSpentNs_ + threadProcessorNs() - drawStartNs_;
    }
    return spent > watch.budgetNs;
}

void PictureDecoder::charge(const Watch& watch)
{
    if (watch.shared && inDraw_) {
        drawSpentNs_ += watch.lastNs - watch.startNs;
    }
}

bool PictureDecoder::watchFrom(Watch& watch, long long budgetNs) const
{
    if (::clock_getcpuclockid(pid_, &watch.clock) != 0) {
        return false;
    }
    watch.startNs = processorNs(watch.clock);
    watch.lastNs = watch.startNs;
    watch.budgetNs = budgetNs;
    watch.progress = Clock::now();
    watch.windowTurn = watch.progress + std::chrono::milliseconds(kTickMs);
    return watch.startNs >= 0;
}

std::optional<PictureRead> PictureDecoder::readyDecoder()
{
    // A decoder that ended since the last picture is replaced.
    if (int status = 0; pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        end();
    }
    start();
    if (pid_ <= 0) {
        return refusedRead(Reason::DecoderUnavailable,
                           {neverReady_ ? QStringLiteral("il n'a pas démarré") : systemError(startError_)});
    }
    if (!ready_) {
        const Outcome started = waitUntilReady();
        if (started == Outcome::GivenUp) {
            end();
            return refusedRead(Reason::DecodeGivenUp);
        }
        if (started != Outcome::Done) {
            end();
            neverReady_ = true;
            return refusedRead(Reason::DecoderUnavailable, {QStringLiteral("il n'a pas démarré")});
        }
    }
    return std::nullopt;
}

PictureRead PictureDecoder::decode(const QByteArray& bytes, PictureFit fit, Kind kind)
{
    // Called again from whileWaiting_, it would find the decoder owing an answer.
    if (waiting_) {
        return refusedRead(Reason::DecodeGivenUp);
    }
    // A draw whose budget is spent asks nothing more of the decoder.
    if (inDraw_ && drawSpentNs_ + threadProcessorNs() - drawStartNs_ > kDrawProcessorMs * 1'000'000LL) {
        return refusedRead(Reason::DecodeTooLong, {frenchDecimal(kDrawProcessorMs / 1000.0)});
    }
    waiting_ = true;
    const auto waited = qScopeGuard([this] { waiting_ = false; });
    if (std::optional<PictureRead> refused = readyDecoder()) {
        return std::move(*refused);
    }
    Watch watch;
    if (!watchFrom(watch, static_cast<long long>(kDrawProcessorMs) * 1'000'000)) {
        return stop(Outcome::Closed);
    }
    watch.shared = true;
    const auto charged = qScopeGuard([this, &watch] { charge(watch); });
    ::kill(pid_, SIGCONT);
    const Request request = requestFor(kind, bytes.size(), fit);
    if (Outcome sent = send(&request, sizeof request, watch); sent != Outcome::Done) {
        return stop(sent);
    }
    if (Outcome sent = send(bytes.constData(), bytes.size(), watch); sent != Outcome::Done) {
        return stop(sent);
    }
    Answer answer;
    if (Outcome received = receive(&answer, sizeof answer, watch); received != Outcome::Done) {
        return stop(received);
    }
    const std::optional<std::int64_t> payload = checkAnswer(answer, request);
    if (!payload) {
        return restart(refusedRead(Reason::DecoderAnswer));
    }
    if (answer.status == Status::Refused) {
        PictureRead read = refusedRead(refusalOf(answerRefusal(answer)));
        // A decoder out of memory ends after saying so: the next picture has a new one.
        if (read.refusal->reason == Reason::DecoderOutOfMemory) {
            return restart(std::move(read));
        }
        rest();
        return read;
    }
    QImage image(answer.imageWidth, answer.imageHeight,
                 answer.alpha != 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull() || image.sizeInBytes() != *payload) {
        return restart(refusedRead(refusalOf(memoryRefusal(*payload))));
    }
    if (Outcome received = receive(image.bits(), *payload, watch); received != Outcome::Done) {
        return stop(received);
    }
    rest();
    return {std::move(image), QSize(answer.width, answer.height), std::nullopt};
}

void PictureDecoder::rest()
{
    ::kill(pid_, SIGSTOP);
    // One that has worked long is replaced well before the kernel's limit ends it.
    clockid_t clock{};
    if (::clock_getcpuclockid(pid_, &clock) != 0 || processorNs(clock) > kDecoderRenewSeconds * 1'000'000'000LL) {
        end();
        start();
    }
}

PictureRead PictureDecoder::restart(PictureRead read)
{
    end();
    start();
    return read;
}

PictureDecoder::Outcome PictureDecoder::waitUntilReady()
{
    Watch watch;
    if (!watchFrom(watch, static_cast<long long>(kDecoderStartProcessorMs) * 1'000'000)) {
        return Outcome::Closed;
    }
    Answer answer;
    const Outcome received = receive(&answer, sizeof answer, watch);
    ready_ = received == Outcome::Done && isReady(answer);
    if (ready_) {
        rest();
    }
    return received == Outcome::Done && !ready_ ? Outcome::Spoke : received;
}

PictureDecoder::Outcome PictureDecoder::send(const void* data, qint64 size, Watch& watch)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(channel_, at, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            at += sent;
            size -= sent;
            watch.progress = Clock::now();
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The decoder reads the whole request before it says anything:
            // what it sends meanwhile ends it, so that neither side waits on
            // the other's full buffer.
            if (Outcome waited = waitFor(POLLOUT | POLLIN, watch); waited != Outcome::Done) {
                return waited;
            }
            char byte = 0;
            const ssize_t early = ::recv(channel_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (early == 0) {
                return Outcome::Closed;
            }
            if (early > 0) {
                return Outcome::Spoke;
            }
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return Outcome::Closed;
        }
    }
    return Outcome::Done;
}

PictureDecoder::Outcome PictureDecoder::receive(void* data, qint64 size, Watch& watch)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t received = ::recv(channel_, at, static_cast<std::size_t>(size), MSG_DONTWAIT);
        if (received > 0) {
            at += received;
            size -= received;
            watch.progress = Clock::now();
        } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Outcome waited = waitFor(POLLIN, watch); waited != Outcome::Done) {
                return waited;
            }
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else {
            return Outcome::Closed;
        }
    }
    // Whatever came in pieces, the clock is read once more at the end.
    const long long now = processorNs(watch.clock);
    if (now < 0) {
        return Outcome::Closed;
    }
    watch.lastNs = now;
    return overBudget(watch) ? Outcome::OverTime : Outcome::Done;
}

PictureDecoder::Outcome PictureDecoder::waitFor(short events, Watch& watch)
{
    for (;;) {
        pollfd channel{channel_, events, 0};
        const int ready = ::poll(&channel, 1, kTickMs);
        if (ready < 0 && errno != EINTR) {
            return Outcome::Closed;
        }
        // The clock is read at every wake-up, whatever the decoder sends.
        const long long now = processorNs(watch.clock);
        if (now < 0) {
            return Outcome::Closed; // the decoder is gone
        }
        if (now != watch.lastNs) {
            watch.lastNs = now;
            watch.progress = Clock::now();
        }
        if (overBudget(watch)) {
            return Outcome::OverTime;
        }
        // The window's turn comes every tick, also while the decoder sends
        // in dribs and drabs.
        if (whileWaiting_ && Clock::now() >= watch.windowTurn) {
            if (whileWaiting_()) {
                return Outcome::GivenUp;
            }
            watch.windowTurn = Clock::now() + std::chrono::milliseconds(kTickMs);
        }
        if (ready > 0) {
            return Outcome::Done; // data, room, or the end, which the caller finds
        }
        // Neither computing nor sending: sleeping, stopped, or waiting on
        // itself. One that waits for a processor on a busy machine is computing.
        if (Clock::now() - watch.progress > std::chrono::milliseconds(kNoProgressMs)) {
            if (!runnable(pid_)) {
                return Outcome::NoProgress;
            }
            watch.progress = Clock::now();
        }
    }
}

PictureRead PictureDecoder::stop(Outcome outcome)
{
    PictureRead read;
    switch (outcome) {
    case Outcome::OverTime:
        end();
        read = refusedRead(Reason::DecodeTooLong, {frenchDecimal(kDrawProcessorMs / 1000.0)});
        break;
    case Outcome::GivenUp:
        // The window is closing: no decoder is started for it.
        end();
        return refusedRead(Reason::DecodeGivenUp);
    case Outcome::NoProgress:
        end();
        read = refusedRead(Reason::DecoderStopped, {QStringLiteral("il ne répondait plus")});
        break;
    case Outcome::Spoke:
        end();
        read = refusedRead(Reason::DecoderAnswer);
        break;
    case Outcome::Closed:
    case Outcome::Done: {
        // The decoder closed its end: it is ending, or has ended, on its own.
        int status = 0;
        pid_t ended = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(100);
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
            ::usleep(1000);
        }
        if (ended == pid_) {
            pid_ = -1;
        }
        end();
        read = refusedRead(Reason::DecoderStopped,
                           {ended > 0 ? howItStopped(status) : QStringLiteral("il a fermé sa connexion")});
        break;
    }
    }
    start();
    return read;
}

void PictureDecoder::end()
{
    if (channel_ >= 0) {
        ::close(channel_);
        channel_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ended_.push_back(pid_);
    }
    // A killed process is gone within a moment, unless the kernel holds it
    // (a disk that does not answer): it is collected later then.
    for (int wait = 0; wait < 100 && !ended_.empty(); ++wait) {
        collect();
        if (!ended_.empty()) {
            const timespec moment{0, 100'000};
            ::nanosleep(&moment, nullptr);
        }
    }
    runningDecoder.store(-1);
    pid_ = -1;
    ready_ = false;
    collect();
}

void PictureDecoder::collect()
{
    std::erase_if(ended_, [](int pid) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    });
}

namespace {

std::filesystem::path& decoderProgram()
{
    static std::filesystem::path program;
    return program;
}

void endNow(int signal)
{
    if (const pid_t decoder = runningDecoder.load(); decoder > 0) {
        ::kill(decoder, SIGKILL);
    }
    ::_exit(128 + signal);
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

void endOnTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = endNow;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}
