// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class ArchivedCard;
class LazyEntryArea;
class ProjectDocument;
class QLabel;
class QPushButton;
class QScrollArea;

// The third page: the matters put away in the archive, newest last, each with "恢复" and
// "永久删除…". Nothing in them is edited here. Only the cards in and near the view are built.
class ArchivePage : public QWidget
{
    Q_OBJECT

public:
    explicit ArchivePage(ProjectDocument *document, QWidget *parent = nullptr);

    // Shown now: the keyboard starts on the first card's "恢复", or on "← 返回" when there is none.
    void enter();
    // The matter last taken back since the page was entered, if any: back on the list, it is where
    // the user will look.
    QString last_restored() const { return _last_restored; }

signals:
    void back_requested();

private:
    void _reset();
    void _update_count();
    void _restore(const QString &project_id, ArchivedCard *card);
    void _purge(const QString &project_id, ArchivedCard *card);
    int _place_of(ArchivedCard *card) const;
    void _measure();

    ProjectDocument *_document;
    QPushButton *_back;
    QLabel *_count;
    QLabel *_empty;
    QScrollArea *_scroll;
    LazyEntryArea *_area;
    ArchivedCard *_sample = nullptr; // measures a card: every card is this high
    QSize _card_size;
    QString _last_restored;
};
