// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/form1.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "oracle/random.h"
#include "pictures/card_picture.h"
#include "pictures/compiled_picture.h"
#include "pictures/picture_decoder.h"
#include "window/accessible_factory.h"
#include "window/announcer.h"
#include "window/answer_box.h"
#include "window/button_key.h"
#include "window/card_box.h"
#include "window/focus_frame.h"
#include "window/label2.h"
#include "window/texts.h"

namespace {

// Places and sizes are given in twips; 15 twips make one device-independent pixel.
QRect twips(int left, int top, int width, int height)
{
    constexpr int kTwipsPerPixel = 15;
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

// "MS Sans Serif" where it is installed, else a sans-serif font that Debian
// ships. Checked once, in the list of installed families: hasFamily() would
// also resolve fontconfig's aliases, which costs more and picks the same.
QFont sansBold(qreal points)
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}) {
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive)) {
                return QString::fromLatin1(name);
            }
        }
        return QString();
    }();
    QFont font;
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// The widgets break lines on LF alone; the program's texts use CR LF.
QString forDisplay(const std::string& text)
{
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

void setColour(QWidget* widget, QPalette::ColorRole role, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QString& key, QRect place,
                        const char* face)
{
    auto* button = new FocusButton(text, parent);
    setButtonKey(*button, key);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setFont(sansBold(9.75));
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                         " border: 2px outset %1; }"
                                         "QPushButton:pressed { border-style: inset; }"
                                         "QPushButton:focus { border-color: black; }")
                              .arg(QLatin1String(face)));
    button->setAccessibleName(text);
    button->setAutoDefault(true); // Enter presses it, as Space does; Qt does so by itself only in dialogs
    return button;
}

