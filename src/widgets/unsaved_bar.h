// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// A strip across the top of the window for as long as changes are held that the projects file does
// not have: "有修改尚未保存：<reason>" and "重试". It stays until a save succeeds.
class UnsavedBar : public QFrame
{
    Q_OBJECT

public:
    explicit UnsavedBar(QWidget *parent = nullptr);

    // Shows the strip with the latest reason, or hides it.
    void set_unsaved(bool unsaved, const QString &reason);

signals:
    void retry_requested();

private:
    QLabel *_text_label;
    QPushButton *_retry_btn;
};
