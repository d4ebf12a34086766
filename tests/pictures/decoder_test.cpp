// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder process: confined, bounded, and costing one card when it fails;
// and the window's side reading its answers as untrusted.
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include <unistd.h>

#include "pictures/decoder_protocol.h"
#include "pictures/picture_decoder.h"
#include "support/hostile_pictures.h"

Q_DECLARE_METATYPE(decoder_protocol::Kind)
Q_DECLARE_METATYPE(Reason)
Q_DECLARE_METATYPE(decoder_protocol::Answer)

using namespace decoder_protocol;

namespace {

const QSize kVisible(1920, 1080);
const PictureFit kFit{{150, 250}, 1};

QByteArray card()
{
    return hostile::encode(hostile::pattern({150, 250}));
}

// A line of /proc/<pid>/status, such as "Seccomp:".
QByteArray statusLine(int pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed();
        }
    }
    return {};
}

QString why(const PictureRead& read)
{
    return read.refusal ? read.refusal->text() : QString();
}

} // namespace

class DecoderTest : public QObject {
    Q_OBJECT

private slots:
    void decodesAsTheReadersDo();
    void runsConfinedWithItsChannelAlone();
    void aFaultCostsOneCard_data();
    void aFaultCostsOneCard();
    void killedDuringADecodeCostsOneCard();
    void shippedDecoderKnowsNoTestRequest();
    void hostileAnswersAreRefused_data();
    void hostileAnswersAreRefused();
    void mutatedAnswersAreRefusedOrConsistent();
};

void DecoderTest::decodesAsTheReadersDo()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    const QImage shown = hostile::pattern({150, 250});
    const PictureRead read = decoder.decode(card(), kVisible, kFit);
    QVERIFY2(!read.refusal, qPrintable(why(read)));
    QCOMPARE(read.size, QSize(150, 250));
    QCOMPARE(read.image.format(), kOpaqueFormat);
    QCOMPARE(read.image.size(), QSize(150, 250));
    // A larger picture comes scaled into its place; a refusal comes with its figures.
    const PictureRead large = decoder.decode(hostile::encode(hostile::pattern({600, 1000})), kVisible, kFit);
    QCOMPARE(large.size, QSize(600, 1000));
    QCOMPARE(large.image.size(), QSize(150, 250));
    const PictureRead refused =
        decoder.decode(hostile::gifFile({8192, 4096}, {150, 250}, hostile::gifCodes(150 * 250)), kVisible, kFit);
    QVERIFY(refused.refusal);
    QCOMPARE(refused.refusal->reason, Reason::TooMuchToDecode);
    QCOMPARE(refused.refusal->figures, (QStringList{"8192", "4096"}));
}

void DecoderTest::runsConfinedWithItsChannelAlone()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
    const int pid = decoder.processId();
    QVERIFY(pid > 0);
    QCOMPARE(statusLine(pid, "Seccomp:"), QByteArray("2"));
    QCOMPARE(statusLine(pid, "NoNewPrivs:"), QByteArray("1"));
    // One socket, the channel; at most the event descriptors of Qt's threads; no file.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        const QString link = QString::fromLocal8Bit(QFile::encodeName(target)).section(u'/', -1);
        QVERIFY2(link.startsWith(QStringLiteral("socket:[")) || link == QStringLiteral("anon_inode:[eventfd]"),
                 qPrintable(fd + QStringLiteral(" -> ") + target));
        sockets += link.startsWith(QStringLiteral("socket:[")) ? 1 : 0;
    }
    QCOMPARE(sockets, 1);
    // Opening a file is refused (EACCES), and the decoder goes on.
    const PictureRead opened = decoder.decode({}, kVisible, kFit, Kind::TestOpenFile);
    QVERIFY(opened.refusal);
    QCOMPARE(opened.refusal->figures, QStringList{QString::number(EACCES)});
    QCOMPARE(decoder.processId(), pid);
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
}

