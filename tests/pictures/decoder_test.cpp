// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder process: confined, bounded, and costing one card when it fails,
// whatever a file makes it do; and the window's side reading its answers as
// untrusted.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "pictures/picture_decoder.h"
#include "protocol/exchange.h"
#include "protocol/formats.h"
#include "support/hostile_pictures.h"

Q_DECLARE_METATYPE(decoder_protocol::Kind)
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(decoder_protocol::Answer)

using namespace decoder_protocol;

namespace {

const PictureFit kFit{{150, 250}, 1};

QByteArray card()
{
    return hostile::encode(hostile::pattern({150, 250}));
}

QByteArray procFile(int pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A line of /proc/<pid>/status, such as "Seccomp:".
QByteArray statusLine(int pid, const QByteArray& name)
{
    for (const QByteArray& line : procFile(pid, "status").split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed();
        }
    }
    return {};
}

// The state letter of /proc/<pid>/stat: R, S, T...
char state(int pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// A process that no longer runs: gone, or dead and not yet collected (the
// window's side collects an ended decoder when it next starts one, never waiting).
bool ended(int pid)
{
    return ::kill(pid, 0) != 0 || state(pid) == 'Z';
}

template <typename Condition> bool waitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

long long processorNs(int pid)
{
    clockid_t clock{};
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) {
        return -1;
    }
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString why(const PictureRead& read)
{
    return read.refusal ? read.refusal->text() : QString();
}

QString text(Reason reason, QStringList figures = {})
{
    return Refusal{reason, std::move(figures)}.text();
}

const QString kForbidden = QStringLiteral("appel système interdit par son confinement");

} // namespace

class DecoderTest : public QObject {
    Q_OBJECT

private slots:
    void decodesAsTheReadersDo();
    void runsConfinedWithItsChannelAlone();
    void forbiddenCallsEndItOrFail_data();
    void forbiddenCallsEndItOrFail();
    void aFaultCostsOneCard_data();
    void aFaultCostsOneCard();
    void stoppedDuringADecodeCostsOneCard();
    void killedDuringADecodeCostsOneCard();
    void cannotComputeBetweenRequests();
    void aDrawsPicturesShareOneBudget();
    void shippedDecoderKnowsNoTestRequest();
    void aProgramThatNeverSaysReadyIsEndedOnce();
    void noDecoderOutlivesItsWindow();
    void hostileAnswersAreRefused_data();
    void hostileAnswersAreRefused();
    void mutatedAnswersAreRefusedOrConsistent();
};

void DecoderTest::decodesAsTheReadersDo()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    const PictureRead read = decoder.decode(card(), kFit);
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.size, QSize(150, 250));
    QCOMPARE(read.image.format(), QImage::Format_RGB32);
    QCOMPARE(read.image.size(), QSize(150, 250));
    // A larger picture comes scaled into its place; a refusal comes with its figures.
    const PictureRead large = decoder.decode(hostile::encode(hostile::pattern({600, 1000})), kFit);
    QCOMPARE(large.size, QSize(600, 1000));
    QCOMPARE(large.image.size(), QSize(150, 250));
    const PictureRead refused =
        decoder.decode(hostile::gifFile({8192, 4096}, {150, 250}, hostile::gifCodes(150 * 250)), kFit);
    QVERIFY(refused.refusal);
    QCOMPARE(refused.refusal->reason, Reason::TooMuchToDecode);
    QCOMPARE(refused.refusal->figures, (QStringList{"8192", "4096"}));
}

void DecoderTest::runsConfinedWithItsChannelAlone()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const int pid = decoder.processId();
    QVERIFY(pid > 0);
    QCOMPARE(statusLine(pid, "Seccomp:"), QByteArray("2"));
    QCOMPARE(statusLine(pid, "NoNewPrivs:"), QByteArray("1"));
    QCOMPARE(statusLine(pid, "Threads:"), QByteArray("1"));
    QCOMPARE(statusLine(pid, "CapEff:"), QByteArray("0000000000000000"));
    // One descriptor, the channel.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList entries = QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{"3"});
    QVERIFY(QFile::symLinkTarget(fds + QStringLiteral("/3")).contains(QStringLiteral("socket:[")));
    // No Qt, no image plug-in: the format libraries alone.
    const QByteArray maps = procFile(pid, "maps");
    QVERIFY(maps.contains("libjpeg"));
    QVERIFY2(!maps.contains("libQt"), "the decoder maps Qt");
