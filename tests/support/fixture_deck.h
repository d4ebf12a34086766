#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include "oracle/deck.h"

// A temporary folder holding 22 card pictures, each one plain colour, that
// becomes the working directory while the fixture lives.
class FixtureDeck {
public:
    explicit FixtureDeck(const QString& folderName = QStringLiteral("cartes"))
        : previous_(QDir::currentPath()), folder_(dir_.filePath(folderName))
    {
        QDir().mkpath(folder_);
        for (int k = 1; k <= 22; ++k) {
            write(k);
        }
        QDir::setCurrent(folder_);
    }
    ~FixtureDeck() { QDir::setCurrent(previous_); }
    FixtureDeck(const FixtureDeck&) = delete;
    FixtureDeck& operator=(const FixtureDeck&) = delete;

    // Colours far apart, so that JPEG's small errors never confuse two cards.
    static QColor colour(int card) { return QColor::fromHsv((card * 7 % 22) * 16, 255, 120 + card * 6); }
    // The card shown in a picture, by its colour at the centre; 0 when none matches.
    static int cardOf(const QImage& picture)
    {
        const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        for (int k = 1; k <= 22; ++k) {
            const QColor c = colour(k);
            if (std::abs(c.red() - seen.red()) + std::abs(c.green() - seen.green()) + std::abs(c.blue() - seen.blue()) <
                24) {
                return k;
            }
        }
        return 0;
    }

    void write(int card, QSize size = {150, 250}, const QColor& fill = {}) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(fill.isValid() ? fill : colour(card));
        picture.save(path(card), "JPEG", 95);
    }
    // The card's double-resolution picture, vqkNN@2x.jpg: 300 x 500, its colour
    // with a white top-left pixel block, so that a test can tell it from the 1x one.
    void write2x(int card) const
    {
        QImage picture(300, 500, QImage::Format_RGB32);
        picture.fill(colour(card));
        picture.setPixelColor(0, 0, Qt::white);
        picture.save(path(card, 2), "JPEG", 95);
    }
    [[nodiscard]] QString path(int card, int scale = 1) const
    {
        return QDir(folder_).filePath(QString::fromStdString(oracle::pictureFileName(card, scale)));
    }
    [[nodiscard]] const QString& folder() const { return folder_; }

private:
    QString previous_;
    QTemporaryDir dir_;
    QString folder_;
};
