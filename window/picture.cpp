#include "window/picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window/jpeg_layout.h"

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

PictureRead failed(const QString& why)
{
    return {{}, {}, why};
}

// "2,5": a figure as French writes it.
QString decimal(double value)
{
    return QLocale(QLocale::French).toString(value, 'f', 1);
}

QString megabytes(qint64 bytes)
{
    return decimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// Why the file at path cannot be opened as a picture file, from what the
// system says of it; empty when it is a regular file worth opening.
QString fileTypeProblem(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        const int error = errno;
        struct stat link {};
        switch (error) {
        case ENOENT:
            return ::lstat(path.constData(), &link) == 0 ? QStringLiteral("le lien symbolique ne mène à aucun fichier")
                                                         : QStringLiteral("le fichier est introuvable");
        case EACCES:
            return QStringLiteral("le fichier ou son dossier ne peut pas être lu : droits d'accès insuffisants");
        case ELOOP: return QStringLiteral("le lien symbolique tourne en boucle");
        case ENAMETOOLONG: return QStringLiteral("le chemin du fichier est trop long");
        case ENOTDIR: return QStringLiteral("le fichier est introuvable");
        default: return QStringLiteral("le fichier ne peut pas être lu (%1)").arg(qt_error_string(error));
        }
    }
    if (S_ISDIR(info.st_mode)) {
        return QStringLiteral("c'est un dossier, pas une image");
    }
    if (S_ISFIFO(info.st_mode)) {
        return QStringLiteral("c'est un tube nommé, pas un fichier ordinaire");
    }
    if (S_ISSOCK(info.st_mode)) {
        return QStringLiteral("c'est une socket, pas un fichier ordinaire");
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return QStringLiteral("c'est un périphérique, pas un fichier ordinaire");
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("ce n'est pas un fichier ordinaire");
    }
    if (info.st_size == 0) {
        return QStringLiteral("le fichier est vide");
    }
    if (info.st_size > kMaxFileBytes) {
        return QStringLiteral("le fichier est trop gros pour une carte (%1 Mo ; au plus %2 Mo)")
            .arg(megabytes(info.st_size), megabytes(kMaxFileBytes));
    }
    return {};
}

