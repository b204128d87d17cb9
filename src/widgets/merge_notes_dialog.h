// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sync/merge.h"

#include <QDialog>
#include <QList>

// "合并时的冲突": what a merge of another machine's changes overwrote or kept, one line each
// ("「matter」任务「…」的名称：旧值 → 新值").
class MergeNotesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MergeNotesDialog(const QList<MergeNote> &notes, QWidget *parent = nullptr);
};
