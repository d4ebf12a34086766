// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QEvent;
class QKeyEvent;

// Holds each key pressed while a screen reader may be listening until the
// screen reader has said whether the key is one of its own commands, and
// hands the program only the keys it declines, in the order they came.
//
// Qt's accessibility bridge asks the same question but waits at most 100 ms
// for the answer and then gives the key to the program all the same (Qt 6.4
// to 6.8, qspiapplicationadaptor.cpp); Orca 43 answers only once it has run
// its command, often later than that, so its commands (the keypad's, Enter on
// the keypad for "where am I") pressed buttons and moved the focus. Here the
// answer is awaited for as long as a slow screen reader may take, on the
// connection Qt's bridge opened to the accessibility bus; the keys reach Qt's
// bridge only as the non-spontaneous events it lets through. Without that
// connection, or while no screen reader listens (the registry lists no event
// listener, which is when Qt's bridge sends no key either), keys go their
// usual way at once.
class ScreenReaderKeys : public QObject {
    Q_OBJECT
public:
    ScreenReaderKeys();
    ~ScreenReaderKeys() override;
    ScreenReaderKeys(const ScreenReaderKeys&) = delete;
    ScreenReaderKeys& operator=(const ScreenReaderKeys&) = delete;

    // Whether event, on its way to receiver, is a key now held for the screen
    // reader's answer; if so, it must not be delivered now.
    [[nodiscard]] bool hold(QObject* receiver, QEvent* event);

    // How long a key waits for the screen reader's answer before it is handed on.
    static constexpr int kAnswerWaitMs = 3000;

private:
    void watchListeners();
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> key;
        enum class Verdict { Waiting, Program, ScreenReader } verdict = Verdict::Waiting;
        bool repeat = false;  // a held key's repeat
        bool dropped = false; // a repeat's release, found out after it was asked about
    };
    void handOnAnswered();

    std::deque<std::shared_ptr<Held>> held_;
    // The last release: X11 repeats a held key as a release and a press at
    // the same time, which Qt may take for a new press when it has not read
    // the press yet (on a busy machine).
    std::weak_ptr<Held> lastRelease_;
    int lastReleaseKey_ = 0;
    quint64 lastReleaseTime_ = 0;
    bool watching_ = false;
    bool listened_ = true; // until the registry has said otherwise

private slots: // NOLINT(readability-redundant-access-specifiers): moc reads the slots from here
    void listenersChanged();
};