// Reads the whole file, once: what is checked is what is decoded.
QString readBytes(const QByteArray& path, QByteArray& bytes)
{
    // Without blocking: a file that became a FIFO since it was looked at must
    // not hang the window.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == EACCES ? QStringLiteral("le fichier ne peut pas être lu : droits d'accès insuffisants")
                               : QStringLiteral("le fichier ne peut pas être ouvert (%1)").arg(qt_error_string(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("ce n'est pas un fichier ordinaire");
    }
    if (info.st_size > kMaxFileBytes) {
        ::close(fd);
        return QStringLiteral("le fichier est trop gros pour une carte (au plus %1 Mo)").arg(megabytes(kMaxFileBytes));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("le fichier ne peut pas être ouvert (%1)").arg(file.errorString());
    }
    // As many bytes as the file holds now; a file that grows meanwhile is read
    // up to that size only.
    bytes = file.read(info.st_size);
    if (file.error() != QFileDevice::NoError) {
        return QStringLiteral("le fichier ne peut pas être lu (%1)").arg(file.errorString());
    }
    if (bytes.isEmpty()) {
        return QStringLiteral("le fichier est vide");
    }
    return {};
}

// Refuses, from its markers, a JPEG file that would take the decoder too
// long or too much memory; empty when it may be decoded.
QString jpegProblem(const JpegLayout& layout)
{
    if (layout.scans > kMaxScans) {
        return QStringLiteral("l'image JPEG est faite de trop de passes (%1 ; au plus %2) et serait trop longue à "
                              "décoder")
            .arg(layout.scans)
            .arg(kMaxScans);
    }
    if (layout.keptMetadata > kMaxKeptMetadata) {
        return QStringLiteral("l'image JPEG porte trop de métadonnées (%1 Mo de commentaires et d'informations ; au "
                              "plus %2 Mo)")
            .arg(megabytes(layout.keptMetadata), megabytes(kMaxKeptMetadata));
    }
    if (layout.progressive && layout.blocks * std::max(layout.scans, 1) > kMaxProgressiveWork) {
        return QStringLiteral("l'image JPEG progressive est trop lourde à décoder (%1 × %2 pixels en %3 passes)")
            .arg(layout.width)
            .arg(layout.height)
            .arg(layout.scans);
    }
    return {};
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

void limitJpegLibraryMemory()
{
    // Read by the JPEG library each time it starts on a picture; a setting of
    // the user's own is kept.
    static const bool set = qEnvironmentVariableIsSet("JPEGMEM") || qputenv("JPEGMEM", kJpegLibraryMemory);
    Q_UNUSED(set);
}

} // namespace

PictureRead readPicture(const QString& path, QSize visible)
{
    const QByteArray nativePath = QFile::encodeName(path);
    if (QString problem = fileTypeProblem(nativePath); !problem.isEmpty()) {
        return failed(problem);
    }
    QByteArray bytes;
    if (QString problem = readBytes(nativePath, bytes); !problem.isEmpty()) {
        return failed(problem);
    }
    if (bytes.startsWith("\xFF\xD8")) {
        const JpegLayout layout =
            readJpegLayout(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (QString problem = jpegProblem(layout); !problem.isEmpty()) {
            return failed(problem);
        }
        if (layout.unreadBytes > 0) {
            bytes.truncate(
                static_cast<qsizetype>(dropUnreadSegments(bytes.data(), static_cast<std::size_t>(bytes.size()))));
        }
    }

    limitJpegLibraryMemory();
    const DecoderMessages messages; // from the header on
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Any picture format that Qt recognises by its content is accepted, even
    // under the .jpg name.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return failed(QStringLiteral("le fichier n'est pas une image reconnue"));
    }
    // The size comes from the header; a huge picture is refused before any
    // memory is set aside for it.
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        return failed(QStringLiteral("la taille de l'image est illisible"));
    }
    const qint64 pixels = static_cast<qint64>(stored.width()) * stored.height();
    if (pixels > kMaxPixels) {
        return failed(QStringLiteral("l'image est beaucoup trop grande (%1 × %2 pixels)")
                          .arg(stored.width())
                          .arg(stored.height()));
    }
    const QImageIOHandler::Transformations turn = reader.transformation();
    const QSize upright = (turn & QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
    const QSize seen = upright.boundedTo(visible);
    if (reader.supportsOption(QImageIOHandler::ClipRect)) {
        if (seen != upright) {
            reader.setClipRect(storedRect(stored, turn, seen));
        }
    } else if (pixels > kMaxWholePixels) {
        return failed(QStringLiteral("l'image est trop grande pour son format (%1 × %2 pixels ; au plus %3 millions "
                                     "de pixels, sauf en JPEG)")
                          .arg(stored.width())
                          .arg(stored.height())
                          .arg(decimal(static_cast<double>(kMaxWholePixels) / 1e6)));
    }

    QImage image = reader.read();
    if (image.isNull()) {
        return failed(messages.contains(QLatin1String("backing store"))
                          ? QStringLiteral("l'image demanderait trop de mémoire pour être décodée")
                          : QStringLiteral("l'image est endommagée et ne peut pas être décodée"));
    }
    // The JPEG decoder fills what a cut-off file lacks with grey and warns of a
    // "premature end" (of the file, or of a data segment). Other warnings, such
    // as stray bytes between segments, leave a whole picture and are let pass.
    if (messages.contains(QLatin1String("premature end"))) {
        return failed(QStringLiteral("l'image est incomplète : le fichier est tronqué"));
    }
    if (image.size() != seen) {
        image = image.copy(QRect(QPoint(0, 0), seen)); // a format read whole: only what can be seen is kept
    }
    return {std::move(image), upright, {}};
}

std::optional<QString> workingFolder()
{
    // getcwd with no buffer allocates what the path needs, however long.
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    if (path == nullptr) {
        return errno == ENOENT ? std::nullopt : std::optional<QString>(QString());
    }
    return QFile::decodeName(path.get());
}
