#include "window/picture.h"

#include <algorithm>

#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <QThread>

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
        if (active_ != nullptr && QThread::currentThread() == active_->thread_ && type == QtWarningMsg) {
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
    return {{}, why};
}

} // namespace

PictureRead readPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return failed(info.isSymLink() ? QStringLiteral("le lien symbolique ne mène à aucun fichier")
                                       : QStringLiteral("le fichier est introuvable"));
    }
    if (info.isDir()) {
        return failed(QStringLiteral("c'est un dossier, pas une image"));
    }
    if (!info.isReadable()) {
        return failed(QStringLiteral("le fichier ne peut pas être lu : droits d'accès insuffisants"));
    }
    if (info.size() == 0) {
        return failed(QStringLiteral("le fichier est vide"));
    }

    // Any picture format that Qt recognises by its content is accepted, even
    // under the .jpg name.
    QImageReader reader(path);
    if (!reader.canRead()) {
        return failed(reader.error() == QImageReader::DeviceError
                          ? QStringLiteral("le fichier ne peut pas être lu")
                          : QStringLiteral("le fichier n'est pas une image reconnue"));
    }
    // The size comes from the header; a huge picture is refused before any
    // memory is set aside for it.
    const QSize size = reader.size();
    if (!size.isValid()) {
        return failed(QStringLiteral("la taille de l'image est illisible"));
    }
    if (static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels) {
        return failed(
            QStringLiteral("l'image est beaucoup trop grande (%1 × %2 pixels)").arg(size.width()).arg(size.height()));
    }

    DecoderMessages messages;
    QImage image = reader.read();
    if (image.isNull()) {
        return failed(QStringLiteral("l'image est endommagée et ne peut pas être décodée"));
    }
    // The JPEG decoder fills what a cut-off file lacks with grey and warns of a
    // "premature end" (of the file, or of a data segment). Other warnings, such
    // as stray bytes between segments, leave a whole picture and are let pass.
    if (messages.contains(QLatin1String("premature end"))) {
        return failed(QStringLiteral("l'image est incomplète : le fichier est tronqué"));
    }
    return {std::move(image), {}};
}
