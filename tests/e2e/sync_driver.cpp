// SPDX-License-Identifier: GPL-3.0-or-later

// A generic plugin that the program loads with QT_QPA_GENERIC_PLUGINS=tarnwick-sync-driver:<control
// folder>, for the run of two programs on two synced folders: it takes one step at a time from the
// control folder (N.cmd, written by the runner), does it as a user would, and answers in N.done.
// Every notice the window shows goes into notices.txt there as it appears; one that tells of a
// conflict gets its "查看" pressed, and the lines it shows go into notes.txt. The process's id goes into
// pid, so that a program started again on another data folder (which loads the plugin again, from
// its environment) goes on with the next step. It knows the program only through Qt's public API
// (object names, class names, widget types and texts), never through its code.
//
// Steps, one line each, fields split by a tab:
//   add <name>             "+ 新建待办事情", the name typed, OK
//   rename <old> <new>     F2 on the matter's card, the new name typed, Enter
//   names                  the names of the matters the list shows, one a line
//   open <folder>          "设置…", "数据文件夹…", the folder typed, "打开该文件夹"
//   move <folder>          the same with "把数据移过去", its message closed

#include "visible_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int POLL_MS = 100;
constexpr int DIALOG_WAIT_MS = 200;

QString card_name(QWidget *card)
{
    auto *label = card->findChild<QLabel *>(QStringLiteral("projectCardName"));
    return label ? label->text() : QString();
}

QWidget *card_named(const QString &name)
{
    for (QWidget *card : visible("QFrame", QStringLiteral("projectCard")))
        if (card_name(card) == name)
            return card;
    return nullptr;
}

void press(QWidget *widget, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QApplication::sendEvent(widget, &up);
}

class SyncDriver : public QObject
{
public:
    explicit SyncDriver(const QString &control)
        : _control(control)
    {
        while (QFile::exists(_path(QStringLiteral("%1.done").arg(_next))))
            ++_next;
        _write(QStringLiteral("pid"), QString::number(QCoreApplication::applicationPid()));
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &SyncDriver::_tick);
        poll->start(POLL_MS);
    }

