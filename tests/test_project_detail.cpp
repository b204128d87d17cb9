#include "document/project_document.h"
#include "pages/project_detail.h"
#include "test_support.h"
#include "widgets/dialogs.h"
#include "widgets/pill.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

namespace {

const QString TRIP = QStringLiteral("00000001");

SectionWidget *section(ProjectDetailWidget &page, const QString &kind)
{
    for (auto *s : page.findChildren<SectionWidget *>())
        if (s->section_type == kind)
            return s;
    qFatal("no section %s", qPrintable(kind));
}

QList<TaskCard *> cards(ProjectDetailWidget &page)
{
    flush_deferred_deletes();
    QCoreApplication::processEvents(); // lets the rebuilt column lay out, so clicks land where a user's would
    QList<TaskCard *> found = section(page, QStringLiteral("task"))->findChildren<TaskCard *>();
    std::sort(found.begin(), found.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return found;
}

TaskCard *card(ProjectDetailWidget &page, const QString &task_id)
{
    for (TaskCard *c : cards(page))
        if (c->task_id == task_id)
            return c;
    return nullptr;
}

PillWidget *pill(ProjectDetailWidget &page, const QString &kind, const QString &item_id)
{
    flush_deferred_deletes();
    for (auto *p : section(page, kind)->findChildren<PillWidget *>())
        if (p->item_id == item_id)
            return p;
    return nullptr;
}

QStringList assoc_texts(TaskCard *c)
{
    QStringList texts;
    for (auto *label : c->findChildren<QLabel *>(QStringLiteral("assocPill")))
        texts << label->text();
    return texts;
}

Project trip_on_disk()
{
    for (const Project &p : load_projects())
        if (p.id == TRIP)
            return p;
    return Project{.name = QStringLiteral("missing"), .id = QString()};
}

// Which version of the file is on disk: every save puts a new file in place (a new inode), so a
// handler that writes is seen even when it writes the same bytes.
struct WriteWatch {
    FileStamp before = current_file_stamp();
    bool written() const { return !(current_file_stamp() == before); }
};

void drop_on(TaskCard *target, const QString &item_id, const QByteArray &kind)
{
    QMimeData mime;
    mime.setText(item_id);
    mime.setData(QStringLiteral("application/x-item-type"), kind);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The page rebuilds inside this call while the card is still running its handler.
    QApplication::sendEvent(target, &drop);
}


// Everything a person can see of the page, section by section, widget by widget.
QStringList shown_state(ProjectDetailWidget &page)
{
    flush_deferred_deletes();
    QStringList lines{page.project_name_label->text(), page.progress_bar->format(),
                      QString::number(page.progress_bar->value())};
    for (const char *kind : {"task", "personnel", "material", "tool", "other"}) {
        SectionWidget *s = section(page, QString::fromLatin1(kind));
        lines << QStringLiteral("section %1 %2").arg(QLatin1String(kind), s->badge->text());
        for (QWidget *widget : s->widgets()) {
            if (auto *c = qobject_cast<TaskCard *>(widget)) {
                QStringList parts{c->task_id, c->styleSheet(), c->checkbox->isChecked() ? "done" : "open",
                                  c->name_label->text(), c->name_label->styleSheet()};
                for (auto *label : c->findChildren<QLabel *>())
                    if (label->objectName() == u"taskDeadline" || label->objectName() == u"taskCompletedAt")
                        parts << label->objectName() + u'=' + label->text() + u'|' + label->styleSheet();
                parts << assoc_texts(c);
                lines << parts.join(u' ');
            } else if (auto *p = qobject_cast<PillWidget *>(widget)) {
                lines << QStringList{p->item_id, p->name_label->text(), p->name_label->styleSheet(),
                                     p->circle_btn->styleSheet(), p->styleSheet()}
                             .join(u' ');
            }
        }
    }
    return lines;
}

// The cards and pills of the page by the id of their entry.
QHash<QString, QWidget *> entry_widgets(ProjectDetailWidget &page)
{
    flush_deferred_deletes();
    QHash<QString, QWidget *> widgets;
    for (TaskCard *c : page.findChildren<TaskCard *>())
        widgets.insert(c->task_id, c);
    for (PillWidget *p : page.findChildren<PillWidget *>())
        widgets.insert(p->item_id, p);
    return widgets;
}

struct OpenPage {
    TempStore store;
    ProjectDetailWidget page;
    OpenPage()
    {
        store.write_fixture(QStringLiteral("detail_trip.json"));
        page.resize(900, 700);
        page.show();
        page.load_project(TRIP);
    }
};

} // namespace

class TestProjectDetail : public QObject
{
    Q_OBJECT

private slots:
    void opening_shows_the_project()
    {
        OpenPage o;
        QCOMPARE(o.page.project_name_label->text(), QStringLiteral("<b>周末露营</b>"));
        QCOMPARE(o.page.project_name_label->textFormat(), Qt::PlainText);
        QCOMPARE(o.page.progress_bar->value(), 66);
        QCOMPARE(o.page.progress_bar->format(), QStringLiteral("任务进度: 2/3  (66%)"));
        QCOMPARE(o.page.progress_bar->text(), QStringLiteral("任务进度: 2/3  (66%)"));

        const QList<std::pair<QString, QString>> sections{{"task", "3"}, {"personnel", "1"}, {"material", "2"},
                                                          {"tool", "1"}, {"other", "1"}};
        for (const auto &[kind, count] : sections)
            QCOMPARE(section(o.page, kind)->badge->text(), count);

        QList<TaskCard *> shown = cards(o.page);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0]->task_id, QStringLiteral("t0000001"));
        // Duplicates give two pills; the stale id gives none; kinds in their fixed order.
        QCOMPARE(assoc_texts(shown[0]),
                 (QStringList{"  张三  ✕  ", "  矿泉水  ✕  ", "  矿泉水  ✕  "}));
        QCOMPARE(assoc_texts(shown[1]), (QStringList{"  矿泉水  ✕  ", "  帐篷  ✕  "}));