#ifndef __SANITIZE_ADDRESS__
    // Its address space and its processor time are bounded.
    const QByteArray limits = procFile(pid, "limits");
    for (const char* line : {"Max address space", "Max cpu time", "Max processes"}) {
        const qsizetype at = limits.indexOf(line);
        QVERIFY(at >= 0);
        QVERIFY2(!limits.mid(at, limits.indexOf('\n', at) - at).contains("unlimited"), line);
    }
#endif
    // Between requests it is stopped.
    QVERIFY(waitUntil([pid] { return state(pid) == 'T'; }));
}

void DecoderTest::forbiddenCallsEndItOrFail_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("reason"); // the refusal's text
    const QString forbidden = text(Reason::DecoderStopped, {kForbidden});
    const auto failed = [](int error) { return text(Reason::JpegPrecision, {QString::number(error)}); };
    // A signal to another process, through the kernel's I/O signals or directly.
    QTest::newRow("F_SETOWN") << QByteArray("setown") << forbidden;
    QTest::newRow("F_SETSIG") << QByteArray("setsig") << forbidden;
    QTest::newRow("kill") << QByteArray("kill") << forbidden;
    // A path's metadata, a shared mapping (which no data limit counts), a thread.
    QTest::newRow("stat") << QByteArray("stat") << forbidden;
    QTest::newRow("shared mapping") << QByteArray("shared") << forbidden;
    QTest::newRow("thread") << QByteArray("thread") << forbidden;
    // A file cannot be opened, memory cannot move, and no more than the
    // address space allows is mapped: the decoder is told so, and goes on.
    QTest::newRow("open") << QByteArray("open") << failed(EACCES);
    QTest::newRow("mremap") << QByteArray("mremap") << failed(ENOMEM);
#ifndef __SANITIZE_ADDRESS__
    QTest::newRow("1 GiB") << QByteArray("huge") << failed(ENOMEM);
#endif
}

void DecoderTest::forbiddenCallsEndItOrFail()
{
    QFETCH(QByteArray, call);
    QFETCH(QString, reason);
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const int first = decoder.processId();
    const PictureRead read = decoder.decode(call, kFit, Kind::TestCall);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), reason);
    // Ended or not, the next card is decoded.
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    QCOMPARE(decoder.processId() == first, !reason.contains(kForbidden));
}

void DecoderTest::aFaultCostsOneCard_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    const QString tooLong = text(Reason::DecodeTooLong, {frenchDecimal(picture_limits::kDrawProcessorMs / 1000.0)});
    QTest::newRow("spins") << Kind::TestSpin << tooLong;
    QTest::newRow("spins, sending a byte now and then") << Kind::TestTrickle << tooLong;
    QTest::newRow("allocates without end")
        << Kind::TestAllocate << text(Reason::DecoderOutOfMemory, {megabytes(picture_limits::kDecoderMemoryBytes)});
    QTest::newRow("crashes") << Kind::TestCrash
                             << text(Reason::DecoderStopped, {QStringLiteral("erreur de segmentation")});
    QTest::newRow("waits without computing")
        << Kind::TestHang << text(Reason::DecoderStopped, {QStringLiteral("il ne répondait plus")});
    // Answers sent before the request is read, more than the socket holds:
    // neither side waits on the other.
    QTest::newRow("answers before it is asked") << Kind::TestFlood << text(Reason::DecoderAnswer);
}

void DecoderTest::aFaultCostsOneCard()
{
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
#ifdef __SANITIZE_ADDRESS__
    if (kind == Kind::TestAllocate) {
        QSKIP("the sanitizers' decoder runs without a memory limit");
    }
#endif
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const int first = decoder.processId();
    // A request large enough that the flood fills the socket before it is sent.
    const QByteArray large(qsizetype{4} * 1024 * 1024, 'x');
    const PictureRead read = decoder.decode(large, kFit, kind);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), reason);
    QVERIFY(read.image.isNull());
    // The next picture is decoded, by a new decoder, and the old one is gone.
    const PictureRead next = decoder.decode(card(), kFit);
    QVERIFY2(!next.refusal, qPrintable(why(next)));
    QCOMPARE(next.image.size(), QSize(150, 250));
    QVERIFY(decoder.processId() != first);
    QVERIFY(waitUntil([first] { return ended(first); }));
}

