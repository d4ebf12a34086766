// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include "protocol/limits.h"
#include "protocol/reason.h"

// Why a card file is not shown, with its French text (see Reason).
struct Refusal {
    Reason reason;
    QStringList figures; // filled into the reason's text, in order

    // The reason in French, figures filled in, to follow "n'a pas pu être lue … (".
    [[nodiscard]] QString text() const;
};

// How many figures the text of `reason` takes.
[[nodiscard]] int figureCount(Reason reason);

// A refusal the decoder process gave, or the one the formats' first bytes
// give, in words: its figures written as the reason's text takes them.
[[nodiscard]] Refusal refusalOf(const DecodeRefusal& refusal);

// A system error (an errno value) in French, whatever the locale; for an
// error without French words of the program's own, its number and the
// system's text.
[[nodiscard]] QString systemError(int error);

// "2,5": a figure as French writes it, with one decimal.
[[nodiscard]] QString frenchDecimal(double value);
// A size in bytes as megabytes, with one decimal: "8,0".
[[nodiscard]] QString megabytes(qint64 bytes);
