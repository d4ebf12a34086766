// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTextEdit>

// The answer's text box. It is a QTextEdit, whose lines each have their own
// place, as screen readers need to review them one by one; to screen readers
// it answers every question on its text, the place just past the end
// included, where Qt's own answer prints warnings.
class AnswerBox : public QTextEdit {
    Q_OBJECT
public:
    explicit AnswerBox(QWidget* parent);
};
