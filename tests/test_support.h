// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the tests: a projects file of the test's own, and answers for modal windows.

#include "store/json_store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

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

// Points the store at a fresh folder for the lifetime of the object; removed afterwards.
class TempStore
{
public:
    TempStore() { set_base_dir(dir.path()); }

    QString base() const { return dir.path(); }
    QString data_dir() const { return dir.path() + QStringLiteral("/data"); }
    QString file() const { return DATA_FILE(); }

    void write(const QByteArray &bytes) const
    {
        QDir().mkpath(data_dir());
        QFile f(file());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(file()));
        f.write(bytes);
    }

    void write_fixture(const QString &name) const
    {
        QFile f(QStringLiteral(TARNWICK_FIXTURES "/") + name);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(name));
        write(f.readAll());
    }

    QByteArray read() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool exists() const { return QFile::exists(file()); }

private:
    QTemporaryDir dir;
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

// Root reads and writes through any permission bit (and CI runs as root): permission faults are
// met as the unprivileged user "nobody" for the lifetime of this object.
class AsUnprivileged
{
public:
    explicit AsUnprivileged(const QString &base)
    {
        if (::geteuid() != 0)
            return;
        ::chmod(QFile::encodeName(base).constData(), 0755);
        dropped = ::seteuid(65534) == 0;
    }
    ~AsUnprivileged()
    {
        if (dropped && ::seteuid(0) != 0)
            qFatal("cannot restore the effective user");
    }
    AsUnprivileged(const AsUnprivileged &) = delete;
    AsUnprivileged &operator=(const AsUnprivileged &) = delete;

private:
    bool dropped = false;
};

// Root again for the lifetime of the object, inside an AsUnprivileged: to mend a fault.
class AsRoot
{
public:
    AsRoot()
        : was(::geteuid())
    {
        if (was != 0 && ::seteuid(0) != 0)
            was = 0; // not dropped by AsUnprivileged: nothing to restore
    }
    ~AsRoot()
    {
        if (was != 0 && ::seteuid(was) != 0)
            qFatal("cannot drop the effective user again");
    }
    AsRoot(const AsRoot &) = delete;
    AsRoot &operator=(const AsRoot &) = delete;

private:
    uid_t was;
};
