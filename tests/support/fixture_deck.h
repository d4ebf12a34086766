// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

#include "oracle/deck.h"
#include "support/colour.h"

// A temporary folder holding 22 card pictures, each one plain colour. Its name
// is given as the system's bytes, which need not be valid UTF-8.
class FixtureDeck {
public:
    explicit FixtureDeck(const std::string& folderName = "cartes")
        : folder_(std::filesystem::path(QFile::encodeName(dir_.path()).toStdString()) / folderName)
    {
        std::filesystem::create_directories(folder_);
        for (int k = 1; k <= 22; ++k) {
            write(k);
        }
    }
    FixtureDeck(const FixtureDeck&) = delete;
    FixtureDeck& operator=(const FixtureDeck&) = delete;

    // Colours far apart, so that JPEG's small errors never confuse two cards.
    static QColor colour(int card) { return QColor::fromHsv((card * 7 % 22) * 16, 255, 120 + card * 6); }
    // The card shown in a picture, by its colour at the centre; 0 when none matches.
    static int cardOf(const QImage& picture)
    {
        const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        for (int k = 1; k <= 22; ++k) {
            if (sameColour(colour(k), seen)) {
                return k;
            }
        }
        return 0;
    }

    void write(int card, QSize size = {150, 250}, const QColor& fill = {}) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(fill.isValid() ? fill : colour(card));
        save(picture, nativePath(card));
    }
    // The card's double-resolution picture, vqkNN@2x.jpg: 300 x 500, its colour
    // with a white top-left pixel block, so that a test can tell it from the 1x one.
    void write2x(int card) const
    {
        QImage picture(300, 500, QImage::Format_RGB32);
        picture.fill(colour(card));
        picture.setPixelColor(0, 0, Qt::white);
        save(picture, nativePath(card, 2));
    }
    [[nodiscard]] std::filesystem::path nativePath(int card, int scale = 1) const
    {
        return folder_ / oracle::pictureFileName(card, scale);
    }
    // The path and the folder as Qt names them (where the name is UTF-8).
    [[nodiscard]] QString path(int card, int scale = 1) const
    {
        return QFile::decodeName(nativePath(card, scale).c_str());
    }
    [[nodiscard]] QString folder() const { return QFile::decodeName(folder_.c_str()); }
    [[nodiscard]] const std::filesystem::path& nativeFolder() const { return folder_; }

private:
    // Written through the system's bytes, so that any folder name serves.
    static void save(const QImage& picture, const std::filesystem::path& path)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 95);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.constData(), bytes.size());
    }

    QTemporaryDir dir_;
    std::filesystem::path folder_;
};
