// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A grey, wrapping explanation under a choice; plain text, so a folder path with markup-like
// characters shows as it is.
QLabel *note(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #7F8C8D;"));
    return label;
}

} // namespace

SettingsDialog::SettingsDialog(const Choice &current, const Means &means, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置"));
    // Room for a usual data folder's path and the notes on one line each, instead of a narrow column.
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);

    auto *remind_row = new QHBoxLayout;
    _remind_cb = new QCheckBox(QStringLiteral("提醒到期的任务，每天"), this);
    _remind_cb->setObjectName(QStringLiteral("remindCheck"));
    _remind_cb->setChecked(current.reminders.enabled);
    remind_row->addWidget(_remind_cb);
    _time_edit = new QTimeEdit(current.reminders.time, this);
    _time_edit->setObjectName(QStringLiteral("remindTime"));
    _time_edit->setDisplayFormat(QStringLiteral("HH:mm"));
    _time_edit->setAccessibleName(QStringLiteral("提醒时间"));
    // The time can be changed only while reminders are on; the toggled connection keeps the two in
    // step afterwards.
    _time_edit->setEnabled(current.reminders.enabled);
    connect(_remind_cb, &QCheckBox::toggled, _time_edit, &QWidget::setEnabled);
    remind_row->addWidget(_time_edit);
    remind_row->addStretch();
    layout->addLayout(remind_row);
    if (!means.notifications)
        layout->addWidget(
            note(QStringLiteral("此处无法显示提醒：没有可用的桌面通知服务。"), "remindUnavailable", this));

    _tray_cb = new QCheckBox(QStringLiteral("关闭窗口时保留在托盘"), this);
    _tray_cb->setObjectName(QStringLiteral("trayCheck"));
    _tray_cb->setChecked(current.reminders.keep_in_tray);
    layout->addWidget(_tray_cb);
    // Disabled but still holding its checked state, which choice() returns unchanged.
    if (!means.tray) {
        _tray_cb->setEnabled(false);
        layout->addWidget(note(QStringLiteral("此桌面没有系统托盘，关闭窗口即退出。"), "trayUnavailable", this));
    }

    _login_cb = new QCheckBox(QStringLiteral("登录时启动"), this);
    _login_cb->setObjectName(QStringLiteral("loginCheck"));
    _login_cb->setChecked(current.start_at_login);
    layout->addWidget(_login_cb);

    // The folder row appears only when a data folder is known.
    if (!means.data_dir.isEmpty()) {
        auto *data_row = new QHBoxLayout;
        QLabel *folder = note(QStringLiteral("数据文件夹：%1").arg(QDir::toNativeSeparators(means.data_dir)),
                              "dataFolderLabel", this);
        folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
        data_row->addWidget(folder, 1);
        auto *data_button = new QPushButton(QStringLiteral("数据文件夹…"), this);
        data_button->setObjectName(QStringLiteral("dataFolderBtn"));
        // Keeps it from becoming the button that Enter presses when it has focus, so Enter still
        // means OK.
        data_button->setAutoDefault(false);
        data_row->addWidget(data_button);
        layout->addLayout(data_row);
        // Cancelling the folder dialog leaves the settings open; accepting it stores its request
        // and closes the settings as accepted, so choice() carries the request together with the
        // current state of every checkbox and the time.
        connect(data_button, &QPushButton::clicked, this, [this, means] {
            DataFolderDialog dialog(means.data_dir, means.data_fixed_by, this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            _data_folder = dialog.request();
            accept();
        });
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Read from the widgets as they stand; the data folder part stays default-constructed unless the
// folder dialog was accepted.
SettingsDialog::Choice SettingsDialog::choice() const
{
    return {.reminders
            = {.enabled = _remind_cb->isChecked(), .time = _time_edit->time(), .keep_in_tray = _tray_cb->isChecked()},
            .start_at_login = _login_cb->isChecked(),
            .data_folder = _data_folder};
}
