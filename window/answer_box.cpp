// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/answer_box.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <utility>

#include "window/accessible_factory.h"

namespace {

// The word at position in a paragraph's text, as GTK gives words to screen
// readers: from the word's start to the next word's, the spaces and the
// punctuation after it included. Qt gives the word alone, and Orca, asking for
// the word at the caret after Ctrl+Right, turned that into an empty word and
// said nothing. Before the paragraph's first word, its start.
std::pair<int, int> wordAt(const QString& paragraph, int position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, paragraph);
    const auto startsAWord = [&finder] { return finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem); };
    finder.setPosition(position);
    qsizetype start = position;
    if (!finder.isAtBoundary() || !startsAWord()) {
        do {
            start = finder.toPreviousBoundary();
        } while (start > 0 && !startsAWord());
        start = std::max<qsizetype>(start, 0);
    }
    finder.setPosition(position);
    qsizetype end = position;
    do {
        end = finder.toNextBoundary();
    } while (end != -1 && end < paragraph.size() && !startsAWord());
    return {static_cast<int>(start), static_cast<int>(end == -1 ? paragraph.size() : end)};
}

// The text interface of the answer box, on QTextEdit's public interface.
// Offsets outside the text are brought back into it: Orca asks for the
// character just past the end, which Qt's own interface hands to
// QTextCursor::setPosition as it is, and that prints a warning.
class AnswerBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AnswerBoxAccessible(QTextEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? box()->toPlainText() : QAccessibleWidget::text(kind);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        const QTextCursor cursor = box()->textCursor();
        const bool selected = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = selected ? cursor.selectionStart() : 0;
        *endOffset = selected ? cursor.selectionEnd() : 0;
    }
    [[nodiscard]] int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int /*selectionIndex*/) override
    {
        QTextCursor cursor = box()->textCursor();
        cursor.clearSelection();
        box()->setTextCursor(cursor);
    }
    void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override
    {
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(inText(startOffset));
        cursor.setPosition(inText(endOffset), QTextCursor::KeepAnchor);
        box()->setTextCursor(cursor);
    }
    [[nodiscard]] int cursorPosition() const override { return box()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(inText(position));
        box()->setTextCursor(cursor);
    }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        const int start = inText(startOffset);
        return box()->toPlainText().mid(start, std::max(0, inText(endOffset) - start));
    }
    [[nodiscard]] int characterCount() const override { return box()->document()->characterCount() - 1; }

    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                           int* endOffset) const override
    {
        if (!ownBoundary(boundary)) {
            return QAccessibleTextInterface::textBeforeOffset(inText(offset), boundary, startOffset, endOffset);
        }
        int start = 0;
        int end = 0;
        unitAt(boundary, inText(offset), &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = 0;
            return {};
        }
        return unitAt(boundary, start - 1, startOffset, endOffset);
    }
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                          int* endOffset) const override
    {
        if (!ownBoundary(boundary)) {
            return pastTheEnd(offset, startOffset, endOffset)
                       ? QString()
                       : QAccessibleTextInterface::textAfterOffset(std::max(offset, 0), boundary, startOffset,
                                                                   endOffset);
        }
        int start = 0;
        int end = 0;
        unitAt(boundary, inText(offset), &start, &end);
        // A line that ends its paragraph is followed by the paragraph's break.
        const QTextBlock block = box()->document()->findBlock(start);
        const int next = end == block.position() + block.length() - 1 ? end + 1 : end;
        if (next > characterCount()) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return unitAt(boundary, next, startOffset, endOffset);
    }
    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                       int* endOffset) const override
    {
        if (!ownBoundary(boundary)) {
            return pastTheEnd(offset, startOffset, endOffset)
                       ? QString()
                       : QAccessibleTextInterface::textAtOffset(std::max(offset, 0), boundary, startOffset, endOffset);
        }
        return unitAt(boundary, inText(offset), startOffset, endOffset);
    }

    // On screen, in global coordinates: from the character's left edge to the next one's on its line.
    [[nodiscard]] QRect characterRect(int offset) const override
    {
        QTextCursor cursor(box()->document());
        cursor.setPosition(inText(offset));
        QRect place = box()->cursorRect(cursor);
        if (cursor.movePosition(QTextCursor::NextCharacter)) {
            const QRect next = box()->cursorRect(cursor);
            if (next.top() == place.top() && next.left() > place.left()) {
                place.setRight(next.left() - 1);
            }
        }
        return {box()->viewport()->mapToGlobal(place.topLeft()), place.size()};
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint inside = box()->viewport()->mapFromGlobal(point);
        return box()->viewport()->rect().contains(inside) ? box()->cursorForPosition(inside).position() : -1;
    }
    // Scrolls the box, without moving its caret, until the range shows.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QTextCursor cursor(box()->document());
        cursor.setPosition(inText(startIndex));
        QRect range = box()->cursorRect(cursor);
        cursor.setPosition(inText(endIndex));
        range = range.united(box()->cursorRect(cursor));
        QScrollBar* bar = box()->verticalScrollBar();
        if (range.top() < 0) {
            bar->setValue(bar->value() + range.top());
        } else if (range.bottom() > box()->viewport()->height()) {
            bar->setValue(bar->value() + std::min(range.top(), range.bottom() - box()->viewport()->height()));
        }
    }
    // One run of the box's text, without attributes of its own.
    [[nodiscard]] QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    [[nodiscard]] QTextEdit* box() const { return static_cast<QTextEdit*>(widget()); }
    [[nodiscard]] int inText(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // Whether offset is at or past the end, where there is nothing and Qt's
    // default would crash; if so, the empty range at the end is given.
    bool pastTheEnd(int offset, int* startOffset, int* endOffset) const
    {
        if (offset < characterCount()) {
            return false;
        }
        *startOffset = *endOffset = characterCount();
        return true;
    }

    // Words, lines as laid out on screen, paragraphs and the whole text,
    // which Qt's default implementation gets wrong or does not know.
    static bool ownBoundary(QAccessible::TextBoundaryType boundary)
    {
        return boundary == QAccessible::WordBoundary || boundary == QAccessible::LineBoundary ||
               boundary == QAccessible::ParagraphBoundary || boundary == QAccessible::NoBoundary;
    }

    // The word, line or paragraph that holds the offset; words and paragraphs
    // without their paragraph's break.
    QString unitAt(QAccessible::TextBoundaryType boundary, int offset, int* startOffset, int* endOffset) const
    {
        if (boundary == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return text(*startOffset, *endOffset);
        }
        const QTextBlock block = box()->document()->findBlock(offset);
        if (boundary == QAccessible::WordBoundary && block.isValid()) {
            const auto [start, end] = wordAt(block.text(), offset - block.position());
            *startOffset = block.position() + start;
            *endOffset = block.position() + end;
            return text(*startOffset, *endOffset);
        }
        if (boundary == QAccessible::ParagraphBoundary && block.isValid()) {
            *startOffset = block.position();
            *endOffset = block.position() + block.length() - 1;
            return text(*startOffset, *endOffset);
        }
        const QTextLine line = block.isValid() && block.layout() != nullptr
                                   ? block.layout()->lineForTextPosition(offset - block.position())
                                   : QTextLine();
        if (!line.isValid()) {
            *startOffset = *endOffset = offset;
            return {};
        }
        // A line that ends its paragraph ends after the break, where the next
        // line starts, as GTK gives lines: Orca 48 takes a line's end for the
        // next one's start, and finds an empty line on screen by its break.
        *startOffset = block.position() + line.textStart();
        const bool endsParagraph = line.lineNumber() == block.layout()->lineCount() - 1;
        *endOffset = endsParagraph ? block.position() + block.length() : *startOffset + line.textLength();
        *endOffset = std::min(*endOffset, characterCount());
        return text(*startOffset, *endOffset);
    }
};

} // namespace

AnswerBox::AnswerBox(QWidget* parent) : QTextEdit(parent)
{
    useAccessibleInterface<AnswerBox, AnswerBoxAccessible>();
}
