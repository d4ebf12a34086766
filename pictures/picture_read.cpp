// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/picture_read.h"

#include <utility>

// The reason and figures are wrapped into a Refusal and passed to the overload below.
PictureRead refusedRead(Reason reason, QStringList figures)
{
    return refusedRead(Refusal{reason, std::move(figures)});
}

PictureRead refusedRead(Refusal refusal)
{
    // The image and size are left default, so a refused read holds a null image and an invalid
    // size.
    return {{}, {}, std::move(refusal)};
}
