// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QAbstractButton;
class QString;

// Tells screen readers the key that presses button, as its press action's key
// binding: Orca says it in "where am I". The key itself is handled by the
// window, not by a shortcut, which Qt would match before the screen reader
// sees the key.
void setButtonKey(QAbstractButton& button, const QString& key);

// Makes screen readers ask buttons for those keys: called before the first
// button is made, since Qt keeps the interface it first made for a widget.
void tellButtonKeys();
