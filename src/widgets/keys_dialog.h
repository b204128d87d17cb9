// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

// "键盘快捷键": every key of the program in one short table.
class KeysDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeysDialog(QWidget *parent = nullptr);
};

// The keys and what they do, as the dialog and the README list them.
struct KeyHelp {
    const char16_t *keys;
    const char16_t *action;
};
extern const KeyHelp KEY_HELP[];
extern const int KEY_HELP_COUNT;
