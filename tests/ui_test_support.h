// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the tests of the window's layers: the style sheet, answers for modal windows, and
// finding what a person sees.

#include "pages/project_list.h"
#include "test_support.h"
#include "widgets/notice_bar.h"
#include "widgets/project_card.h"
#include "widgets/unsaved_bar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

// The application's own style sheet for as long as the object lives: for figures that depend on
// fonts and borders.
class AppStyle
{
public:
    AppStyle()
    {
        QFile sheet(QStringLiteral(TARNWICK_SOURCE_DIR "/resources/style.qss"));
        if (!sheet.open(QIODevice::ReadOnly))
            qFatal("no style sheet");
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    ~AppStyle() { qApp->setStyleSheet(QString()); }
};

// Runs `answer` on the next modal dialog, menu or message box that opens. Call it before the
// call that opens the window; it polls until the window is there (or gives up after 5 s).
// Delete the returned timer to withdraw an answer that is no longer wanted.
inline QTimer *answer_next_modal(std::function<void(QWidget *)> answer)
{
    auto *timer = new QTimer(qApp);
    auto started = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, started] {
        QWidget *window = QApplication::activePopupWidget();
        if (!window)
            window = QApplication::activeModalWidget();
        if (window && window->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(window);
        } else if (QDateTime::currentMSecsSinceEpoch() - *started > 5000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}

inline void flush_deferred_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types text key by key. QTest::keyClicks goes through Latin-1 in Qt 6.4 and garbles Chinese.
inline void type_text(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A message box as a person reads it: "title|text".
inline QString message_text(QWidget *box)
{
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    return box->windowTitle() + QLatin1Char('|') + (label ? label->text() : QString());
}

// A right press through the window, as the platform delivers it, so the toolkit turns the press into
// a context-menu request.
inline void right_press(QWidget *widget)
{
    QWidget *window = widget->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents(); // laid out where a user would see it
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget->mapTo(window, widget->rect().center()));
}

// The name a project card shows.
inline QString card_name(const ProjectCard *card)
{
    return card->findChild<QLabel *>(QStringLiteral("projectCardName"))->text();
}

// The cards of the list page's column, top to bottom: those that exist once the page has built
// what it builds ahead of the view between the user's events, the released ones gone.
inline QList<ProjectCard *> column_cards(const ProjectListWidget &page)
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    flush_deferred_deletes();
    QList<ProjectCard *> cards;
    for (ProjectCard *card : page.card_container->findChildren<ProjectCard *>())
        if (!card->isHidden())
            cards << card;
    std::sort(cards.begin(), cards.end(), [&page](const ProjectCard *a, const ProjectCard *b) {
        return a->mapTo(page.card_container, QPoint()).y() < b->mapTo(page.card_container, QPoint()).y();
    });
    return cards;
}

// The column as a person reads it, top to bottom, once the replaced cards are gone.
inline QStringList card_names(const ProjectListWidget &page)
{
    flush_deferred_deletes();
    QStringList names;
    for (const ProjectCard *card : column_cards(page))
        names << card_name(card);
    return names;
}

inline ProjectCard *card_named(const ProjectListWidget &page, const QString &name)
{
    for (ProjectCard *card : column_cards(page))
        if (card_name(card) == name)
            return card;
    return nullptr;
}

// The card of a matter, in the column or kept aside.
inline ProjectCard *card_of(const ProjectListWidget &page, const QString &project_id)
{
    flush_deferred_deletes();
    for (ProjectCard *card : page.findChildren<ProjectCard *>())
        if (card->project_id == project_id)
            return card;
    return nullptr;
}

// The parts of the window's bars, by the object names they carry, as a person sees them.
inline QString notice_text(const NoticeBar *bar)
{
    return bar->findChild<QLabel *>(QStringLiteral("noticeText"))->text();
}

// The notice's button ("撤销", or the action it was given), and the second one that some notices have.
inline QPushButton *notice_button(const NoticeBar *bar)
{
    return bar->findChild<QPushButton *>(QStringLiteral("noticeActionBtn"));
}

inline QPushButton *notice_second_button(const NoticeBar *bar)
{
    return bar->findChild<QPushButton *>(QStringLiteral("noticeSecondBtn"));
}

inline QString unsaved_text(const UnsavedBar *bar)
{
    return bar->findChild<QLabel *>(QStringLiteral("unsavedText"))->text();
}