// Stopped (by itself, or by anyone) while it owes an answer, the decoder
// makes no progress: it is ended, and said not to answer, not to compute too long.
void DecoderTest::stoppedDuringADecodeCostsOneCard()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const int pid = decoder.processId();
    const long long before = processorNs(pid);
    std::thread stopper([pid, before] {
        (void)waitUntil([&] { return processorNs(pid) > before + 20'000'000; });
        ::kill(pid, SIGSTOP);
    });
    const PictureRead read = decoder.decode({}, kFit, Kind::TestSpin);
    stopper.join();
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), text(Reason::DecoderStopped, {QStringLiteral("il ne répondait plus")}));
    QVERIFY(!decoder.decode(card(), kFit).refusal);
}

void DecoderTest::killedDuringADecodeCostsOneCard()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const int pid = decoder.processId();
    QVERIFY(waitUntil([pid] { return state(pid) == 'T'; }));
    // Killed as soon as the request wakes it.
    std::thread killer([pid] {
        (void)waitUntil([pid] { return state(pid) != 'T'; });
        ::kill(pid, SIGSEGV);
    });
    const PictureRead read = decoder.decode({}, kFit, Kind::TestHang);
    killer.join();
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), text(Reason::DecoderStopped, {QStringLiteral("erreur de segmentation")}));
    QVERIFY(!decoder.decode(card(), kFit).refusal);
}

// A decoder that goes on computing once it has answered is stopped as soon as
// its answer is in: idle, it takes no processor time at all.
void DecoderTest::cannotComputeBetweenRequests()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    const PictureRead read = decoder.decode({}, kFit, Kind::TestSpinAfter);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->reason, Reason::Damaged);
    const int pid = decoder.processId();
    QVERIFY(waitUntil([pid] { return state(pid) == 'T'; }));
    const long long resting = processorNs(pid);
    QVERIFY(resting > 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // time it could compute in, were it not stopped
    QCOMPARE(processorNs(pid), resting);
    // Woken for the next card, it computes still, and costs that card alone.
    const PictureRead next = decoder.decode(card(), kFit);
    QVERIFY(next.refusal);
    QCOMPARE(next.refusal->reason, Reason::DecodeTooLong);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
}

namespace {

// Computes on this thread until its processor clock has gone on by this much.
void compute(long long nanoseconds)
{
    timespec start{};
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    const auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    do {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while (ns(now) - ns(start) < nanoseconds);
}

} // namespace

// The pictures of a draw share one budget, the decoder's time and the
// window's together: once spent, by either, the draw's next picture is
// refused, and the next draw (or a picture outside a draw) has it whole.
void DecoderTest::aDrawsPicturesShareOneBudget()
{
    const long long budget = picture_limits::kDrawProcessorMs * 1'000'000LL;
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    // Spent by the decoder on one picture: the next is refused too, and the
    // decoder started after the first is not ended for it.
    decoder.beginDraw();
    QCOMPARE(decoder.decode({}, kFit, Kind::TestSpin).refusal->reason, Reason::DecodeTooLong);
    const int next = decoder.processId();
    const PictureRead after = decoder.decode(card(), kFit);
    QVERIFY(after.refusal);
    QCOMPARE(after.refusal->reason, Reason::DecodeTooLong);
    QCOMPARE(decoder.processId(), next);
    decoder.endDraw();
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    // Spent by the window's own thread.
    decoder.beginDraw();
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    compute(budget);
    const PictureRead late = decoder.decode(card(), kFit);
    QVERIFY(late.refusal);
    QCOMPARE(late.refusal->reason, Reason::DecodeTooLong);
    decoder.endDraw();
    decoder.beginDraw();
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    decoder.endDraw();
}

void DecoderTest::shippedDecoderKnowsNoTestRequest()
{
    PictureDecoder decoder(ORVENDEL_DECODER);
    QVERIFY(!decoder.decode(card(), kFit).refusal);
    const PictureRead read = decoder.decode(card(), kFit, Kind::TestSpin);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), text(Reason::DecoderStopped, {QStringLiteral("il a fini avec le code 1")}));
    QVERIFY(!decoder.decode(card(), kFit).refusal);
}

