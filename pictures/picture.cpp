#include "pictures/picture.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QBuffer>
#include <QImageReader>
#include <QStringList>
#include <QThread>

#include "pictures/card_file.h"
#include "pictures/jpeg_layout.h"
#include "pictures/picture_format.h"

using namespace picture_limits;

namespace {

// Holds back the messages that the image decoders print while a picture is
// read: for the user they are noise in a terminal, and what matters about the
// picture is told in the window. They are kept to tell a cut-off file.
class DecoderMessages {
public:
    DecoderMessages() : thread_(QThread::currentThread()), previous_(qInstallMessageHandler(&handle))
    {
        active_ = this;
    }
    ~DecoderMessages()
    {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    [[nodiscard]] bool contains(QLatin1String text) const
    {
        return std::any_of(messages_.begin(), messages_.end(),
                           [text](const QString& message) { return message.contains(text, Qt::CaseInsensitive); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (active_ != nullptr && QThread::currentThread() == active_->thread_ && type != QtCriticalMsg &&
            type != QtFatalMsg) {
            active_->messages_.append(message);
        } else if (active_ != nullptr && active_->previous_ != nullptr) {
            active_->previous_(type, context, message);
        }
    }

    static inline DecoderMessages* active_ = nullptr;
    QThread* thread_;
    QtMessageHandler previous_;
    QStringList messages_;
};

PictureRead failed(Reason reason, QStringList figures = {})
{
    return {{}, {}, Refusal{reason, std::move(figures)}};
}

// Refuses, from its markers, a JPEG file that would take the decoder too
// long or too much memory.
std::optional<Refusal> jpegRefusal(const JpegLayout& layout)
{
    if (layout.scans > kMaxScans) {
        return Refusal{Reason::TooManyScans, {QString::number(layout.scans), QString::number(kMaxScans)}};
    }
    if (layout.keptMetadata > kMaxKeptMetadata) {
        return Refusal{Reason::TooMuchMetadata, {megabytes(layout.keptMetadata), megabytes(kMaxKeptMetadata)}};
    }
    if (layout.progressive && layout.blocks * std::max(layout.scans, 1) > kMaxProgressiveWork) {
        return Refusal{Reason::ProgressiveTooHeavy,
                       {QString::number(layout.width), QString::number(layout.height), QString::number(layout.scans)}};
    }
    // A progressive picture, or one in several scans, is held whole as
    // coefficients while it is decoded.
    const qint64 coefficients = layout.blocks * kCoefficientBytesPerBlock;
    if ((layout.progressive || layout.scans > 1) && coefficients > kMaxCoefficientBytes) {
        return Refusal{Reason::TooMuchMemory, {megabytes(coefficients), megabytes(kMaxCoefficientBytes)}};
    }
    return std::nullopt;
}

// The stored picture's rectangle that becomes the upright rectangle at (0, 0)
// of the given size once the reader turns the picture upright (a mirror or a
// flip first, then a quarter turn clockwise, as Qt does).
QRect storedRect(QSize stored, QImageIOHandler::Transformations turn, QSize upright)
{
    QRect rect(QPoint(0, 0), upright);
    if (turn & QImageIOHandler::TransformationRotate90) {
        rect = QRect(rect.y(), stored.height() - rect.x() - rect.width(), rect.height(), rect.width());
    }
    if (turn & QImageIOHandler::TransformationMirror) {
        rect.moveLeft(stored.width() - rect.x() - rect.width());
    }
    if (turn & QImageIOHandler::TransformationFlip) {
        rect.moveTop(stored.height() - rect.y() - rect.height());
    }
    return rect;
}

} // namespace

PictureRead decodePicture(QByteArray bytes, QSize visible, PictureFit fit)
{
    PictureFormat format = pictureFormat(bytes);
    if (format.refusal) {
        return {{}, {}, std::move(format.refusal)};
    }
    if (format.name == "jpeg") {
        const JpegLayout layout =
            readJpegLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (std::optional<Refusal> refusal = jpegRefusal(layout)) {
            return {{}, {}, std::move(refusal)};
        }
        if (layout.unreadBytes > 0) {
            bytes.truncate(
                static_cast<qsizetype>(dropUnreadSegments(bytes.data(), static_cast<std::size_t>(bytes.size()))));
        }
    }

    const DecoderMessages messages; // from the header on
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is the one its first bytes say, whatever the file's name;
    // Qt is asked for that format alone, so no other plug-in is tried or loaded.
    QImageReader reader(&buffer, format.name);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return failed(Reason::NotAPicture);
    }
    // The size comes from the header; a huge picture is refused before any
    // memory is set aside for it.
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        return failed(Reason::SizeUnreadable);
    }
    const qint64 pixels = static_cast<qint64>(stored.width()) * stored.height();
    if (pixels > kMaxPixels) {
        return failed(Reason::HugePicture, {QString::number(stored.width()), QString::number(stored.height())});
    }
    const QImageIOHandler::Transformations turn = reader.transformation();
    const QSize upright = (turn & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
    const bool scaled =
        !fit.within.isEmpty() && (upright.width() > fit.within.width() || upright.height() > fit.within.height());
    QSize seen = upright.boundedTo(visible);
    if (scaled) {
        // The reader scales the picture as stored, before turning it upright.
        seen = upright.scaled(fit.within, Qt::KeepAspectRatio).expandedTo({1, 1}) * fit.zoom;
        reader.setScaledSize((turn & QImageIOHandler::TransformationRotate90) ? seen.transposed() : seen);
    }
    if (reader.supportsOption(QImageIOHandler::ClipRect)) {
        if (!scaled && seen != upright) {
            reader.setClipRect(storedRect(stored, turn, seen));
        }
    } else if (pixels > kMaxWholePixels) {
        return failed(Reason::TooLargeToDecodeWhole, {QString::number(stored.width()), QString::number(stored.height()),
                                                      frenchDecimal(static_cast<double>(kMaxWholePixels) / 1e6)});
    }

    QImage image = reader.read();
    if (image.isNull()) {
        return failed(Reason::Damaged);
    }
    // The JPEG decoder fills what a cut-off file lacks with grey and warns of a
    // "premature end" (of the file, or of a data segment). Other warnings, such
    // as stray bytes between segments, leave a whole picture and are let pass.
    if (messages.contains(QLatin1String("premature end"))) {
        return failed(Reason::Truncated);
    }
    if (image.size() != seen) {
        image = image.copy(QRect(QPoint(0, 0), seen)); // a format read whole: only what can be seen is kept
    }
    return {std::move(image), upright, std::nullopt};
}

PictureRead readPicture(const std::filesystem::path& folder, const std::string& name, QSize visible, PictureFit fit)
{
    FileRead file = readCardFile(folder, name, kMaxFileBytes);
    if (file.refusal) {
        return {{}, {}, std::move(file.refusal)};
    }
    return decodePicture(std::move(file.bytes), visible, fit);
}
