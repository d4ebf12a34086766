// Draws the 22 sample card pictures vqk01.jpg ... vqk22.jpg (150 x 250) into
// the folder given, so that the program can be tried without a deck of one's own.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "oracle/deck.h"

int main(int argc, char* argv[])
{
    // QGuiApplication is made before argc is checked: it removes Qt's own options from argc and
    // argv, and it provides the fonts drawText uses.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_deck <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents, and succeeds when they already
    // exist.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int k = 1; k <= oracle::kCardCount; ++k) {
        QImage card(150, 250, QImage::Format_RGB32);
        // The hues are spread around the colour wheel by integer division: with 22 cards, card 12
        // gets 11 * 360 / 22 = 180 degrees.
        const QColor face = QColor::fromHsv((k - 1) * 360 / oracle::kCardCount, 110, 150);
        // The fill is the face darkened by a factor of 2.6, left showing around the rounded
        // rectangle.
        card.fill(face.darker(260));
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xd4, 0xa6, 0x4a), 3));
        painter.setBrush(face);
        painter.drawRoundedRect(QRectF(5, 5, 140, 240), 8, 8);

        QFont number(QStringLiteral("DejaVu Serif"));
        number.setPixelSize(54);
        number.setBold(true);
        painter.setFont(number);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 30, 150, 80), Qt::AlignCenter, QString::number(k));

        const std::string_view title = oracle::cardTitle(k);
        QFont caption(QStringLiteral("DejaVu Sans"));
        caption.setPixelSize(15);
        caption.setBold(true);
        painter.setFont(caption);
        painter.drawText(QRect(12, 130, 126, 90), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        // The painter is ended before save, so that all drawing has reached the image.
        painter.end();

        const QString name = QString::fromStdString(oracle::pictureFileName(k));
        // Quality 90; the first file that cannot be written ends the run with status 1, leaving
        // the earlier cards in place.
        if (!card.save(folder.filePath(name), "JPEG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
    }
    return 0;
}