        QCOMPARE(pill(o.page, "material", "m0000001")->name_label->text(), QStringLiteral("矿泉水 ×3箱"));
        QCOMPARE(pill(o.page, "material", "m0000002")->name_label->text(), QStringLiteral("零食"));
        QVERIFY(pill(o.page, "material", "m0000002")->completed());
    }

    void task_toggle_stores_and_clears_the_completion_time()
    {
        OpenPage o;
        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        Task t = trip_on_disk().tasks[0];
        QVERIFY(t.completed);
        QVERIFY(t.completed_at && (t.completed_at->size() == 26 || t.completed_at->size() == 19));
        QCOMPARE(o.page.progress_bar->value(), 100);
        QVERIFY(card(o.page, "t0000001")->checkbox->isChecked());

        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        t = trip_on_disk().tasks[0];
        QVERIFY(!t.completed);
        QVERIFY(!t.completed_at.has_value());
        QVERIFY(o.store.read().contains("\"completed_at\": null"));
    }

    void deleting_a_task_touches_no_item()
    {
        OpenPage o;
        TaskCard *doomed = card(o.page, "t0000002");
        QTest::mouseClick(doomed->del_btn, Qt::LeftButton);
        const Project p = trip_on_disk();
        QCOMPARE(p.tasks.size(), 2);
        QCOMPARE(p.materials.size(), 2);
        QCOMPARE(p.tools.size(), 1);
        QCOMPARE(cards(o.page).size(), 2);
        QCOMPARE(section(o.page, "task")->badge->text(), QStringLiteral("2"));
    }

    void item_toggle_and_delete()
    {
        OpenPage o;
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        QVERIFY(trip_on_disk().tools[0].completed);
        QVERIFY(pill(o.page, "tool", "x0000001")->completed());

        // Deleting the material drops it and the first occurrence of its id from every task.
        QTest::mouseClick(pill(o.page, "material", "m0000001")->del_btn, Qt::LeftButton);
        const Project p = trip_on_disk();
        QCOMPARE(p.materials.size(), 1);
        QCOMPARE(p.tasks[0].material_ids, (QStringList{"gone0001", "m0000001"}));
        QCOMPARE(p.tasks[1].material_ids, QStringList());
        QCOMPARE(assoc_texts(card(o.page, "t0000002")), QStringList{"  帐篷  ✕  "});
        QCOMPARE(section(o.page, "material")->badge->text(), QStringLiteral("1"));
    }

    void dropping_ties_the_item_once()
    {
        OpenPage o;
        drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().tasks[2].tool_ids, QStringList{"x0000001"});
        QCOMPARE(assoc_texts(card(o.page, "t0000003")), (QStringList{"  帐篷  ✕  ", "  护照  ✕  "}));

        // Already tied: unchanged, yet the held list is written again.
        const WriteWatch watch;
        drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        flush_deferred_deletes();
        QVERIFY(watch.written());
        QCOMPARE(trip_on_disk().tasks[2].tool_ids, QStringList{"x0000001"});

        // An id that names no item is stored all the same, and shows no pill.
        drop_on(card(o.page, "t0000003"), QStringLiteral("nothing1"), "personnel");
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().tasks[2].personnel_ids, QStringList{"nothing1"});
        QCOMPARE(assoc_texts(card(o.page, "t0000003")).size(), 2);
    }

    void foreign_drops_change_nothing_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("task kind") << QByteArray("task");
        QTest::newRow("unknown kind") << QByteArray("gadget");
        QTest::newRow("empty kind") << QByteArray("");
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\xc3");
    }

    void foreign_drops_change_nothing()
    {
        QFETCH(QByteArray, kind);
        OpenPage o;
        const WriteWatch watch;
        drop_on(card(o.page, "t0000001"), QStringLiteral("x0000001"), kind);
        flush_deferred_deletes();
        QVERIFY(!watch.written());
        QCOMPARE(cards(o.page).size(), 3);
    }

    void untying_removes_the_first_occurrence()
    {
        OpenPage o;
        QLabel *second_water = card(o.page, "t0000001")->findChildren<QLabel *>(QStringLiteral("assocPill"))[1];
        QTest::mousePress(second_water, Qt::RightButton); // any button unties
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().tasks[0].material_ids, (QStringList{"gone0001", "m0000001"}));
        QCOMPARE(assoc_texts(card(o.page, "t0000001")), (QStringList{"  张三  ✕  ", "  矿泉水  ✕  "}));
    }

    void missing_task_returns_at_once()
    {
        OpenPage o;
        const WriteWatch watch;
        TaskCard *c = card(o.page, "t0000001");
        emit c->item_dropped(QStringLiteral("nope0000"), QStringLiteral("x0000001"), QStringLiteral("tool"));
        emit c->association_removed(QStringLiteral("nope0000"), QStringLiteral("p0000001"), QStringLiteral("personnel"));
        QVERIFY(!watch.written());

        // Other handlers still write the held list when nothing matches.
        emit c->toggled(QStringLiteral("nope0000"), true);
        QVERIFY(watch.written());
        QCOMPARE(trip_on_disk().tasks.size(), 3);
    }

    void without_a_current_project_nothing_is_written()
    {
        OpenPage o;
        o.page.load_project(QStringLiteral("nope0000"));
        QCOMPARE(o.page.project_name_label->text(), QStringLiteral("<b>周末露营</b>")); // keeps what it showed
        const WriteWatch watch;
        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->del_btn, Qt::LeftButton);
        drop_on(card(o.page, "t0000001"), QStringLiteral("x0000001"), "tool");
        bool dialog_opened = false;
        QTimer *answer = answer_next_modal([&](QWidget *w) {
            dialog_opened = true;
            w->close();
        });
        QTest::mouseClick(section(o.page, "personnel")->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        QTest::qWait(100);
        delete answer;
        QVERIFY(!dialog_opened);
        QVERIFY(!watch.written());
    }

    void adding_through_the_dialogs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("written");
        QTest::newRow("task") << "task" << "  生火  " << true << true;
        QTest::newRow("task cancelled") << "task" << "生火" << false << false;
        QTest::newRow("task blank name") << "task" << "\u3000 " << true << false;
        QTest::newRow("material") << "material" << "木炭" << true << true;
        QTest::newRow("personnel") << "personnel" << "李四" << true << true;
        QTest::newRow("other blank name") << "other" << "   " << true << false;
    }

    void adding_through_the_dialogs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, accept);
        QFETCH(bool, written);
        OpenPage o;
        const WriteWatch watch;
        answer_next_modal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            if (auto *task_dialog = qobject_cast<AddTaskDialog *>(w)) {
                task_dialog->name_edit->setText(name);
                task_dialog->no_deadline_cb->setChecked(true);
            } else if (auto *item_dialog = qobject_cast<AddItemDialog *>(w)) {
                item_dialog->name_edit->setText(name);
                if (item_dialog->qty_spin)
                    item_dialog->qty_spin->setValue(3);
                if (item_dialog->unit_combo)
                    item_dialog->unit_combo->setCurrentText(QStringLiteral("箱"));
            }
            accept ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(section(o.page, kind)->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        QCOMPARE(watch.written(), written);
        if (!written)
            return;
        const Project p = trip_on_disk();
        if (kind == u"task") {
            QCOMPARE(p.tasks.size(), 4);
            QCOMPARE(p.tasks.last().name, QStringLiteral("生火"));
            QCOMPARE(p.tasks.last().deadline, QString());
            QCOMPARE(cards(o.page).last()->task_id, p.tasks.last().id);
        } else if (kind == u"material") {
            QCOMPARE(p.materials.last().name, name);
            QCOMPARE(p.materials.last().quantity, 3);
            QCOMPARE(p.materials.last().unit, QStringLiteral("箱"));
            QCOMPARE(pill(o.page, kind, p.materials.last().id)->name_label->text(), QStringLiteral("木炭 ×3箱"));
        } else {
            QCOMPARE(p.personnel.last().name, name);
            QVERIFY(pill(o.page, kind, p.personnel.last().id));
        }
    }

    void task_with_a_deadline()
    {
        OpenPage o;
        answer_next_modal([&](QWidget *w) {
            auto *dialog = qobject_cast<AddTaskDialog *>(w);
            dialog->name_edit->setText(QStringLiteral("出发"));
            dialog->deadline_edit->setDate(QDate(2030, 5, 1));
            dialog->accept();
        });
        QTest::mouseClick(section(o.page, "task")->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        QCOMPARE(trip_on_disk().tasks.last().deadline, QStringLiteral("2030-05-01"));
        QCOMPARE(cards(o.page).last()->deadline_label->text(), QStringLiteral("2030-05-01"));
    }

    void changes_touch_only_their_entries_and_show_what_a_fresh_page_shows_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"tick task", "untick task", "delete task", "add task", "tick item", "delete tied item",
                                 "add item", "tie", "untie", "undo a deletion"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }

    void changes_touch_only_their_entries_and_show_what_a_fresh_page_shows()
    {
        QFETCH(QString, step);
        OpenPage o;
        ProjectDocument *document = o.page.document();
        const QHash<QString, QWidget *> before = entry_widgets(o.page);
        if (step == u"tick task")
            QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        else if (step == u"untick task")
            QTest::mouseClick(card(o.page, "t0000002")->checkbox, Qt::LeftButton);
        else if (step == u"delete task")
            QTest::mouseClick(card(o.page, "t0000002")->del_btn, Qt::LeftButton);
        else if (step == u"add task")
            document->add_task(TRIP, QStringLiteral("生火"), QStringLiteral("2000-01-02"));
        else if (step == u"tick item")
            QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        else if (step == u"delete tied item")
            QTest::mouseClick(pill(o.page, "material", "m0000001")->del_btn, Qt::LeftButton);
        else if (step == u"add item")
            document->add_item(TRIP, QStringLiteral("tool"), ItemFields{QStringLiteral("锅"), 2, QStringLiteral("口")});
        else if (step == u"tie")
            drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        else if (step == u"untie")
            QTest::mousePress(card(o.page, "t0000001")->findChildren<QLabel *>(QStringLiteral("assocPill"))[0],
                              Qt::LeftButton);
        else if (step == u"undo a deletion") {
            QTest::mouseClick(card(o.page, "t0000002")->del_btn, Qt::LeftButton);
            document->undo();
        }
        QVERIFY(document->undo_stack()->canUndo() || step == u"undo a deletion");

        // Every entry that is still there is shown by the very widget that showed it before.
        const QHash<QString, QWidget *> after = entry_widgets(o.page);
        int kept = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.contains(it.key()) && step != u"undo a deletion") {
                QCOMPARE(after.value(it.key()), it.value());
                ++kept;
            }
        QVERIFY(kept >= before.size() - 1 || step == u"undo a deletion");

        // And the page looks exactly like one built afresh from the file.
        ProjectDetailWidget fresh;
        fresh.resize(900, 700);
        fresh.show();
        fresh.load_project(TRIP);
        QCOMPARE(shown_state(o.page), shown_state(fresh));
    }

    void focus_stays_on_the_entry_after_a_tick()
    {
        OpenPage o;
        o.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&o.page));
        QCheckBox *box = card(o.page, "t0000001")->checkbox;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(trip_on_disk().tasks[0].completed);
        flush_deferred_deletes();
        QCOMPARE(QApplication::focusWidget(), box);
    }

    void scroll_position_survives_a_rebuild()
    {
        TempStore store;
        Project big{.name = QStringLiteral("很多任务"), .id = QStringLiteral("00000009")};
        for (int i = 0; i < 60; ++i)
            big.tasks.append(Task{.name = QStringLiteral("任务 %1").arg(i)});
        QVERIFY(save_projects({big}).ok);
        ProjectDetailWidget page;
        page.resize(800, 500);
        page.show();
        page.load_project(big.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(900);
        QTest::mouseClick(card(page, big.tasks[50].id)->checkbox, Qt::LeftButton);
        QCOMPARE(bar->value(), 900);
        QTest::qWait(50);
        QCOMPARE(bar->value(), 900);
        QVERIFY(load_projects()[0].tasks[50].completed);
    }

    void failed_save_is_reported_and_kept_in_memory()
    {
        OpenPage o;
        const QByteArray before = o.store.read();
        QVERIFY(QDir().mkpath(o.store.file() + QStringLiteral(".tmp/blocker")));
        QString warning;
        answer_next_modal([&](QWidget *box) {
            warning = box->windowTitle() + QLatin1Char('|')
                      + box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            box->close();
        });
        QTest::mouseClick(pill(o.page, "other", "o0000001")->circle_btn, Qt::LeftButton);
        QTRY_VERIFY2(warning.startsWith(QStringLiteral("提示|保存失败：")), qPrintable(warning));
        QCOMPARE(o.store.read(), before);
        QVERIFY(pill(o.page, "other", "o0000001")->completed());

        // Once saving works again, the held change goes to disk with the next one.
        QVERIFY(QDir(o.store.file() + QStringLiteral(".tmp")).removeRecursively());
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        QVERIFY(trip_on_disk().others[0].completed);
        QVERIFY(trip_on_disk().tools[0].completed);
    }
};

QTEST_MAIN(TestProjectDetail)
#include "test_project_detail.moc"
