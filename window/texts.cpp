// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/texts.h"

#include <QFile>

#include <array>
#include <cstddef>

#include "pictures/refusal.h"

namespace texts {

// Lines are split by "\r\n", which spoken() turns into one sentence per line, so each line here is
// read with a pause after it.
const QString kHelp = QStringLiteral(
    "Aide.\r\n"
    "Pensez à ce que vous attendez de votre partenaire sensuel et effectuez le tirage, la réponse est immédiate.\r\n"
    "Tirage à 1 lame, la réponse est directe.\r\n"
    "Tirage à 2 lames, ce que vous souhaitez, ce qui est inenvisageable et le résultat probable.\r\n"
    "Tirage à 4 lames, c'est une analyse globale de la situation.\r\n"
    "Amusez-vous!");

const std::string_view kStartCaption =
    "Pensez fortement à votre objectif et pressez sur Tirage, la réponse est immédiate.";

const QString kHelpName = QStringLiteral("Aide");
const QString kAnswerName = QStringLiteral("Réponse de l'oracle");
const QString kCardBackName = QStringLiteral("Dos de carte");
const QString kKeys = QStringLiteral("Touches : 1, 2 ou 4 pour tirer, F1 pour l'aide.");

QString placeName(oracle::Box box)
{
    // Indexed by the box's underlying value, so the order must follow oracle::Box's enumerators: a
    // box whose value is 1 reads "À droite".
    static const std::array<QString, oracle::kBoxCount> places{QStringLiteral("À gauche"), QStringLiteral("À droite"),
                                                               QStringLiteral("En haut"), QStringLiteral("En bas"),
                                                               QStringLiteral("Extrême droite")};
    return places[static_cast<std::size_t>(box)];
}

QString boxName(oracle::Box box, std::string_view cardTitle)
{
    // The explicit size lets cardTitle be any slice, not only a null-terminated string.
    return placeName(box) + QStringLiteral(" : ") +
           QString::fromUtf8(cardTitle.data(), static_cast<qsizetype>(cardTitle.size()));
}

QString spoken(const QString& text)
{
    QStringList sentences;
    // The copy leaves the caller's text untouched, and turning "\r\n" into "\n" before splitting
    // keeps a stray "\r" off each line's end.
    for (const QString& line : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n')) {
        // simplified() trims the ends and collapses inner runs of blanks, so a line of spaces
        // becomes empty and is skipped: "Aide.\r\n \r\nAmusez-vous" gives "Aide. Amusez-vous.".
        const QString words = line.simplified();
        if (words.isEmpty()) {
            continue;
        }
        // A line that ends in a letter or a digit gets a full stop; one that
        // ends in punctuation (". : ! ?" and the like) pauses there already.
        sentences.append(words.back().isLetterOrNumber() ? words + u'.' : words);
    }
    return sentences.join(u' ');
}

QString stoppedDraw(const QStringList& shown, oracle::Box stoppedAt, const QString& why)
{
    QStringList parts;
    for (const QString& box : shown) {
        parts.append(spoken(box));
    }
    // The stopping card comes last, named by its place only, since no title of it is passed in.
    parts.append(placeName(stoppedAt) + QStringLiteral(" : ") + spoken(why));
    return parts.join(u' ');
}

QString cannotShow(const std::string& file, const std::filesystem::path& folder, const Refusal& refusal)
{
    // An empty folder path is shown as ".", the current folder, rather than as empty quotes.
    const QString folderName = QFile::decodeName(QByteArray::fromStdString(folder.native()));
    return QStringLiteral("Impossible d'afficher la carte : l'image « %1 » n'a pas pu être lue dans le dossier « %2 » "
                          "(%3).\r\nPlacez les images des 22 cartes, vqk01.jpg à vqk22.jpg, dans ce dossier, puis "
                          "relancez le tirage.")
        .arg(QString::fromStdString(file), folderName.isEmpty() ? QStringLiteral(".") : folderName, refusal.text());
}

} // namespace texts
