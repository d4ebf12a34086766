// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/refusal.h"

#include <QLocale>

#include <cerrno>

#include "pictures/formats_read.h"
#include "protocol/exchange.h"
#include "protocol/formats.h"

namespace {

// What follows the name of a format that is not read.
QString notRead(const QString& what)
{
    // The %1 inside `what` stays in place for Refusal::text() to fill with the format's name. The
    // closing list of formats read comes from readFormatNames().
    return what + QStringLiteral(", un format que le programme ne lit pas (il lit les images ") + readFormatNames() +
           QLatin1Char(')');
}

// The one table of what the window says of a card file it cannot show.
QString textOf(Reason reason)
{
    // figureCount() reads each reason's number of figures back from its text here. A %n added to
    // or removed from a text therefore changes how many figures that reason's refusal takes.
    switch (reason) {
    case Reason::FolderMissing: return QStringLiteral("le dossier n'existe plus : il a été supprimé ou déplacé");
    case Reason::FileMissing: return QStringLiteral("le fichier est introuvable");
    case Reason::FileMissingOtherCase:
        // The one place is the name the folder does hold, differing only in case.
        return QStringLiteral("le fichier est introuvable ; le dossier contient « %1 », mais le nom doit être "
                              "écrit exactement ainsi, minuscules et majuscules comprises");
    case Reason::DanglingLink: return QStringLiteral("le lien symbolique ne mène à aucun fichier");
    case Reason::LinkLoop: return QStringLiteral("le lien symbolique tourne en boucle");
    case Reason::PathTooLong: return QStringLiteral("le chemin du fichier est trop long");
    case Reason::NoAccess:
        return QStringLiteral("le fichier ou son dossier ne peut pas être lu : droits d'accès insuffisants");
    case Reason::Folder: return QStringLiteral("c'est un dossier, pas une image");
    case Reason::Fifo: return QStringLiteral("c'est un tube nommé, pas un fichier ordinaire");
    case Reason::Socket: return QStringLiteral("c'est une socket, pas un fichier ordinaire");
    case Reason::Device: return QStringLiteral("c'est un périphérique, pas un fichier ordinaire");
    case Reason::NotRegular: return QStringLiteral("ce n'est pas un fichier ordinaire");
    case Reason::Empty: return QStringLiteral("le fichier est vide");
    case Reason::FileTooLarge: return QStringLiteral("le fichier est trop gros pour une carte (%1 Mo ; au plus %2 Mo)");
    case Reason::OpenFailed: return QStringLiteral("le fichier ne peut pas être ouvert (%1)");
    case Reason::ReadFailed: return QStringLiteral("le fichier ne peut pas être lu (%1)");
    case Reason::NotAPicture:
        // Unlike the notRead() texts, this one has no place of its own. A NotAPicture refusal
        // therefore carries no figure, matching the empty list that pictureFormat() and
        // decoderFigures() give this reason.
        return QStringLiteral("le fichier n'est pas une image reconnue (le programme lit les images ") +
               readFormatNames() + QLatin1Char(')');
    case Reason::VectorPicture: return notRead(QStringLiteral("le fichier est une image vectorielle %1"));
    case Reason::Document: return notRead(QStringLiteral("le fichier est un document %1"));
    case Reason::Compressed:
        // There is no %1 here, unlike the other notRead() texts. A Compressed refusal, whether
        // from pictureFormat() with an empty name or from the decoder with no figures, carries
        // none.
        return notRead(QStringLiteral("le fichier est compressé (gzip, comme une image SVG compressée)"));
    case Reason::OtherFormat: return notRead(QStringLiteral("le fichier est une image %1"));
    case Reason::SizeUnreadable: return QStringLiteral("la taille de l'image est illisible");
    // Width then height, sent by the decoder as two counts according to decoderFigures().
    case Reason::HugePicture: return QStringLiteral("l'image est beaucoup trop grande (%1 × %2 pixels)");
    case Reason::TooMuchToDecode: return QStringLiteral("l'image serait trop longue à décoder (%1 × %2 pixels)");
    case Reason::TooManyScans:
        return QStringLiteral("l'image JPEG est faite de trop de passes (%1 ; au plus %2) et serait trop longue à "
                              "décoder");
    case Reason::TooMuchMetadata:
        return QStringLiteral("l'image JPEG porte trop de métadonnées (%1 Mo de commentaires et d'informations ; au "
                              "plus %2 Mo)");
    case Reason::ProgressiveTooHeavy:
        // Three places, the most any text in this table has; Refusal::text() passes at most three
        // figures.
        return QStringLiteral("l'image JPEG progressive est trop lourde à décoder (%1 × %2 pixels en %3 passes)");
    case Reason::TooMuchMemory:
        // Both figures are byte counts in a decoder answer (Bytes kinds), which refusalOf() writes
        // as megabytes.
        return QStringLiteral("l'image demanderait trop de mémoire pour être décodée (%1 Mo ; au plus %2 Mo)");
    case Reason::JpegLossless:
        return QStringLiteral("l'image est une image JPEG sans perte, un codage que le programme ne lit pas");
    case Reason::JpegHierarchical:
        return QStringLiteral("l'image est une image JPEG hiérarchique, un codage que le programme ne lit pas");
    case Reason::JpegPrecision:
        // The precision comes as a count: 12 gives "codée sur 12 bits par composante".
        return QStringLiteral("l'image JPEG est codée sur %1 bits par composante ; le programme ne lit que 8 bits");
    case Reason::BmpCompressedAs:
        // The %1 is a Format figure according to decoderFigures(), an index into kFormatNames that
        // refusalOf() turns into the format's name.
        return QStringLiteral("le fichier BMP renferme une image compressée en %1, ce que le programme ne lit pas");
    case Reason::BmpCompression:
        return QStringLiteral("le fichier BMP est compressé d'une façon inconnue (méthode %1)");
    case Reason::BmpHeader:
        return QStringLiteral("le fichier BMP a un en-tête de %1 octets, une version que le programme ne lit pas");
    case Reason::Damaged: return QStringLiteral("l'image est endommagée et ne peut pas être décodée");
    case Reason::Truncated: return QStringLiteral("l'image est incomplète : le fichier est tronqué");
    case Reason::DecoderUnavailable:
        return QStringLiteral("le décodeur d'images du programme ne peut pas être lancé (%1)");
    case Reason::DecodeTooLong:
        // decoderFigures() does not list this reason, so checkAnswer() rejects any decoder answer
        // carrying it; the figure is filled in on the window's side.
        return QStringLiteral("l'image est trop longue à décoder : son décodage a été arrêté, les images du tirage "
                              "ayant pris ensemble %1 s de calcul");
    case Reason::DecodeGivenUp: return QStringLiteral("son décodage a été interrompu");
    case Reason::DecoderOutOfMemory:
        // The decoder sends this reason with no figure, so refusalOf() fills this %1 itself from
        // kDecoderMemoryBytes.
        return QStringLiteral("l'image demanderait trop de mémoire pour être décodée (au plus %1 Mo)");
    case Reason::DecoderStopped:
        return QStringLiteral("le décodage de l'image a échoué : le décodeur d'images s'est arrêté (%1)");
    case Reason::DecoderAnswer: return QStringLiteral("le décodeur d'images a donné une réponse invalide");
    }
    // This is reached for a Reason the switch does not name, such as a number cast to the enum.
    // The text is then empty, and figureCount() gives 0.
    return {};
}

} // namespace