// Screen readers read the title of a window whose role is a frame; a plain
// widget would be a filler to them.
class Frame : public QAccessibleWidget {
public:
    explicit Frame(Form1* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// The layout's extent: its farthest controls (Label1 and Text1 to the right,
// Text1 below), with the margin it has at the top and the left.
QSize layoutSize()
{
    return twips(0, 0, 11775 + 120, 8535 + 120).size();
}

// The place of a card box, laid out for the program's own 150 x 250 cards.
QSize cardPlace()
{
    return twips(0, 0, 2250, 3750).size();
}

// The card back, compiled in at 1x and 2x.
QPixmap cardBack(int scale)
{
    return QPixmap::fromImage(compiledCardBack(scale));
}

} // namespace

Form1::Form1(std::filesystem::path cardFolder, QWidget* parent)
    : Form1(std::move(cardFolder), std::make_unique<oracle::ClockRandom>(), parent)
{
}

Form1::Form1(std::filesystem::path cardFolder, std::unique_ptr<oracle::RandomSource> random, QWidget* parent)
    : QWidget(parent), cardFolder_(std::move(cardFolder)),
      random_(random ? std::move(random) : std::make_unique<oracle::ClockRandom>()), oracle_(*this, *random_)
{
    useAccessibleInterface<Form1, Frame>();
    tellButtonKeys();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvendel"));
    setAccessibleDescription(texts::kKeys);
    setColour(this, QPalette::Window, Qt::black);
    setAutoFillBackground(true);
    // Un-maximised, the window takes the layout's size, within the screen.
    resize(screen() != nullptr ? layoutSize().boundedTo(screen()->availableSize()) : layoutSize());

    canvas_ = new QWidget(this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setFixedSize(layoutSize());
    setColour(canvas_, QPalette::Window, Qt::black);
    canvas_->setAutoFillBackground(true);

    Command3 = makeButton(canvas_, "Command3", QStringLiteral("Tirage 1"), QStringLiteral("1"),
                          twips(120, 120, 1575, 375), "#8080FF");
    Command2 = makeButton(canvas_, "Command2", QStringLiteral("Tirage 2"), QStringLiteral("2"),
                          twips(120, 480, 1575, 375), "#8080FF");
    Command4 = makeButton(canvas_, "Command4", QStringLiteral("Tirage 4"), QStringLiteral("4"),
                          twips(120, 840, 1575, 375), "#8080FF");
    Command1 = makeButton(canvas_, "Command1", QStringLiteral("Fin"), QStringLiteral("Ctrl+Q"),
                          twips(480, 1320, 855, 375), "#00FF00");

    Label2 = new ::Label2(QStringLiteral("?"), canvas_);
    setButtonKey(*Label2, QStringLiteral("F1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips(1920, 480, 375, 375));
    Label2->setFont(sansBold(13.5));
    setColour(Label2, QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    Label2->setAccessibleName(texts::kHelpName);

    caption1_ = texts::kStartCaption;
    Label1 = new QLabel(forDisplay(caption1_), canvas_);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips(6240, 120, 5535, 615));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFont(sansBold(9.75));
    Label1->setAccessibleName(texts::spoken(Label1->text()));
    setColour(Label1, QPalette::WindowText, QColor(0x00, 0xFF, 0x00));

    struct BoxPlace {
        const char* name;
        QRect place;
        bool blackBackground;
        bool draggable;
    };
    const std::array<BoxPlace, oracle::kBoxCount> places{{
        {"image1", twips(120, 2040, 2250, 3750), true, false},
        {"Image2", twips(4920, 960, 2250, 3750), false, false},
        {"image3", twips(2520, 120, 2250, 3750), true, true},
        {"image4", twips(2520, 3960, 2250, 3750), true, true},
        {"image5", twips(8280, 720, 2250, 3750), true, true},
    }};
    cardScale_ = screenScale();
    const QPixmap back = cardBack(cardScale_);
    for (std::size_t i = 0; i < places.size(); ++i) {
        auto* cardBox = new CardBox(QLatin1String(places[i].name), canvas_);
        cardBox->setGeometry(places[i].place);
        if (places[i].blackBackground) {
            setColour(cardBox, QPalette::Window, Qt::black);
            cardBox->setAutoFillBackground(true);
        }
        cardBox->setDraggable(places[i].draggable);
        cardBox->setPicture(back);
        cardBox->setAccessibleName(texts::kCardBackName);
        cardBox->setVisible(i == 0);
        boxes_[i] = cardBox;
    }

    // Text1 is made the first time it is shown (see makeText1).

    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Label2, &QAbstractButton::clicked, this, &Form1::Label2_Click);

    // The keyboard: the tab order follows the controls down the left, and keys
    // do what the buttons and "?" do.
    setTabOrder(Command3, Command2);
    setTabOrder(Command2, Command4);
    setTabOrder(Command4, Label2);
    setTabOrder(Label2, Command1);

    pendingSoon_ = new QTimer(this);
    pendingSoon_->setSingleShot(true);
    pendingSoon_->setInterval(0);
    connect(pendingSoon_, &QTimer::timeout, this, [this] {
        if (releasedKey_ != 0) {
            takeRepeatsBack();
        }
        if (drawing_ || closing_ || pending_.empty()) {
            return; // after the draw, or never
        }
        const Action next = pending_.front().action;
        pending_.pop_front();
        run(next);
        if (!pending_.empty()) {
            runPendingSoon();
        }
    });

    oracle_.ChargeTab();
}

Form1::~Form1() = default;

// The first time the window is smaller than the layout, the canvas moves into
// a scroll area that fills the window. Made only then: on a screen that holds
// the layout, start-up spares its scroll bars and their style.
void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scroller_ == nullptr && (width() < canvas_->width() || height() < canvas_->height())) {
        QPointer<QWidget> focused = QApplication::focusWidget();
        scroller_ = new QScrollArea(this);
        scroller_->setObjectName(QStringLiteral("scroller"));
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setFocusPolicy(Qt::NoFocus);
        scroller_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setColour(scroller_->viewport(), QPalette::Window, Qt::black);
        scroller_->setWidget(canvas_);
        scroller_->show();
        if (focused != nullptr && focused != QApplication::focusWidget()) {
            focused->setFocus(Qt::OtherFocusReason);
        }
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
            if (now != nullptr && canvas_->isAncestorOf(now)) {
                scroller_->ensureWidgetVisible(now, 16, 16);
            }
        });
    }
    if (scroller_ != nullptr) {
        scroller_->setGeometry(rect());
    }
}

CardBox* Form1::box(oracle::Box which) const
{
    return boxes_[static_cast<std::size_t>(which)];
}

// The keys are handled here rather than by shortcuts: Qt matches a shortcut
// before the accessibility bridge sees the key pressed, and a screen reader
// that does not see a key pressed neither echoes it nor stops speaking.
void Form1::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier; // the keypad's 1, 2 and 4 too
    Action action = Action::None;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_1: action = Action::Draw1; break;
        case Qt::Key_2: action = Action::Draw2; break;
        case Qt::Key_4: action = Action::Draw4; break;
        case Qt::Key_F1: action = Action::Help; break;
        default: break;
        }
    } else if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Q) {
        event->accept();
        Command1_Click();
        return;
    }
    if (action == Action::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    bool repeat = event->isAutoRepeat();
    if (event->key() == releasedKey_) {
        repeat = repeat || (releasedAt_ != 0 && event->timestamp() == releasedAt_);
        if (!repeat) {
            takeRepeatsBack(); // released and pressed again by the user
        }
        releasedKey_ = 0;
    }
    act(action, repeat ? event->key() : 0);
}

void Form1::takeRepeatsBack()
{
    const int key = std::exchange(releasedKey_, 0);
    std::erase_if(pending_, [key](const Pending& asked) { return asked.repeatKey == key; });
}