private:
    void _tick()
    {
        _note_notice();
        _note_merge_notes();
        if (_busy)
            return;
        QFile command(_path(QStringLiteral("%1.cmd").arg(_next)));
        if (!command.open(QIODevice::ReadOnly))
            return;
        const QStringList fields = QString::fromUtf8(command.readAll()).trimmed().split(u'\t');
        _busy = true;
        const QString answer = _run(fields);
        _busy = false;
        _write(QStringLiteral("%1.done").arg(_next), answer);
        ++_next;
    }

    QString _run(const QStringList &fields)
    {
        const QString &step = fields.first();
        if (step == u"names" && fields.size() == 1) {
            QStringList names;
            for (QWidget *card : visible("QFrame", QStringLiteral("projectCard")))
                names << card_name(card);
            names.sort();
            return names.join(u'\n');
        }
        if (step == u"add" && fields.size() == 2)
            return _add(fields[1]);
        if (step == u"rename" && fields.size() == 3)
            return _rename(fields[1], fields[2]);
        if ((step == u"open" || step == u"move") && fields.size() == 2)
            return _choose_folder(fields[1], step == u"move");
        return QStringLiteral("FAIL unknown step: ") + fields.join(u' ');
    }

    QString _add(const QString &name)
    {
        const QList<QWidget *> buttons = visible("QAbstractButton", QStringLiteral("newProjectBtn"));
        if (buttons.size() != 1)
            return QStringLiteral("FAIL no single \"+ 新建待办事情\"");
        // The dialog runs its own loop inside the click: answered from there.
        auto typed = std::make_shared<bool>(false);
        QTimer::singleShot(DIALOG_WAIT_MS, this, [typed, name] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *edit = dialog ? dialog->findChild<QLineEdit *>() : nullptr;
            if (!edit) {
                if (dialog)
                    dialog->reject();
                return;
            }
            edit->setText(name);
            *typed = true;
            dialog->accept();
        });
        static_cast<QAbstractButton *>(buttons.first())->click();
        return *typed ? QStringLiteral("ok") : QStringLiteral("FAIL the new matter's dialog did not open");
    }

    QString _rename(const QString &old_name, const QString &new_name)
    {
        QWidget *card = card_named(old_name);
        if (!card)
            return QStringLiteral("FAIL no matter named %1").arg(old_name);
        card->setFocus(Qt::OtherFocusReason);
        press(card, Qt::Key_F2);
        // In place of the name on the card (an offscreen window is never active: no focus to follow).
        QLineEdit *editor = nullptr;
        for (QLineEdit *edit : card->findChildren<QLineEdit *>())
            if (edit->isVisible())
                editor = edit;
        if (!editor)
            return QStringLiteral("FAIL F2 opened no editor");
        editor->setText(new_name);
        press(editor, Qt::Key_Return);
        return QStringLiteral("ok");
    }

    QString _choose_folder(const QString &folder, bool move)
    {
        const QList<QWidget *> buttons = visible("QAbstractButton", QStringLiteral("settingsBtn"));
        if (buttons.size() != 1)
            return QStringLiteral("FAIL no single \"设置…\"");
        // Each dialog runs its own loop inside the click that opened it: answered from there.
        auto outcome = std::make_shared<QString>(QStringLiteral("FAIL \"设置\" did not open"));
        QTimer::singleShot(DIALOG_WAIT_MS, this, [this, outcome, folder, move] {
            auto *settings = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *data_button
                = settings ? settings->findChild<QAbstractButton *>(QStringLiteral("dataFolderBtn")) : nullptr;
            if (!data_button) {
                *outcome = QStringLiteral("FAIL no \"数据文件夹…\" in the settings");
                if (settings)
                    settings->reject();
                return;
            }
            *outcome = QStringLiteral("FAIL \"数据文件夹\" did not open");
            QTimer::singleShot(DIALOG_WAIT_MS, this, [this, outcome, folder, move] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                auto *edit = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("dataFolderEdit")) : nullptr;
                auto *chosen = dialog ? dialog->findChild<QAbstractButton *>(move ? QStringLiteral("moveDataBtn")
                                                                                  : QStringLiteral("openDataBtn"))
                                      : nullptr;
                if (!edit || !chosen) {
                    if (dialog)
                        dialog->reject();
                    return;
                }
                edit->setText(folder);
                if (!chosen->isEnabled()) {
                    *outcome = QStringLiteral("FAIL the button is off for %1").arg(folder);
                    dialog->reject();
                    return;
                }
                *outcome = QStringLiteral("ok");
                // The message that names the old folder, once the data is copied.
                if (move)
                    _close_next_message(outcome);
                chosen->click();
            });
            data_button->click();
        });
        static_cast<QAbstractButton *>(buttons.first())->click();
        return *outcome;
    }

    void _close_next_message(const std::shared_ptr<QString> &outcome)
    {
        QTimer::singleShot(DIALOG_WAIT_MS, this, [this, outcome] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box->inherits("QMessageBox") == false) {
                _close_next_message(outcome);
                return;
            }
            auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            _write(QStringLiteral("message.txt"), text ? text->text() : QString());
            box->accept();
        });
    }

    void _note_notice()
    {
        for (QWidget *bar : visible("QWidget", QStringLiteral("noticeBar"))) {
            auto *label = bar->findChild<QLabel *>(QStringLiteral("noticeText"));
            const QString text = label ? label->text() : QString();
            if (text.isEmpty() || text == _last_notice)
                continue;
            _last_notice = text;
            _append(QStringLiteral("notices.txt"), text);
            if (!text.contains(QStringLiteral("冲突")))
                continue;
            for (auto *button : bar->findChildren<QAbstractButton *>())
                if (button->isVisible() && button->text() == QStringLiteral("查看"))
                    button->click();
        }
    }

    void _note_merge_notes()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            const QList<QLabel *> lines = dialog->findChildren<QLabel *>(QStringLiteral("merge_note"));
            if (lines.isEmpty())
                continue;
            for (QLabel *line : lines)
                _append(QStringLiteral("notes.txt"), line->text());
            dialog->reject();
        }
    }

    void _append(const QString &name, const QString &text) const
    {
        QFile file(_path(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(text.toUtf8() + '\n');
    }

    QString _path(const QString &name) const { return _control + u'/' + name; }

    void _write(const QString &name, const QString &text) const
    {
        // Whole or not at all: the runner reads it as soon as it is there.
        QFile file(_path(name + QStringLiteral(".part")));
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8() + '\n') >= 0) {
            file.close();
            // Over what is there (QFile::rename never replaces a file).
            std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(_path(name)).constData());
        }
    }

    QString _control;
    int _next = 1;
    bool _busy = false;
    QString _last_notice;
};

} // namespace

class SyncDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "sync_driver.json")

public:
    QObject *create(const QString &key, const QString &control) override
    {
        if (key.compare(QLatin1String("tarnwick-sync-driver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new SyncDriver(control);
    }
};

#include "sync_driver.moc"