// All figures at once, so that a figure's own "%1" is never taken for a
// place; no text has more than three.
QString Refusal::text() const
{
    QString text = textOf(reason);
    // value() gives an empty string for an index past the list, so a refusal with too few figures
    // still gets its text, with empty places.
    const auto figure = [this](qsizetype i) { return figures.value(i); };
    switch (figureCount(reason)) {
    case 0: return text;
    case 1: return text.arg(figure(0));
    case 2: return text.arg(figure(0), figure(1));
    // Three figures cover every text, because figureCount() finds at most three places in
    // textOf()'s table as written.
    default: return text.arg(figure(0), figure(1), figure(2));
    }
}

int figureCount(Reason reason)
{
    const QString text = textOf(reason);
    int count = 0;
    // This counts %1, %2 and so on in order, stopping at the first one missing, and never counts
    // past nine. ProgressiveTooHeavy's text gives 3, FileTooLarge's gives 2, and Empty's gives 0.
    while (count < 9 && text.contains(u'%' + QString::number(count + 1))) {
        ++count;
    }
    return count;
}

Refusal refusalOf(const DecodeRefusal& refusal)
{
    Refusal made{refusal.reason, {}};
    // decoderFigures() gives this reason no figures, so the decoder's list is empty; the window
    // adds the memory limit itself. For example, a limit of 268435456 bytes would be written
    // "256,0".
    if (refusal.reason == Reason::DecoderOutOfMemory) {
        made.figures.append(megabytes(picture_limits::kDecoderMemoryBytes));
        return made;
    }
    // kinds is empty for reasons the decoder never sends, such as FileTooLarge; then every figure
    // is written as a plain count.
    const auto kinds = decoder_protocol::decoderFigures(refusal.reason);
    for (std::size_t i = 0; i < refusal.figures.size(); ++i) {
        const std::int64_t value = refusal.figures[i];
        // A figure past the kinds listed is also taken as a count, so every figure given still
        // reaches the text.
        const auto kind = kinds && i < kinds->size() ? (*kinds)[i] : decoder_protocol::Figure::Count;
        switch (kind) {
        case decoder_protocol::Figure::Count: made.figures.append(QString::number(value)); break;
        case decoder_protocol::Figure::Bytes: made.figures.append(megabytes(value)); break;
        case decoder_protocol::Figure::Format:
            // An index outside kFormatNames gives an empty name instead of reading past the table;
            // checkAnswer() already rejects such an index in a decoder answer.
            made.figures.append(value >= 0 && value < static_cast<std::int64_t>(kFormatNames.size())
                                    ? QLatin1String(kFormatNames[static_cast<std::size_t>(value)])
                                    : QString());
            break;
        }
    }
    return made;
}

