// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// What the user asked of another data folder.
struct DataFolderRequest {
    enum class Action { none, open, move };
    Action action = Action::none;
    QString folder; // absolute and clean
};

// "数据文件夹": shows the folder in use, and takes another one, either to open it (its own data, say
// the folder a sync engine keeps) or to move the data there. It only asks; the window does it.
class DataFolderDialog : public QDialog
{
    Q_OBJECT

public:
    // `fixed_by`: the option or variable that chose the folder of this start, or empty.
    DataFolderDialog(const QString &current, const QString &fixed_by, QWidget *parent = nullptr);

    DataFolderRequest request() const { return _request; }
    QLineEdit *folder_edit() const { return _folder_edit; }
    QPushButton *open_button() const { return _open_button; }
    QPushButton *move_button() const { return _move_button; }

private:
    QString _chosen() const;
    void _judge();
    void _finish(DataFolderRequest::Action action);

    QString _current;
    QLineEdit *_folder_edit;
    QLabel *_verdict;
    QPushButton *_open_button;
    QPushButton *_move_button;
    DataFolderRequest _request;
};
