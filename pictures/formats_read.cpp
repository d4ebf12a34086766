// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/formats_read.h"

#include <QStringList>

QByteArray formatName(Format format)
{
    switch (format) {
    case Format::Jpeg: return QByteArrayLiteral("jpeg");
    case Format::Png: return QByteArrayLiteral("png");
    case Format::Gif: return QByteArrayLiteral("gif");
    case Format::Bmp: return QByteArrayLiteral("bmp");
    }
    Q_UNREACHABLE();
    return {};
}

QString readFormatNames()
{
    QStringList names;
    for (Format format : kFormatsRead) {
        names.append(QString::fromLatin1(formatName(format)).toUpper());
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}
