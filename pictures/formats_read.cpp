// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/formats_read.h"

#include <QStringList>

#include "protocol/formats.h"

QString readFormatNames()
{
    QStringList names;
    for (Format format : kFormatsRead) {
        // The formats read come first in the names' table, in the same order.
        names.append(QLatin1String(kFormatNames[static_cast<std::size_t>(format)]));
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}