namespace {

// A program at the decoder's place that never says it is ready.
QString foreignProgram(const QTemporaryDir& dir)
{
    QString path = dir.filePath(QStringLiteral("sleeper"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexec sleep 1000\n") < 0) {
        return {};
    }
    file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

} // namespace

void DecoderTest::aProgramThatNeverSaysReadyIsEndedOnce()
{
    QTemporaryDir dir;
    const QString program = foreignProgram(dir);
    QVERIFY(!program.isEmpty());
    PictureDecoder decoder(QFile::encodeName(program).toStdString());
    decoder.start();
    const int pid = decoder.processId();
    QVERIFY(pid > 0);
    const QString notStarted = text(Reason::DecoderUnavailable, {QStringLiteral("il n'a pas démarré")});
    const PictureRead read = decoder.decode(card(), kFit);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), notStarted);
    QVERIFY(waitUntil([pid] { return ended(pid); }));
    // The next draws do not start it, nor wait for it, again.
    const PictureRead again = decoder.decode(card(), kFit);
    QVERIFY(again.refusal);
    QCOMPARE(again.refusal->text(), notStarted);
    QCOMPARE(decoder.processId(), -1);
}

// The decoder ends with the process that started it, however that ends: a
// program at the decoder's place that would not end on its own too.
void DecoderTest::noDecoderOutlivesItsWindow()
{
    QTemporaryDir dir;
    const QString program = foreignProgram(dir);
    QVERIFY(!program.isEmpty());
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    const pid_t window = ::fork();
    if (window == 0) {
        PictureDecoder decoder(QFile::encodeName(program).toStdString());
        decoder.start();
        const int pid = decoder.processId();
        (void)::write(ends[1], &pid, sizeof pid);
        ::_exit(0); // as if killed: no destructor runs
    }
    ::close(ends[1]);
    int decoderPid = -1;
    QCOMPARE(::read(ends[0], &decoderPid, sizeof decoderPid), static_cast<ssize_t>(sizeof decoderPid));
    ::close(ends[0]);
    int status = 0;
    QCOMPARE(::waitpid(window, &status, 0), window);
    QVERIFY(decoderPid > 0);
    QVERIFY(waitUntil([decoderPid] { return ended(decoderPid); }));
}

namespace {

Answer goodPicture()
{
    return pictureAnswer({300, 500}, {150, 250}, false);
}

const Request kRequest = requestFor(Kind::Decode, 1000, kFit);

Answer refusal(Reason reason, std::vector<std::int64_t> figures)
{
    return refusalAnswer({reason, std::move(figures)});
}

} // namespace