void DecoderTest::aFaultCostsOneCard_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("spins") << Kind::TestSpin << Reason::DecodeTooLong
                           << QStringList{frenchDecimal(picture_limits::kDecodeProcessorMs / 1000.0)};
    QTest::newRow("allocates without end") << Kind::TestAllocate << Reason::DecoderOutOfMemory
                                           << QStringList{megabytes(picture_limits::kDecoderMemoryBytes)};
    QTest::newRow("crashes") << Kind::TestCrash << Reason::DecoderStopped
                             << QStringList{QStringLiteral("erreur de segmentation")};
    QTest::newRow("hangs") << Kind::TestHang << Reason::DecoderStopped
                           << QStringList{QStringLiteral("il ne répondait plus")};
}

void DecoderTest::aFaultCostsOneCard()
{
    QFETCH(Kind, kind);
    QFETCH(Reason, reason);
    QFETCH(QStringList, figures);
#ifdef __SANITIZE_ADDRESS__
    if (kind == Kind::TestAllocate) {
        QSKIP("the sanitizers' decoder runs without a memory limit");
    }
#endif
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
    const int first = decoder.processId();
    const PictureRead read = decoder.decode(card(), kVisible, kFit, kind);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(), (Refusal{reason, figures}.text()));
    QVERIFY(read.image.isNull());
    // The next picture is decoded, by a new decoder.
    const PictureRead next = decoder.decode(card(), kVisible, kFit);
    QVERIFY2(!next.refusal, qPrintable(why(next)));
    QCOMPARE(next.image.size(), QSize(150, 250));
    QVERIFY(decoder.processId() != first);
    QVERIFY(::kill(first, 0) != 0); // the old one is gone, reaped
}

void DecoderTest::killedDuringADecodeCostsOneCard()
{
    PictureDecoder decoder(ORVENDEL_TEST_DECODER);
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
    const int pid = decoder.processId();
    // Killed while it serves the request, once it has named itself so.
    std::thread killer([pid] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        while (std::chrono::steady_clock::now() < deadline) {
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "hanging") {
                break;
            }
            name.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(pid, SIGSEGV);
    });
    const PictureRead read = decoder.decode(card(), kVisible, kFit, Kind::TestHang);
    killer.join();
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(),
             (Refusal{Reason::DecoderStopped, {QStringLiteral("erreur de segmentation")}}.text()));
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
}

void DecoderTest::shippedDecoderKnowsNoTestRequest()
{
    PictureDecoder decoder(ORVENDEL_DECODER);
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
    const PictureRead read = decoder.decode(card(), kVisible, kFit, Kind::TestSpin);
    QVERIFY(read.refusal);
    QCOMPARE(read.refusal->text(),
             (Refusal{Reason::DecoderStopped, {QStringLiteral("il a fini avec le code 1")}}.text()));
    QVERIFY(!decoder.decode(card(), kVisible, kFit).refusal);
}

namespace {

Answer goodPicture()
{
    Answer answer;
    answer.status = Status::Picture;
    answer.width = 300;
    answer.height = 500;
    answer.imageWidth = 150;
    answer.imageHeight = 250;
    answer.format = static_cast<std::uint32_t>(kOpaqueFormat);
    answer.payload = 150 * 250 * 4;
    return answer;
}

const Request kRequest = requestFor(Kind::Decode, 1000, kVisible, kFit);

} // namespace

