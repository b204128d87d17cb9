// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/data_folder_dialog.h"

#include "store/data_move.h"
#include "store/machine_state.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text keeps a path or name holding markup characters shown as typed; word wrap keeps a long
// path from widening the dialog. The object name is taken as Latin-1.
QLabel *plain_label(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

DataFolderDialog::DataFolderDialog(const QString &current, const QString &fixed_by, QWidget *parent)
    : QDialog(parent)
    , _current(current)
{
    setWindowTitle(QStringLiteral("数据文件夹"));
    setObjectName(QStringLiteral("dataFolderDialog"));
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(plain_label(QStringLiteral("当前数据文件夹："), "currentDataLabel", this));
    // The path is shown with the platform's separators but kept in _current as given.
    QLabel *current_path = plain_label(QDir::toNativeSeparators(current), "currentDataFolder", this);
    current_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(current_path);
    // The note appears only when the folder of this start was fixed from outside; an empty
    // fixed_by adds nothing.
    if (!fixed_by.isEmpty())
        layout->addWidget(plain_label(QStringLiteral("本次启动由 %1 指定。这里的选择会被记住，但以后带着 %1 "
                                                     "启动时仍以它为准。")
                                          .arg(fixed_by),
                                      "dataFixedNote", this));

    auto *row = new QHBoxLayout;
    _folder_edit = new QLineEdit(this);
    _folder_edit->setObjectName(QStringLiteral("dataFolderEdit"));
    _folder_edit->setAccessibleName(QStringLiteral("另一个数据文件夹"));
    _folder_edit->setPlaceholderText(QStringLiteral("另一个文件夹"));
    row->addWidget(_folder_edit, 1);
    auto *browse = new QPushButton(QStringLiteral("浏览…"), this);
    browse->setObjectName(QStringLiteral("browseDataBtn"));
    row->addWidget(browse);
    layout->addLayout(row);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker opens on the folder typed so far, else on the current one; a cancelled picker
        // returns empty and leaves the field as it was.
        const QString picked = QFileDialog::getExistingDirectory(this, QStringLiteral("选择数据文件夹"),
                                                                 _chosen().isEmpty() ? _current : _chosen());
        if (!picked.isEmpty())
            _folder_edit->setText(QDir::toNativeSeparators(picked));
    });

    _verdict = plain_label(QString(), "dataFolderVerdict", this);
    _verdict->setStyleSheet(QStringLiteral("color: #7F8C8D;"));
    layout->addWidget(_verdict);

    auto *buttons = new QDialogButtonBox(this);
    // Both buttons take the accept role, but each reaches accept() only through its own clicked
    // handler and _finish, so the request always records which one was pressed.
    _open_button = buttons->addButton(QStringLiteral("打开该文件夹"), QDialogButtonBox::AcceptRole);
    _open_button->setObjectName(QStringLiteral("openDataBtn"));
    _move_button = buttons->addButton(QStringLiteral("把数据移过去"), QDialogButtonBox::AcceptRole);
    _move_button->setObjectName(QStringLiteral("moveDataBtn"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Each button says what it does; neither is pressed by Enter in the folder's field.
    _open_button->setAutoDefault(false);
    _move_button->setAutoDefault(false);
    connect(_open_button, &QPushButton::clicked, this, [this] { _finish(DataFolderRequest::Action::open); });
    connect(_move_button, &QPushButton::clicked, this, [this] { _finish(DataFolderRequest::Action::move); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Judged once at the start as well: with an empty field both buttons begin disabled and the
    // verdict shows the explanation of the two choices.
    connect(_folder_edit, &QLineEdit::textChanged, this, &DataFolderDialog::_judge);
    _judge();
}

// Trims the field, resolves a relative path against the working directory and cleans it; for
// example "notes/../data/" becomes "<working dir>/data". An empty or all-space field gives an
// empty string.
QString DataFolderDialog::_chosen() const
{
    const QString typed = _folder_edit->text().trimmed();
    return typed.isEmpty() ? QString()
                           : QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(typed)).absoluteFilePath());
}

// The checks run in order and the first that holds decides: empty or not a folder or the current
// folder leaves both buttons disabled; a folder with data may only be opened; an empty or missing
// folder may be opened or receive the data.
void DataFolderDialog::_judge()
{
    const QString chosen = _chosen();
    const QFileInfo info(chosen);
    QString verdict;
    bool may_open = false;
    bool may_move = false;
    if (chosen.isEmpty()) {
        verdict = QStringLiteral(
            "「打开」使用该文件夹里的数据（例如同步软件从另一台电脑带来的）；"
            "「移过去」把现在的数据复制到那里，原文件夹保持原样。之后 Tarnwick 在新文件夹上重新启动。");
    } else if (info.exists() && !info.isDir()) {
        verdict = QStringLiteral("「%1」不是文件夹。").arg(QDir::toNativeSeparators(chosen));
    } else if (folder_identity(chosen) == folder_identity(_current)) { // a link to it is no other folder
        verdict = QStringLiteral("这就是当前的数据文件夹。");
    } else if (holds_data_files(chosen)) {
        verdict = QStringLiteral("该文件夹里已有数据：可以打开它；移过去会覆盖那里的数据，所以不可用。");
        may_open = true;
    } else {
        // Both cases of this branch allow both buttons; only the message differs, by whether the
        // folder exists yet.
        verdict = info.exists() ? QStringLiteral("该文件夹里还没有数据：打开它会从空列表开始。")
                                : QStringLiteral("该文件夹还不存在，将会新建。");
        may_open = true;
        may_move = true;
    }
    _verdict->setText(verdict);
    _open_button->setEnabled(may_open);
    _move_button->setEnabled(may_move);
}

// Stores the action with the cleaned path and closes the dialog as accepted; after Cancel the
// request keeps its default, action none and an empty folder.
void DataFolderDialog::_finish(DataFolderRequest::Action action)
{
    _request = {action, _chosen()};
    accept();
}