void DecoderTest::hostileAnswersAreRefused_data()
{
    QTest::addColumn<Answer>("answer");
    const auto with = [](Answer answer, auto change) {
        change(answer);
        return answer;
    };
    const Answer good = goodPicture();
    QTest::newRow("magic") << with(good, [](Answer& a) { a.magic ^= 1U; });
    QTest::newRow("version") << with(good, [](Answer& a) { a.version = kVersion + 1; });
    QTest::newRow("status") << with(good, [](Answer& a) { a.status = static_cast<Status>(9); });
    QTest::newRow("ready for a picture") << with(good, [](Answer& a) { a.status = Status::Ready; });
    QTest::newRow("picture of no size") << with(good, [](Answer& a) { a.width = 0; });
    QTest::newRow("huge picture") << with(good, [](Answer& a) { a.width = a.height = 65535; });
    QTest::newRow("image not the size asked") << with(good, [](Answer& a) { a.imageWidth = 151; });
    QTest::newRow("negative image") << with(good, [](Answer& a) { a.imageWidth = a.imageHeight = -150; });
    QTest::newRow("payload short of the image") << with(good, [](Answer& a) { --a.payload; });
    QTest::newRow("payload past the image") << with(good, [](Answer& a) { a.payload = 0xFFFFFFFFU; });
    QTest::newRow("alpha neither yes nor no") << with(good, [](Answer& a) { a.alpha = 2; });
    QTest::newRow("picture with a reason") << with(good, [](Answer& a) { a.reason = 3; });
    QTest::newRow("picture with figures") << with(good, [](Answer& a) { a.figures[0] = 1; });
    QTest::newRow("reason past the list") << refusal(static_cast<Reason>(9999), {});
    QTest::newRow("a reason of the file's, not the decoder's") << refusal(Reason::FileMissing, {});
    QTest::newRow("a reason of the window's own") << refusal(Reason::DecodeTooLong, {3});
    QTest::newRow("too few figures") << refusal(Reason::HugePicture, {12});
    QTest::newRow("too many figures") << refusal(Reason::Damaged, {12});
    QTest::newRow("negative figure") << refusal(Reason::JpegPrecision, {-1});
    QTest::newRow("figure past any") << refusal(Reason::JpegPrecision, {std::int64_t{1} << 50});
    QTest::newRow("format past the names") << refusal(Reason::OtherFormat, {99});
    QTest::newRow("figure count past the figures")
        << with(refusal(Reason::JpegPrecision, {8}), [](Answer& a) { a.figureCount = 9; });
    QTest::newRow("a figure beyond the count")
        << with(refusal(Reason::JpegPrecision, {8}), [](Answer& a) { a.figures[2] = 7; });
    QTest::newRow("refusal with bytes after it")
        << with(refusal(Reason::JpegPrecision, {8}), [](Answer& a) { a.payload = 6; });
}

void DecoderTest::hostileAnswersAreRefused()
{
    QFETCH(Answer, answer);
    QVERIFY2(!checkAnswer(answer, kRequest), "a hostile answer was taken");
    // The well-made ones beside them are taken, and said in the window's words.
    QCOMPARE(checkAnswer(goodPicture(), kRequest), std::optional<std::int64_t>(150 * 250 * 4));
    const Answer huge = refusal(Reason::HugePicture, {900, 800});
    QCOMPARE(checkAnswer(huge, kRequest), std::optional<std::int64_t>(0));
    QCOMPARE(refusalOf(answerRefusal(huge)).figures, (QStringList{"900", "800"}));
    const Answer format = refusal(Reason::OtherFormat, {static_cast<std::int64_t>(NamedFormat::Tiff)});
    QCOMPARE(checkAnswer(format, kRequest), std::optional<std::int64_t>(0));
    QCOMPARE(refusalOf(answerRefusal(format)).figures, QStringList{"TIFF"});
}

void DecoderTest::mutatedAnswersAreRefusedOrConsistent()
{
    // Answers with bytes changed at random: each is refused, or says an image
    // exactly the size the request asked for, or a refusal the window can say.
    std::mt19937 random(30);
    for (const Answer& good : {goodPicture(), refusal(Reason::TooMuchMemory, {1000, 2000})}) {
        for (int run = 0; run < 100000; ++run) {
            Answer answer = good;
            auto* bytes = reinterpret_cast<unsigned char*>(&answer);
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                bytes[random() % sizeof answer] = static_cast<unsigned char>(random());
            }
            const std::optional<std::int64_t> payload = checkAnswer(answer, kRequest);
            if (!payload) {
                continue;
            }
            if (answer.status == Status::Picture) {
                const Size image{answer.imageWidth, answer.imageHeight};
                QVERIFY(image == shownSize({answer.width, answer.height}, kFit));
                QCOMPARE(*payload, image.area() * 4);
                QVERIFY(*payload <= 150LL * 250 * 4);
            } else {
                QCOMPARE(answer.status, Status::Refused);
                QCOMPARE(*payload, 0);
                const Refusal said = refusalOf(answerRefusal(answer));
                QCOMPARE(said.figures.size(), figureCount(said.reason));
                for (const QString& figure : said.figures) {
                    QVERIFY2(!figure.isEmpty() && figure.size() <= 16, qPrintable(figure));
                }
            }
        }
    }
}

QTEST_MAIN(DecoderTest)
#include "decoder_test.moc"