QString systemError(int error)
{
    // Errors that mean the same to a reader share one text: EACCES with EPERM, ENXIO with ENODEV,
    // EMFILE with ENFILE, and EOVERFLOW with EFBIG.
    switch (error) {
    case EIO: return QStringLiteral("erreur d'entrée-sortie");
    case EACCES:
    case EPERM: return QStringLiteral("permission refusée");
    case ENOENT: return QStringLiteral("fichier introuvable");
    case ENOMEM: return QStringLiteral("mémoire insuffisante");
    case EISDIR: return QStringLiteral("c'est un dossier");
    case EINVAL: return QStringLiteral("opération impossible sur ce fichier");
    case ENXIO:
    case ENODEV: return QStringLiteral("périphérique absent");
    case EMFILE:
    case ENFILE: return QStringLiteral("trop de fichiers ouverts");
    case ESTALE: return QStringLiteral("fichier réseau qui n'est plus valable");
    case EOVERFLOW:
    case EFBIG: return QStringLiteral("fichier trop grand");
    case ETIMEDOUT: return QStringLiteral("délai dépassé");
    case EAGAIN: return QStringLiteral("fichier momentanément indisponible");
    case ELOOP: return QStringLiteral("trop de niveaux de liens symboliques");
    case ENAMETOOLONG: return QStringLiteral("nom trop long");
    // Any other errno is written as its number followed by the text qt_error_string() gives for
    // it.
    default: return QStringLiteral("erreur du système n° %1 : %2").arg(error).arg(qt_error_string(error));
    }
}

QString frenchDecimal(double value)
{
    // The French locale writes a comma as the decimal sign, and 'f' with precision 1 rounds to one
    // decimal: 2.46 gives "2,5".
    return QLocale(QLocale::French).toString(value, 'f', 1);
}

QString megabytes(qint64 bytes)
{
    // This divides by 1024 squared, so 8388608 bytes give "8,0", and 1500000 bytes (about 1.43)
    // give "1,4".
    return frenchDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
}