// A held key's last release takes back the draw its repeats asked for: the
// window is idle once the draw under way is whole.
void Form1::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat()) {
        releasedKey_ = event->key();
        releasedAt_ = event->timestamp();
        if (releasedAt_ == 0) {
            takeRepeatsBack(); // no time to tell a repeat by
        } else if (!pending_.empty()) {
            runPendingSoon(); // which takes the repeats back unless a press came with it
        }
    }
    QWidget::keyReleaseEvent(event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    pending_.clear();
    QWidget::closeEvent(event);
}

void Form1::Command3_Click()
{
    act(Action::Draw1);
}

void Form1::Command2_Click()
{
    act(Action::Draw2);
}

void Form1::Command4_Click()
{
    act(Action::Draw4);
}

// Also while a picture is decoded: the decoder is ended, not waited for.
void Form1::Command1_Click()
{
    close();
}

void Form1::Label2_Click()
{
    act(Action::Help);
}

// What is asked for while a draw is made follows it, in turn; so do a held
// key's repeats, which come faster than a draw may take: those that come
// together make one draw.
void Form1::act(Action action, int repeatKey)
{
    if (!drawing_ && repeatKey == 0 && pending_.empty()) {
        run(action);
        return;
    }
    if (repeatKey != 0 && !pending_.empty() && pending_.back().repeatKey == repeatKey) {
        pending_.back().action = action;
    } else {
        pending_.push_back({action, repeatKey});
    }
    if (!drawing_) {
        runPendingSoon();
    }
}

void Form1::run(Action action)
{
    switch (action) {
    case Action::None: break;
    case Action::Draw1: tirer(1); break;
    case Action::Draw2: tirer(2); break;
    case Action::Draw4: tirer(4); break;
    case Action::Help: showHelp(); break;
    }
}

// Once the events already come are handled (a held key's release among them).
void Form1::runPendingSoon()
{
    if (!pendingSoon_->isActive()) {
        pendingSoon_->start();
    }
}

void Form1::showHelp()
{
    setText(texts::kHelp.toStdString());
    setTextVisible(true);
    announce();
}

void Form1::tirer(int nb)
{
    // The draw hides Text1 first and shows it at the end. Text1's widget, once
    // hidden, would hand the keyboard focus on to the next control, so it is
    // hidden only if the draw ends with Text1 hidden; nothing is painted
    // before the handler ends, so the screen cannot tell.
    drawing_ = true;
    cardDecoder().beginDraw([this] { return whileDecoding(); });
    const auto drawn = qScopeGuard([this] { endDraw(); });
    const std::optional<oracle::LoadFailure> failure = oracle_.tirer(nb);
    if (closing_) {
        return;
    }
    if (failure) {
        showLoadFailure(*failure);
    }
    if (Text1 != nullptr && !text1Shown_) {
        Text1->hide();
    }
    if (!failure) {
        announce();
        return;
    }
    // The cards shown before the one that stopped the draw are told too:
    // Text1 says only why it stopped.
    QStringList shown;
    for (const CardBox* cardBox : boxes_) {
        if (!cardBox->isHidden()) {
            shown.append(cardBox->accessibleName());
        }
    }
    announce(texts::stoppedDraw(shown, failure->box, forDisplay(text1_)));
}

// While the decoder works, the window takes its events: "Fin", Ctrl+Q and
// closing give the draw up at once; a draw asked for follows this one. The
// cards are painted once the draw is whole, as when no wait was seen.
bool Form1::whileDecoding()
{
    if (canvas_->updatesEnabled()) {
        canvas_->setUpdatesEnabled(false);
        paintAfterDraw_ = true;
    }
    QCoreApplication::processEvents();
    return closing_;
}

void Form1::endDraw()
{
    cardDecoder().endDraw();
    drawing_ = false;
    if (std::exchange(paintAfterDraw_, false)) {
        canvas_->setUpdatesEnabled(true);
    }
    if (std::exchange(rescaleAfterDraw_, false)) {
        showCardsAtScreenScale();
    }
    if (!pending_.empty()) {
        runPendingSoon();
    }
}

void Form1::announce()
{
    announce(texts::spoken(forDisplay(text1_)));
}

void Form1::announce(const QString& text)
{
    // Made the first time: nothing is announced at start.
    if (announcer_ == nullptr) {
        announcer_ = new Announcer(this);
    }
    announcer_->announce(text);
}

void Form1::showLoadFailure(const oracle::LoadFailure& failure)
{
    setText(failure.reason);
    setTextVisible(true);
    // The closing caption of an earlier draw would read as this one's.
    setCaption(std::string(texts::kStartCaption));
}

void Form1::setBoxVisible(oracle::Box which, bool visible)
{
    box(which)->setVisible(visible);
}

// The card is read by its number: on a high-density screen its picture may be
// another file than the one named.
std::optional<oracle::LoadFailure> Form1::loadPicture(oracle::Box which, int card, const std::string& /*file*/)
{
    return readIntoBox(which, card);
}