void DecoderTest::hostileAnswersAreRefused_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("payload");
    const auto with = [](auto change) {
        Answer answer = goodPicture();
        change(answer);
        return answer;
    };
    const auto refusal = [](Reason reason, std::uint32_t payload) {
        Answer answer;
        answer.status = Status::Refused;
        answer.reason = static_cast<std::uint32_t>(reason);
        answer.payload = payload;
        return answer;
    };
    QTest::newRow("magic") << with([](Answer& a) { a.magic ^= 1U; }) << QByteArray();
    QTest::newRow("version") << with([](Answer& a) { a.version = kVersion + 1; }) << QByteArray();
    QTest::newRow("status") << with([](Answer& a) { a.status = static_cast<Status>(9); }) << QByteArray();
    QTest::newRow("ready for a picture") << with([](Answer& a) { a.status = Status::Ready; }) << QByteArray();
    QTest::newRow("picture of no size") << with([](Answer& a) { a.width = 0; }) << QByteArray();
    QTest::newRow("huge picture") << with([](Answer& a) { a.width = a.height = 65535; }) << QByteArray();
    QTest::newRow("image not the part asked") << with([](Answer& a) { a.imageWidth = 151; }) << QByteArray();
    QTest::newRow("negative image") << with([](Answer& a) { a.imageWidth = a.imageHeight = -150; }) << QByteArray();
    QTest::newRow("payload short of the image") << with([](Answer& a) { --a.payload; }) << QByteArray();
    QTest::newRow("payload past the image") << with([](Answer& a) { a.payload = 0xFFFFFFFFU; }) << QByteArray();
    QTest::newRow("indexed format") << with([](Answer& a) { a.format = QImage::Format_Indexed8; }) << QByteArray();
    QTest::newRow("format past Qt's") << with([](Answer& a) { a.format = 0xFFFFU; }) << QByteArray();
    QTest::newRow("picture with a reason") << with([](Answer& a) { a.reason = 3; }) << QByteArray();
    QTest::newRow("reason past the list") << refusal(static_cast<Reason>(9999), 0) << QByteArray();
    QTest::newRow("a reason of the file's, not the decoder's") << refusal(Reason::FileMissing, 0) << QByteArray();
    QTest::newRow("a reason of the window's own") << refusal(Reason::DecodeTooLong, 4)
                                                  << QByteArray("\x03"
                                                                "0,3");
    QTest::newRow("too few figures") << refusal(Reason::HugePicture, 3)
                                     << QByteArray("\x02"
                                                   "12");
    QTest::newRow("too many figures") << refusal(Reason::Damaged, 3)
                                      << QByteArray("\x02"
                                                    "12");
    QTest::newRow("figure with words") << refusal(Reason::JpegPrecision, 7) << QByteArray("\x06<b>hi!");
    QTest::newRow("figure past the payload") << refusal(Reason::JpegPrecision, 2)
                                             << QByteArray("\x09"
                                                           "1");
    QTest::newRow("empty figure") << refusal(Reason::JpegPrecision, 1) << QByteArray(1, '\0');
    QTest::newRow("payload past the bound") << refusal(Reason::JpegPrecision, 100000) << QByteArray();
}

void DecoderTest::hostileAnswersAreRefused()
{
    QFETCH(Answer, answer);
    QFETCH(QByteArray, payload);
    const std::optional<qint64> bytes = checkAnswer(answer, kRequest);
    if (bytes && answer.status == Status::Refused) {
        QCOMPARE(*bytes, payload.size());
        QVERIFY(!parseRefusal(answer, payload));
    } else {
        QVERIFY2(!bytes, "a hostile answer was taken");
    }
    // The well-made ones beside them are taken.
    QCOMPARE(checkAnswer(goodPicture(), kRequest), std::optional<qint64>(150 * 250 * 4));
    Answer huge;
    huge.status = Status::Refused;
    huge.reason = static_cast<std::uint32_t>(Reason::HugePicture);
    huge.payload = 8;
    const std::optional<Refusal> refusal = parseRefusal(huge, QByteArray("\x03"
                                                                         "900\x03"
                                                                         "800"));
    QVERIFY(refusal);
    QCOMPARE(refusal->figures, (QStringList{"900", "800"}));
}

void DecoderTest::mutatedAnswersAreRefusedOrConsistent()
{
    // Answers with bytes changed at random: each is refused, or says an image
    // exactly the size the request asked for, or a refusal the window can say.
    std::mt19937 random(30);
    const Answer good = goodPicture();
    for (int run = 0; run < 200000; ++run) {
        Answer answer = good;
        auto* bytes = reinterpret_cast<unsigned char*>(&answer);
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            bytes[random() % sizeof answer] = static_cast<unsigned char>(random());
        }
        const std::optional<qint64> payload = checkAnswer(answer, kRequest);
        if (!payload) {
            continue;
        }
        if (answer.status == Status::Picture) {
            QCOMPARE(QSize(answer.imageWidth, answer.imageHeight),
                     shownSize({answer.width, answer.height}, kVisible, kFit));
            QCOMPARE(*payload, static_cast<qint64>(answer.imageWidth) * answer.imageHeight * 4);
            QVERIFY(*payload <= 150LL * 250 * 4);
        } else {
            QCOMPARE(answer.status, Status::Refused);
            QVERIFY(*payload <= kMaxRefusalPayload);
            QVERIFY(decoderMayGive(static_cast<Reason>(answer.reason)));
        }
    }
}

QTEST_MAIN(DecoderTest)
#include "decoder_test.moc"
