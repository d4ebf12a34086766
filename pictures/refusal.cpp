// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/refusal.h"

#include <QLocale>

#include "pictures/picture_format.h"

namespace {

// The one table of what the window says of a card file it cannot show.
QString textOf(Reason reason)
{
    switch (reason) {
    case Reason::FolderMissing: return QStringLiteral("le dossier n'existe plus : il a été supprimé ou déplacé");
    case Reason::FileMissing: return QStringLiteral("le fichier est introuvable");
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
        return QStringLiteral("le fichier n'est pas une image reconnue (le programme lit les images ") +
               readFormatNames() + QLatin1Char(')');
    case Reason::VectorPicture: return QStringLiteral("le fichier est une image vectorielle %1, pas une photo JPEG");
    case Reason::Document: return QStringLiteral("le fichier est un document %1, pas une photo JPEG");
    case Reason::Compressed:
        return QStringLiteral("le fichier est compressé (gzip, comme une image SVG compressée), pas une photo JPEG");
    case Reason::OtherFormat:
        return QStringLiteral(
                   "le fichier est une image %1, un format que le programme ne lit pas (il lit les images ") +
               readFormatNames() + QLatin1Char(')');
    case Reason::SizeUnreadable: return QStringLiteral("la taille de l'image est illisible");
    case Reason::HugePicture: return QStringLiteral("l'image est beaucoup trop grande (%1 × %2 pixels)");
    case Reason::TooLargeToDecodeWhole:
        return QStringLiteral("l'image est trop grande pour son format (%1 × %2 pixels ; au plus %3 millions de "
                              "pixels, sauf en JPEG)");
    case Reason::TooManyScans:
        return QStringLiteral("l'image JPEG est faite de trop de passes (%1 ; au plus %2) et serait trop longue à "
                              "décoder");
    case Reason::TooMuchMetadata:
        return QStringLiteral("l'image JPEG porte trop de métadonnées (%1 Mo de commentaires et d'informations ; au "
                              "plus %2 Mo)");
    case Reason::ProgressiveTooHeavy:
        return QStringLiteral("l'image JPEG progressive est trop lourde à décoder (%1 × %2 pixels en %3 passes)");
    case Reason::TooMuchMemory:
        return QStringLiteral("l'image demanderait trop de mémoire pour être décodée (%1 Mo ; au plus %2 Mo)");
    case Reason::Damaged: return QStringLiteral("l'image est endommagée et ne peut pas être décodée");
    case Reason::Truncated: return QStringLiteral("l'image est incomplète : le fichier est tronqué");
    }
    return {};
}

} // namespace

QString Refusal::text() const
{
    QString text = textOf(reason);
    for (const QString& figure : figures) {
        text = text.arg(figure);
    }
    return text;
}

QString frenchDecimal(double value)
{
    return QLocale(QLocale::French).toString(value, 'f', 1);
}

QString megabytes(qint64 bytes)
{
    return frenchDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0));
}
