// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/archive_page.h"

#include "document/project_document.h"
#include "widgets/archived_card.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/page_frame.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>

ArchivePage::ArchivePage(ProjectDocument *document, QWidget *parent)
    : QWidget(parent)
    , _document(document)
{
    // The shared frame builds the back button, count label, scroll area, empty-state label and the
    // content column; the page keeps pointers to them and fills the column with the entry area
    // below.
    const PageFrame frame = build_page_frame(
        this, {.page_name = QStringLiteral("archivePage"),
               .title = QStringLiteral("已归档"),
               .back_tip = QStringLiteral("返回列表 (Esc, Alt+←)"),
               .count_name = QStringLiteral("archiveCount"),
               .scroll_name = QStringLiteral("archiveScroll"),
               .empty_text
               = QStringLiteral("没有已归档的待办事情。在待办事情的右键菜单或详情页中选择「归档」，它就会来到这里。")});
    _back = frame.back;
    connect(_back, &QPushButton::clicked, this, &ArchivePage::back_requested);
    _count = frame.count;
    _scroll = frame.scroll;
    _empty = frame.empty;
    QWidget *content = frame.content;
    QVBoxLayout *column = frame.column;
    QVBoxLayout *outer = frame.outer;

    LazyEntryArea::Entries entries;
    // Every entry gets the height measured once from the sample card, whatever its index, and the
    // width the area passes in; the sample's minimum width is each entry's minimum width.
    entries.size = [this](int, int width) { return QSize(width, _card_size.height()); };
    entries.min_width = [this](int) { return _card_size.width(); };
    // Keys are read from the document at call time, so they name the archived matter now at that
    // index.
    entries.key = [this](int index) { return _document->archived()[index].id; };
    // The card pointer is captured with the id, so the handlers look up the card's current place
    // in the area instead of the index it was built for.
    entries.build = [this](int index, QWidget *parent) {
        auto *card = new ArchivedCard(_document->archived()[index], parent);
        connect(card, &ArchivedCard::restore_requested, this, [this, card](const QString &id) { _restore(id, card); });
        connect(card, &ArchivedCard::purge_requested, this, [this, card](const QString &id) { _purge(id, card); });
        return card;
    };
    // A card that already exists is given the data of the archived matter now at that index.
    entries.update = [this](QWidget *widget, int index) {
        static_cast<ArchivedCard *>(widget)->update_project(_document->archived()[index]);
    };
    _area = new LazyEntryArea(LazyEntryArea::Arrangement::column, 0, 10, std::move(entries), _scroll, content);
    // When focus would leave the area and no card is there to take it, the back button takes it.
    connect(_area, &LazyEntryArea::focus_left_empty, _back, [this] { _back->setFocus(Qt::OtherFocusReason); });
    column->addWidget(_area);
    // The stretch under the area keeps the cards at the top when they fill less than the view.
    column->addStretch();
    _scroll->setWidget(content);
    outer->addWidget(_scroll, 1);

    // Escape and Alt+Left both go back; WidgetWithChildrenShortcut makes them fire only while the
    // focus is inside this page.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &ArchivePage::back_requested);
    }

    // A whole new archive resets the area to the new count; a single insert or removal is passed
    // on by its index instead of resetting everything.
    connect(_document, &ProjectDocument::archive_changed, this, &ArchivePage::_reset);
    connect(_document, &ProjectDocument::archived_inserted, this, [this](int index) {
        _area->insert(index);
        _update_count();
    });
    connect(_document, &ProjectDocument::archived_removed, this, [this](int index) {
        _area->remove(index);
        _update_count();
    });
    // The card size must be known before the first reset, since the size callbacks read
    // _card_size.
    _measure();
    _reset();
}

void ArchivePage::enter()
{
    // Cleared on entry so that last_restored() only names a matter taken back during this visit.
    _last_restored.clear();
    if (_area->count() > 0) {
        // ensure_built can return null, and then the focus falls through to the back button.
        if (QWidget *card = _area->ensure_built(0)) {
            // The view goes back to the top so the focused first card is in sight.
            _scroll->ensureVisible(0, 0);
            card->findChild<QPushButton *>(QStringLiteral("restoreBtn"))->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    _back->setFocus(Qt::OtherFocusReason);
}

void ArchivePage::_measure()
{
    // A card of an empty matter has every part a card can have; names and figures are cut to one line.
    if (!_sample) {
        // The sample is made once and hidden; later calls only re-polish and measure it again.
        _sample = new ArchivedCard(Project{}, this);
        _sample->hide();
    }
    _sample->ensurePolished();
    // The width comes from the minimum size hint, so a card can shrink to it, and the height from
    // the size hint, which every card then shares.
    _card_size = QSize(_sample->minimumSizeHint().width(), _sample->sizeHint().height());
}

void ArchivePage::_reset()
{
    // The area is reset to the archive's current size, then the count label and the empty state
    // follow it.
    _area->reset(int(_document->archived().size()));
    _update_count();
}

void ArchivePage::_update_count()
{
    const int count = int(_document->archived().size());
    // Three archived matters give "（3）"; an empty archive shows no count, hides the area and shows
    // the empty text.
    _count->setText(count > 0 ? QStringLiteral("（%1）").arg(count) : QString());
    _empty->setVisible(count == 0);
    _area->setVisible(count > 0);
}

int ArchivePage::_place_of(ArchivedCard *card) const
{
    // -1 for a card that is not an entry of the area.
    return _area->index_of(card);
}

void ArchivePage::_restore(const QString &project_id, ArchivedCard *card)
{
    // Kept until enter() clears it, so the list page can ask which matter came back last.
    _last_restored = project_id;
    _document->restore_project(project_id, _place_of(card));
}

void ArchivePage::_purge(const QString &project_id, ArchivedCard *card)
{
    // The confirmation box runs its own event loop, and the card can be destroyed while it is
    // open; the QPointer then becomes null.
    const QPointer<ArchivedCard> guard(card);
    const int place = _place_of(card);
    // A card that is no longer in the area has no place, and so no name to ask about.
    if (place < 0)
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("永久删除"),
                    QStringLiteral("永久删除「%1」？\n它的任务和清单将从归档中删除；删除后仍可撤销。")
                        .arg(_document->archived()[place].name),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("purgeConfirmBox"));
    // Plain text, so the matter's name shows exactly as typed and is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton *purge = box.addButton(QStringLiteral("永久删除"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter or Esc in the box never purges.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Any way of closing the box other than the purge button leaves the archive as it is.
    if (box.clickedButton() != purge)
        return;
    // The archive may have changed while the box was open (a re-read file): the id decides then.
    _document->purge_archived(project_id, guard ? _place_of(guard) : -1);
}
