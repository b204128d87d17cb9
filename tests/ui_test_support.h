// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the tests of the window's layers: the style sheet, answers for modal windows, typing.

#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>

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
