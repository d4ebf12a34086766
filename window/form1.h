// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Form1 is the program's only window. It owns the core (deck, generator and
// draw) and implements the window operations through which the draw hides,
// loads, shows and writes; the window itself never decides what to show.

#include <QWidget>

#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "oracle/oracle.h"

class Announcer;
class CardBox;
class Label2;
class QLabel;
class QKeyEvent;
class QPushButton;
class QScrollArea;
class QTimer;
class QTextEdit;

class Form1 : public QWidget, private oracle::WindowOps {
    Q_OBJECT
public:
    // The cards are read from cardFolder. Without a generator, the window uses
    // its own, seeded from the clock.
    explicit Form1(std::filesystem::path cardFolder, QWidget* parent = nullptr);
    Form1(std::filesystem::path cardFolder, std::unique_ptr<oracle::RandomSource> random, QWidget* parent = nullptr);
    ~Form1() override;

    // Texts exactly as last set, CR LF included (the widgets show plain line breaks).
    [[nodiscard]] const std::string& answerText() const { return text1_; }
    [[nodiscard]] const std::string& caption() const { return caption1_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Action { None, Draw1, Draw2, Draw4, Help };
    void Command3_Click();
    void Command2_Click();
    void Command4_Click();
    void Command1_Click();
    void Label2_Click();
    // repeatKey: the held key whose repeat asks for it; 0 for a click or a press.
    void act(Action action, int repeatKey = 0);
    void run(Action action);
    void runPendingSoon();
    void takeRepeatsBack();
    void showHelp();
    [[nodiscard]] bool whileDecoding();
    void endDraw();
    [[nodiscard]] CardBox* box(oracle::Box which) const;
    void tirer(int nb);
    void showLoadFailure(const oracle::LoadFailure& failure);
    void bringText1InStep();
    void makeText1();
    void announce();
    void announce(const QString& text);
    [[nodiscard]] int screenScale() const;
    void followScreen();
    void showCardsAtScreenScale();
    [[nodiscard]] std::optional<oracle::LoadFailure> readIntoBox(oracle::Box which, int card);

    // The draw's window operations.
    void setBoxVisible(oracle::Box which, bool visible) override;
    std::optional<oracle::LoadFailure> loadPicture(oracle::Box which, int card, const std::string& file) override;
    void setTextVisible(bool visible) override;
    void setText(const std::string& text) override;
    [[nodiscard]] std::string text() const override;
    void setCaption(const std::string& caption) override;

    const std::filesystem::path cardFolder_;
    std::unique_ptr<oracle::RandomSource> random_;
    oracle::Oracle oracle_;
    // The controls lie on canvas_, at the places the layout gives them: on a
    // window that holds the layout, at the window's top-left corner; once the
    // window has been smaller, in a scroll area that fills it, whose scroll
    // bars reach the rest and which scrolls to the control that takes the focus.
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_;
    std::array<CardBox*, oracle::kBoxCount> boxes_{};
    std::array<int, oracle::kBoxCount> cardsShown_{}; // each box's card; 0 for the card back
    int cardScale_ = 1;                               // the screen scale the boxes' pictures were read for
    QMetaObject::Connection screenChangeWatch_;
    std::vector<QMetaObject::Connection> screenWatches_; // on the window's screen
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QLabel* Label1;
    ::Label2* Label2;
    QTextEdit* Text1 = nullptr;      // made the first time it is shown
    Announcer* announcer_ = nullptr; // made the first time a text is announced
    std::string text1_ = "Text1";
    bool text1InStep_ = false; // whether Text1's widget holds text1_
    bool text1Shown_ = false;  // as the draw last set it; during a draw Text1 stays on screen
    bool drawing_ = false;
    // What was asked for while a draw was made, or by a held key's repeats,
    // done in turn once the draw is whole; a held key's repeats that come
    // together are one, and its release takes them back.
    struct Pending {
        Action action;
        int repeatKey; // the held key it came from; 0 for a click or a press
    };
    std::deque<Pending> pending_;
    // A key's last release, which takes its repeats back unless a press of it
    // comes at the same time: X11 repeats a held key as a release and a
    // press, which Qt may take for the user's on a busy machine.
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
    QTimer* pendingSoon_ = nullptr; // runs pending_ once the events already come are handled
    bool closing_ = false;          // closed while a picture was decoded: the draw is given up
    bool paintAfterDraw_ = false;   // painting was held while a picture was decoded
    bool rescaleAfterDraw_ = false;
    std::string caption1_;
};
