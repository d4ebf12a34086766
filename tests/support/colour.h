// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

#include <cstdlib>

// How far apart two colours are: the differences of their red, green and blue, added.
inline int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Near enough to be the same colour once JPEG's small errors are allowed for.
inline bool sameColour(const QColor& a, const QColor& b)
{
    return colourDistance(a, b) < 24;
}