std::optional<oracle::LoadFailure> Form1::readIntoBox(oracle::Box which, int card)
{
    CardPicture picture = readCardPicture(cardFolder_, card, screenScale(), cardPlace());
    if (picture.refusal) {
        return oracle::LoadFailure{which, picture.file,
                                   texts::cannotShow(picture.file, cardFolder_, *picture.refusal).toStdString()};
    }
    CardBox* cardBox = box(which);
    cardBox->setPicture(QPixmap::fromImage(std::move(picture.image)), picture.size);
    cardBox->setAccessibleName(texts::boxName(which, oracle::cardTitle(card)));
    cardsShown_[static_cast<std::size_t>(which)] = card;
    return std::nullopt;
}

int Form1::screenScale() const
{
    return devicePixelRatioF() > 1 ? 2 : 1;
}

bool Form1::event(QEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange) {
        showCardsAtScreenScale();
    }
#endif
    return QWidget::event(event);
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    closing_ = false;
    if (!screenChangeWatch_) {
        screenChangeWatch_ = connect(windowHandle(), &QWindow::screenChanged, this, &Form1::followScreen);
        followScreen();
    }
}

// Qt 6.4 tells of a move to another screen with screenChanged. When the
// screen's own scale changes (a Wayland output's), Qt 6.4 sends the window no
// event, but the screen's geometry in device-independent pixels and its dots
// per inch change, the window's ratio already new by then (seen on sway).
void Form1::followScreen()
{
    for (const QMetaObject::Connection& watch : screenWatches_) {
        disconnect(watch);
    }
    screenWatches_.clear();
    if (QScreen* shown = windowHandle()->screen()) {
        screenWatches_.push_back(connect(shown, &QScreen::geometryChanged, this, &Form1::showCardsAtScreenScale));
        screenWatches_.push_back(
            connect(shown, &QScreen::logicalDotsPerInchChanged, this, &Form1::showCardsAtScreenScale));
    }
    showCardsAtScreenScale();
}

// Reads the cards on screen again for the screen's scale, so that they stay
// sharp (or stop being read from twice as many pixels as shown). The texts,
// the caption and the focus are left as they are; a card that cannot be read
// now keeps its picture until the next draw says why.
void Form1::showCardsAtScreenScale()
{
    if (drawing_) {
        rescaleAfterDraw_ = true;
        return;
    }
    const int scale = screenScale();
    if (scale == cardScale_) {
        return;
    }
    cardScale_ = scale;
    cardDecoder().beginDraw();
    const auto read = qScopeGuard([] { cardDecoder().endDraw(); });
    const QPixmap back = cardBack(scale);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (cardsShown_[i] == 0) {
            boxes_[i]->setPicture(back);
        } else if (!boxes_[i]->isHidden()) {
            // A hidden box is read again before it is shown.
            Q_UNUSED(readIntoBox(static_cast<oracle::Box>(i), cardsShown_[i]));
        }
    }
}

void Form1::setTextVisible(bool visible)
{
    text1Shown_ = visible;
    if (visible) {
        bringText1InStep();
        Text1->show();
    } else if (Text1 != nullptr && !drawing_) {
        Text1->hide();
    }
}

void Form1::setText(const std::string& text)
{
    text1_ = text;
    text1InStep_ = false;
    // A draw writes the text several times while Text1 is hidden; it is laid
    // out once, when shown.
    if (text1Shown_) {
        bringText1InStep();
    }
}

// Makes Text1's widget, the first time, and gives it text1_ when it holds an older text.
void Form1::bringText1InStep()
{
    if (Text1 == nullptr) {
        makeText1();
    }
    if (!text1InStep_) {
        Text1->setPlainText(forDisplay(text1_));
        text1InStep_ = true;
    }
}

void Form1::makeText1()
{
    // Made when first shown: a text box lays out its document and loads a font
    // as it is made, which nothing on the start screen needs.
    Text1 = new AnswerBox(canvas_);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twips(4920, 4800, 6855, 3735));
    Text1->setReadOnly(true);
    // A caret that the keyboard moves, for screen readers to read the answer
    // line by line.
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColour(Text1, QPalette::Base, Qt::black);
    setColour(Text1, QPalette::Text, QColor(0x00, 0xC0, 0x00));
    Text1->setAccessibleName(texts::kAnswerName);
    Text1->hide();
    new FocusRing(*Text1, QColor(0x00, 0xC0, 0x00));
    setTabOrder(Command1, Text1);
}

std::string Form1::text() const
{
    return text1_;
}

void Form1::setCaption(const std::string& caption)
{
    caption1_ = caption;
    Label1->setText(forDisplay(caption1_));
    Label1->setAccessibleName(texts::spoken(Label1->text()));
}
