// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"
#include "store/codec.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <fcntl.h>
#include <sys/file.h>

namespace {

// Checks ProjectDocument, the undoable editor of the list of matters, which saves every change to
// the data file through the store codec. Each test puts a fixture into a TempStore and opens a
// ProjectDocument on it. It then applies named steps through make_step and compares the file
// bytes, the held list, the undo stack and the signals emitted. Undo and redo must restore exact
// bytes in both the projects file and the archive file. Other tests cover edits made by another
// program, refused or locked saves, ids shared by twin entries, and fresh ids. Some tests change
// folder permissions or hold a flock on the data folder to make saves fail.
const QString TRIP = QStringLiteral("00000001");
// The second matter of the fixture; moving or archiving it leaves the trip matter alone.
const QString OTHER = QStringLiteral("00000002");

// The fixture bytes as stored, which need not be in the form this program writes; several tests
// rely on that to detect any write.
QByteArray trip_fixture()
{
    return fixture_bytes(QStringLiteral("detail_trip.json"));
}

// The fixture in the written form, so that the first save does not change its bytes by itself.
QByteArray written_trip()
{
    // The result of projects_from_json is dereferenced without a check, so the fixture must parse.
    return projects_to_json(*projects_from_json(trip_fixture()));
}

// Every kind of change the user can make, by name, on the trip fixture.
void make_step(ProjectDocument &document, const QString &step)
{
    // Ids such as t0000002 and m0000001 name entries of the trip fixture. An unknown step name
    // ends the run through qFatal instead of silently doing nothing.
    if (step == u"new matter")
        document.add_project(QStringLiteral("新的事"));
    else if (step == u"delete matter")
        document.delete_project(TRIP);
    else if (step == u"add task")
        document.add_task(TRIP, QStringLiteral("生火"), QStringLiteral("2027-03-05"));
    else if (step == u"delete task")
        document.delete_task(TRIP, QStringLiteral("t0000002"));
    else if (step == u"tick task")
        document.set_task_completed(TRIP, QStringLiteral("t0000001"), true);
    else if (step == u"untick task")
        document.set_task_completed(TRIP, QStringLiteral("t0000002"), false);
    else if (step == u"add material")
        document.add_item(TRIP, Kind::material, ItemFields{QStringLiteral("木炭"), 3, QStringLiteral("箱")});
    else if (step == u"add personnel")
        document.add_item(TRIP, Kind::personnel, ItemFields{QStringLiteral("李四"), {}, {}});
    else if (step == u"delete tied item")
        document.delete_item(TRIP, Kind::material, QStringLiteral("m0000001"));
    else if (step == u"tick item")
        document.set_item_completed(TRIP, Kind::tool, QStringLiteral("x0000001"), true);
    else if (step == u"untick item")
        document.set_item_completed(TRIP, Kind::material, QStringLiteral("m0000002"), false);
    else if (step == u"tie")
        document.tie(TRIP, QStringLiteral("t0000003"), Kind::tool, QStringLiteral("x0000001"));
    else if (step == u"untie")
        document.untie(TRIP, QStringLiteral("t0000001"), Kind::material, QStringLiteral("m0000001"));
    else if (step == u"rename matter")
        document.rename_project(TRIP, QStringLiteral("周末野营"));
    else if (step == u"rename task")
        document.rename_task(TRIP, QStringLiteral("t0000002"), QStringLiteral("订营位"));
    else if (step == u"change deadline")
        document.set_task_deadline(TRIP, QStringLiteral("t0000002"), QStringLiteral("2027-03-05"));
    else if (step == u"remove deadline")
        document.set_task_deadline(TRIP, QStringLiteral("t0000001"), QString());
    else if (step == u"edit material")
        document.edit_item(TRIP, Kind::material, QStringLiteral("m0000001"),
                           ItemFields{QStringLiteral("纯净水"), 5, QStringLiteral("个")});
    else if (step == u"edit tool quantity")
        document.edit_item(TRIP, Kind::tool, QStringLiteral("x0000001"),
                           ItemFields{QStringLiteral("帐篷"), 2, QStringLiteral("顶")});
    else if (step == u"rename personnel")
        document.edit_item(TRIP, Kind::personnel, QStringLiteral("p0000001"),
                           ItemFields{QStringLiteral("张三丰"), {}, {}});
    else if (step == u"rename other")
        document.edit_item(TRIP, Kind::other, QStringLiteral("o0000001"), ItemFields{QStringLiteral("身份证"), {}, {}});
    else if (step == u"move task down")
        document.move_entry(TRIP, Kind::task, QStringLiteral("t0000001"), -1, 2);
    else if (step == u"move material up")
        document.move_entry(TRIP, Kind::material, QStringLiteral("m0000002"), -1, 0);
    else if (step == u"move matter")
        document.move_project(OTHER, -1, 0);
    else if (step == u"duplicate matter")
        document.duplicate_project(
            TRIP,
            {.name = QStringLiteral("「周末露营」副本"), .deadlines = ProjectDocument::Deadlines::later, .days = 7});
    else
        qFatal("no step %s", qPrintable(step));
}

// Steps that change the values of an existing entry rather than adding, removing, ticking, tying
// or moving it. They are also appended to ALL_STEPS.
const QStringList EDIT_STEPS{"rename matter", "rename task",        "change deadline",  "remove deadline",
                             "edit material", "edit tool quantity", "rename personnel", "rename other"};

// Every step make_step knows, 17 here plus the 8 edits, so each of the 25 gets a row in the
// undo-bytes test.
const QStringList ALL_STEPS
    = QStringList{"new matter",   "delete matter",  "add task",         "delete task", "tick task",       "untick task",
                  "add material", "add personnel",  "delete tied item", "tick item",   "untick item",     "tie",
                  "untie",        "move task down", "move material up", "move matter", "duplicate matter"}
      + EDIT_STEPS;

} // namespace

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void every_step_undoes_to_the_same_bytes_data()
    {
        QTest::addColumn<QString>("step");
        // qPrintable turns the step name into the row's label.
        for (const QString &step : ALL_STEPS)
            QTest::newRow(qPrintable(step)) << step;
    }

    void every_step_undoes_to_the_same_bytes()
    {
        QFETCH(QString, step);
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        // before is read after the document has opened, so it is the baseline an undo must return
        // to.
        const QByteArray before = store.read();

        make_step(document, step);
        const QByteArray after = store.read();
        // Every step must change the file.
        QVERIFY(after != before);
        // A step must be exactly one undo command, and it must carry a description.
        QCOMPARE(document.undo_stack()->count(), 1);
        QVERIFY(!document.undo_stack()->undoText().isEmpty());
        QCOMPARE(projects_to_json(document.projects()), after); // what is held is what is on disk

        // Undo must write back the very bytes of before, and the held list must serialise to the
        // same bytes.
        document.undo();
        QCOMPARE(store.read(), before);
        QCOMPARE(projects_to_json(document.projects()), before);
        document.redo();
        QCOMPARE(store.read(), after); // ids and timestamps of the first doing included
        // Undoing again after the redo shows that the redo left a command that can itself be
        // undone to the same bytes.
        document.undo();
        QCOMPARE(store.read(), before);
    }

    void a_chain_of_steps_undone_and_redone()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        // versions[i] is the file after i steps; versions[0] is the starting file.
        QList<QByteArray> versions{store.read()};
        // Each step still finds what it changes, so each one is a step of its own.
        for (const char *step :
             {"new matter", "add task", "tick task", "untick task", "add material", "add personnel", "tick item",
              "untick item", "tie", "untie", "rename task", "change deadline", "edit material", "rename personnel",
              "rename matter", "delete task", "delete tied item", "delete matter"}) {
            make_step(document, QString::fromLatin1(step));
            versions << store.read();
            // Each step adds exactly one command, so no two steps are merged into one.
            QCOMPARE(document.undo_stack()->count(), versions.size() - 1);
        }

        // Undo walks back from the end: with 18 steps there are 19 versions, and the first undo
        // must give versions[17].
        for (qsizetype i = versions.size() - 2; i >= 0; --i) {
            document.undo();
            QCOMPARE(store.read(), versions[i]);
        }
        // After all 18 undos nothing is left to undo.
        QVERIFY(!document.undo_stack()->canUndo());
        // Redo then replays forward, matching each saved version in turn.
        for (qsizetype i = 1; i < versions.size(); ++i) {
            document.redo();
            QCOMPARE(store.read(), versions[i]);
        }
    }

    void an_edit_changes_only_its_values_in_the_file_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("replaced"); // pairs of (text before, text after) in the file
        QTest::addColumn<QString>("undo_text");
        // The expected undo text quotes the old name with its markup, and for renames the new name
        // too.
        QTest::newRow("rename matter") << "rename matter"
                                       << QStringList{"\"name\": \"<b>周末露营</b>\"", "\"name\": \"周末野营\""}
                                       << "重命名待办事情「<b>周末露营</b>」为「周末野营」";
        QTest::newRow("rename task") << "rename task" << QStringList{"\"name\": \"订营地\"", "\"name\": \"订营位\""}
                                     << "重命名任务「订营地」为「订营位」";
        // The deadline pair includes the id line that follows it, so only task t0000002's empty
        // deadline matches and no other.
        QTest::newRow("change deadline") << "change deadline"
                                         << QStringList{"\"deadline\": \"\",\n        \"id\": \"t0000002\"",
                                                        "\"deadline\": \"2027-03-05\",\n        \"id\": \"t0000002\""}
                                         << "修改任务「订营地」的截止日期";
        QTest::newRow("remove deadline") << "remove deadline"
                                         << QStringList{"\"deadline\": \"2000-01-01\"", "\"deadline\": \"\""}
                                         << "修改任务「买票」的截止日期";
        QTest::newRow("edit material") << "edit material" << QStringList{"\"name\": \"矿泉水\"", "\"name\": \"纯净水\"",
                                                                         "\"quantity\": 3",      "\"quantity\": 5",
                                                                         "\"unit\": \"箱\"",     "\"unit\": \"个\""}
                                       << "编辑物品「矿泉水」";
        QTest::newRow("edit tool quantity")
            << "edit tool quantity" << QStringList{"\"quantity\": 1", "\"quantity\": 2"} << "编辑工具「帐篷」";
        QTest::newRow("rename personnel")
            << "rename personnel" << QStringList{"\"name\": \"张三\"", "\"name\": \"张三丰\""} << "编辑人员「张三」";
        QTest::newRow("rename other") << "rename other" << QStringList{"\"name\": \"护照\"", "\"name\": \"身份证\""}
                                      << "编辑其他条目「护照」";
    }

    // Ids, places, completion and ties stay: the file differs by exactly the edited values.
    void an_edit_changes_only_its_values_in_the_file()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, replaced);
        QFETCH(QString, undo_text);
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QByteArray expected = store.read();
        // Each before-text must occur exactly once, so the replacement cannot touch any other
        // value. The file after the step must equal the original with only these substitutions.
        for (qsizetype i = 0; i < replaced.size(); i += 2) {
            QCOMPARE(expected.count(replaced[i].toUtf8()), 1);
            expected.replace(replaced[i].toUtf8(), replaced[i + 1].toUtf8());
        }

        make_step(document, step);
        QCOMPARE(store.read(), expected);
        QCOMPARE(document.undo_stack()->undoText(), undo_text);
    }

    void edits_that_change_nothing_are_no_step_and_write_nothing_data()
    {
        QTest::addColumn<QString>("edit");
        // Each row is an edit the document must ignore: blank names, values already set, an id of
        // the wrong kind, or ids not in the file.
        for (const char *edit : {"blank matter name", "same matter name", "blank task name", "same task name",
                                 "same deadline", "blank item name", "same item fields", "item of another kind",
                                 "missing task", "missing item", "missing matter"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }

    void edits_that_change_nothing_are_no_step_and_write_nothing()
    {
        QFETCH(QString, edit);
        TempStore store;
        store.write(trip_fixture()); // not in the written form: any write shows
        ProjectDocument document;
        const QString task = QStringLiteral("t0000001");
        // Material fields with quantity 3 and a fixed unit. With the old name they match material
        // m0000001 exactly, which makes the "same item fields" row a no-op.
        const auto material = [](const char *name) {
            return ItemFields{QString::fromUtf8(name), 3, QStringLiteral("箱")};
        };
        // A space and an ideographic space make a name that is blank.
        if (edit == u"blank matter name")
            document.rename_project(TRIP, QStringLiteral(" \u3000"));
        else if (edit == u"same matter name")
            document.rename_project(TRIP, QStringLiteral("<b>周末露营</b>"));
        else if (edit == u"blank task name")
            document.rename_task(TRIP, task, QString());
        else if (edit == u"same task name")
            document.rename_task(TRIP, task, QStringLiteral("买票"));
        else if (edit == u"same deadline")
            document.set_task_deadline(TRIP, task, QStringLiteral("2000-01-01"));
        else if (edit == u"blank item name")
            document.edit_item(TRIP, Kind::material, QStringLiteral("m0000001"), material("  "));
        else if (edit == u"same item fields")
            document.edit_item(TRIP, Kind::material, QStringLiteral("m0000001"), material("矿泉水"));
        else if (edit == u"item of another kind")
            document.edit_item(TRIP, Kind::tool, QStringLiteral("m0000001"), material("锤子"));
        else if (edit == u"missing task")
            document.rename_task(TRIP, QStringLiteral("nope0000"), QStringLiteral("新名"));
        else if (edit == u"missing item")
            document.edit_item(TRIP, Kind::other, QStringLiteral("nope0000"), material("新名"));
        else if (edit == u"missing matter")
            document.rename_project(QStringLiteral("nope0000"), QStringLiteral("新名"));
        // Nothing is written: the file keeps its unnormalised fixture form, and no undo command
        // exists.
        QCOMPARE(store.read(), trip_fixture());
        QVERIFY(!document.undo_stack()->canUndo());
    }

    void item_fields_count_only_where_the_kind_has_them()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        // A material edited without quantity and unit keeps both.
        document.edit_item(TRIP, Kind::material, QStringLiteral("m0000001"),
                           ItemFields{QStringLiteral("纯净水"), {}, {}});
        // A quantity for a person has nowhere to go.
        document.edit_item(TRIP, Kind::personnel, QStringLiteral("p0000001"),
                           ItemFields{QStringLiteral("李四"), 7, QStringLiteral("个")});
        // find_project gives the held matter by id, read here after both edits.
        const Project *trip = document.find_project(TRIP);
        QCOMPARE(trip->materials[0], (Material{.name = QStringLiteral("纯净水"),
                                               .quantity = 3,
                                               .unit = QStringLiteral("箱"),
                                               .id = QStringLiteral("m0000001")}));
        // Personnel keep only a name and an id, so the 7 and the unit given for p0000001 are
        // dropped.
        QCOMPARE(trip->personnel[0], (Personnel{.name = QStringLiteral("李四"), .id = QStringLiteral("p0000001")}));
        // The held list and the file agree after both edits.
        QCOMPARE(projects_to_json(document.projects()), store.read());
    }

    // A matter made from another as a template: new ids everywhere, ties following them, ticks and
    // completion times cleared, dated deadlines a week later, the rest as it was.
    void a_duplicate_is_a_fresh_matter_with_its_ties_following()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        // A copy, taken before duplicating, to compare the original against afterwards.
        const Project old = document.projects()[0];
        const QString id = document.duplicate_project(
            TRIP,
            {.name = QStringLiteral("「周末露营」副本"), .deadlines = ProjectDocument::Deadlines::later, .days = 7});
        // The two fixture matters plus the copy, which is added at the end.
        QCOMPARE(document.projects().size(), 3);
        const Project copy = document.projects().last();
        QCOMPARE(copy.id, id);
        QCOMPARE(copy.name, QStringLiteral("「周末露营」副本"));
        // The copy gets its own, non-empty creation time.
        QVERIFY(copy.created_at != old.created_at && !copy.created_at.isEmpty());
        QCOMPARE(copy.tasks.size(), old.tasks.size());
        QSet<QString> ids{copy.id};
        for (int t = 0; t < copy.tasks.size(); ++t) {
            QVERIFY(!copy.tasks[t].completed && !copy.tasks[t].completed_at);
            QCOMPARE(copy.tasks[t].name, old.tasks[t].name);
            ids.insert(copy.tasks[t].id);
        }
        // 2000-01-01 moved later by 7 days gives 2000-01-08.
        QCOMPARE(copy.tasks[0].deadline, QStringLiteral("2000-01-08"));
        QCOMPARE(copy.tasks[1].deadline, QString()); // none stays none
        QCOMPARE(copy.materials[0].name, old.materials[0].name);
        QVERIFY(!copy.materials[1].completed); // ticked in the old one
        for (const auto &item : copy.materials)
            ids.insert(item.id);
        ids.insert(copy.personnel[0].id);
        ids.insert(copy.tools[0].id);
        ids.insert(copy.others[0].id);
        // One matter, three tasks, two materials and one each of personnel, tool and other make 9
        // ids. A set of size 9 proves that none repeats.
        QCOMPARE(ids.size(), 1 + 3 + 2 + 3); // all distinct
        // None of the fresh ids is used in either of the two original matters.
        for (const QString &fresh : ids)
            for (int i = 0; i < 2; ++i)
                QVERIFY(!id_in_use({document.projects()[i]}, fresh));
        // Ties name the copies; a tie to an item that is gone stays as it was.
        QCOMPARE(copy.tasks[0].material_ids,
                 (QStringList{copy.materials[0].id, QStringLiteral("gone0001"), copy.materials[0].id}));
        QCOMPARE(copy.tasks[0].personnel_ids, QStringList{copy.personnel[0].id});
        QCOMPARE(copy.tasks[1].tool_ids, QStringList{copy.tools[0].id});
        // The old matter is untouched, on disk too.
        QCOMPARE(document.projects()[0], old);
        // The file on disk parses to the held list.
        QCOMPARE(*projects_from_json(store.read()), document.projects());
        // With the ticks kept and deadlines cleared.
        document.undo();
        document.duplicate_project(
            TRIP,
            {.name = QStringLiteral("再来一次"), .keep_ticks = true, .deadlines = ProjectDocument::Deadlines::clear});
        const Project again = document.projects().last();
        // keep_ticks keeps completion and its time exactly as in the original, and
        // Deadlines::clear empties even dated deadlines.
        QVERIFY(again.tasks[1].completed && again.tasks[1].completed_at == old.tasks[1].completed_at);
        QVERIFY(again.materials[1].completed);
        QCOMPARE(again.tasks[0].deadline, QString());
    }

    // Putting a matter away, taking it back and deleting it for good: each one step, undone and
    // redone to the very bytes of both files.
    void archive_steps_undo_to_the_same_bytes_in_both_files()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        const QString archive = store.data_dir() + QStringLiteral("/archive.json");
        const auto read_archive = [&] {
            document.wait_for_saves();
            QFile f(archive);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        // archived_inserted carries as its first argument the index in the archive list.
        QSignalSpy inserted(&document, &ProjectDocument::archived_inserted);

        document.archive_project(OTHER);
        QCOMPARE(inserted.size(), 1);
        // OTHER, the first matter archived, is inserted at index 0.
        QCOMPARE(inserted.first().first().toInt(), 0);
        QCOMPARE(document.projects().size(), 1);
        QCOMPARE(document.archived().size(), 1);
        QCOMPARE(read_archive(), projects_to_json(document.archived()));
        QCOMPARE(store.read(), projects_to_json(document.projects()));
        const QByteArray projects_archived = store.read();
        const QByteArray archive_archived = read_archive();
        document.undo();
        QCOMPARE(store.read(), written_trip());
        // Undo leaves an empty JSON array in the archive rather than removing the file.
        QCOMPARE(read_archive(), QByteArray("[]"));
        document.redo();
        QCOMPARE(store.read(), projects_archived);
        QCOMPARE(read_archive(), archive_archived);

        // Back at the end of the list.
        document.archive_project(TRIP);
        // With both matters archived, restoring OTHER makes it the only matter and leaves TRIP the
        // only archived one.
        document.restore_project(OTHER);
        QCOMPARE(document.projects().size(), 1);
        QCOMPARE(document.projects()[0].id, OTHER);
        QCOMPARE(document.archived()[0].id, TRIP);
        const QByteArray projects_before = store.read();
        const QByteArray archive_before = read_archive();
        // Purging deletes the archived matter for good, yet it is still one undoable step that
        // restores both files.
        document.purge_archived(TRIP);
        QVERIFY(document.archived().isEmpty());
        QCOMPARE(read_archive(), QByteArray("[]"));
        document.undo();
        QCOMPARE(store.read(), projects_before);
        QCOMPARE(read_archive(), archive_before);

        // A second program start reads both.
        ProjectDocument again;
        QCOMPARE(again.projects(), document.projects());
        QCOMPARE(again.archived(), document.archived());
    }

    // A matter in both files (a kill between the two writes) counts as where the projects file has
    // it; the archive's copy goes with its next save. A damaged archive is kept aside at that save.
    void a_matter_in_both_files_counts_once_and_a_damaged_archive_is_kept()
    {
        TempStore store;
        store.write(written_trip());
        const QString archive = store.data_dir() + QStringLiteral("/archive.json");
        QFile both(archive);
        QVERIFY(both.open(QIODevice::WriteOnly));
        // Writes OTHER, the second matter of the written fixture, into the archive while the
        // projects file still holds it.
        both.write(projects_to_json({projects_from_json(written_trip())->at(1)}));
        both.close();
        ProjectDocument document;
        // The duplicate counts where the projects file has it: two matters and nothing archived.
        QCOMPARE(document.projects().size(), 2);
        QVERIFY(document.archived().isEmpty());
        // This archive save rewrites the archive without the stale OTHER copy, so only TRIP is
        // left in it.
        document.archive_project(TRIP);
        document.wait_for_saves();
        QFile after(archive);
        QVERIFY(after.open(QIODevice::ReadOnly));
        const QList<Project> kept = *projects_from_json(after.readAll());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].id, TRIP);

        QVERIFY(after.remove());
        QFile damaged(archive);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // A cut-off JSON array that cannot parse.
        damaged.write("[{\"id\": ");
        damaged.close();
        ProjectDocument reopened;
        // The archive load records its problem, and a file that cannot parse is reported as
        // LoadProblem::damaged.
        QCOMPARE(archive_file().last_problem().problem, LoadProblem::damaged);
        QSignalSpy reported(&reopened, &ProjectDocument::save_reported);
        reopened.archive_project(OTHER);
        reopened.wait_for_saves();
        QCOMPARE(reported.size(), 1);
        // The save report's kept_damaged holds the path where the unreadable archive was set
        // aside.
        const QString copy = reported[0][0].value<SaveResult>().kept_damaged;
        QVERIFY2(copy.contains(QStringLiteral("archive.json.damaged-")), qPrintable(copy));
        QFile kept_aside(copy);
        QVERIFY(kept_aside.open(QIODevice::ReadOnly));
        // The copy set aside holds the damaged bytes unchanged.
        QCOMPARE(kept_aside.readAll(), QByteArray("[{\"id\": "));
    }

    void edits_signal_the_entry_in_place()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy changed(&document, &ProjectDocument::entry_changed);
        QSignalSpy ties_changed(&document, &ProjectDocument::ties_changed);
        QSignalSpy added(&document, &ProjectDocument::entry_inserted);
        QSignalSpy removed(&document, &ProjectDocument::entry_removed);
        QSignalSpy project_changed(&document, &ProjectDocument::project_changed);

        make_step(document, QStringLiteral("rename task"));
        make_step(document, QStringLiteral("change deadline"));
        make_step(document, QStringLiteral("edit material"));
        make_step(document, QStringLiteral("rename matter"));
        QCOMPARE(changed.size(), 3); // two tasks' and one item's
        // changed[1] comes from "change deadline" on t0000002 at task index 1, and changed[2] from
        // "edit material" at material index 0.
        QCOMPARE(changed[1], (QVariantList{TRIP, QVariant::fromValue(Kind::task), 1}));
        QCOMPARE(changed[2], (QVariantList{TRIP, QVariant::fromValue(Kind::material), 0}));
        // Value edits emit no tie, insert or remove signal.
        QCOMPARE(ties_changed.size() + added.size() + removed.size(), 0);
        // The matter rename emits no entry signal, only project_changed, which fires once for each
        // of the four steps.
        QCOMPARE(project_changed.size(), 4);
    }

    // Each step tells exactly what it changed, with the entry's index in its list, and its undo
    // tells the opposite; nothing is worked out by comparing versions.
    void each_step_says_its_change_with_the_index_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("done");   // "signal kind index"
        QTest::addColumn<QString>("undone"); // the same for the undo
        // The new task goes after the three fixture tasks, at index 3.
        QTest::newRow("add task") << "add task"
                                  << "inserted task 3"
                                  << "removed task 3";
        QTest::newRow("delete task") << "delete task"
                                     << "removed task 1"
                                     << "inserted task 1";
        QTest::newRow("tick task") << "tick task"
                                   << "changed task 0"
                                   << "changed task 0";
        QTest::newRow("rename task") << "rename task"
                                     << "changed task 1"
                                     << "changed task 1";
        QTest::newRow("add material") << "add material"
                                      << "inserted material 2"
                                      << "removed material 2";
        QTest::newRow("delete tied item") << "delete tied item"
                                          << "removed material 0"
                                          << "inserted material 0";
        QTest::newRow("untick item") << "untick item"
                                     << "changed material 1"
                                     << "changed material 1";
        QTest::newRow("edit tool quantity") << "edit tool quantity"
                                            << "changed tool 0"
                                            << "changed tool 0";
        // A tie changes no entry of a list, and a matter rename touches no entry, so neither emits
        // any of the three entry signals.
        QTest::newRow("tie") << "tie"
                             << ""
                             << "";
        QTest::newRow("rename matter") << "rename matter"
                                       << ""
                                       << "";
    }

    void each_step_says_its_change_with_the_index()
    {
        QFETCH(QString, step);
        QFETCH(QString, done);
        QFETCH(QString, undone);
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QStringList said;
        // The three entry signals are each connected to a lambda that records them as text, so
        // order and count can be compared as one list.
        for (const auto &[signal, word] : {std::pair{&ProjectDocument::entry_inserted, "inserted"},
                                           std::pair{&ProjectDocument::entry_removed, "removed"},
                                           std::pair{&ProjectDocument::entry_changed, "changed"}})
            connect(&document, signal, &document,
                    [&said, word = QString::fromLatin1(word)](const QString &project, Kind kind, int index) {
                        // A failed QCOMPARE here returns from the lambda only, but the test is
                        // still marked failed.
                        QCOMPARE(project, TRIP);
                        said << QStringLiteral("%1 %2 %3").arg(word, kind_key(kind)).arg(index);
                    });
        QSignalSpy project_changed(&document, &ProjectDocument::project_changed);
        make_step(document, step);
        QCOMPARE(said, done.isEmpty() ? QStringList() : QStringList{done});
        // project_changed fires once for the step and once more for its undo.
        QCOMPARE(project_changed.size(), 1);
        said.clear();
        document.undo();
        QCOMPARE(said, undone.isEmpty() ? QStringList() : QStringList{undone});
        QCOMPARE(project_changed.size(), 2);
    }

    void signals_name_what_changed()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy changed(&document, &ProjectDocument::entry_changed);
        QSignalSpy ties_changed(&document, &ProjectDocument::ties_changed);
        QSignalSpy removed(&document, &ProjectDocument::entry_removed);
        QSignalSpy project_added(&document, &ProjectDocument::project_added);
        QSignalSpy project_removed(&document, &ProjectDocument::project_removed);
        QSignalSpy reset(&document, &ProjectDocument::projects_reset);

        make_step(document, QStringLiteral("tick task"));
        QCOMPARE(changed.size(), 1);
        // Ticking t0000001 changes task 0 in place and leaves all ties alone.
        QCOMPARE(changed[0], (QVariantList{TRIP, QVariant::fromValue(Kind::task), 0}));
        QCOMPARE(ties_changed.size(), 0);

        // An item deleted: it goes, and so do its ties, and nothing else changes.
        make_step(document, QStringLiteral("delete tied item"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed[0], (QVariantList{TRIP, QVariant::fromValue(Kind::material), 0}));
        // ties_changed carries the matter id and the task index; tasks 0 and 1 both tied m0000001.
        QCOMPARE(ties_changed.size(), 2); // the two tasks that had it
        QCOMPARE(ties_changed[0], (QVariantList{TRIP, 0}));
        QCOMPARE(ties_changed[1], (QVariantList{TRIP, 1}));
        QCOMPARE(changed.size(), 1);

        document.undo(); // the item back, in its place, with its ties
        // Undo restores the ties of both tasks, which gives two more ties_changed signals.
        QCOMPARE(ties_changed.size(), 4);

        make_step(document, QStringLiteral("delete matter"));
        QCOMPARE(project_removed.size(), 1);
        // project_removed gives the index first, then the id.
        QCOMPARE(project_removed[0], (QVariantList{0, TRIP}));
        document.undo();
        QCOMPARE(project_added.size(), 1);
        QCOMPARE(project_added[0], (QVariantList{0, TRIP}));
        // None of these steps resets the whole list.
        QCOMPARE(reset.size(), 0);
    }

    void undo_notice_after_deleting()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy notices(&document, &ProjectDocument::notice);
        make_step(document, QStringLiteral("tick task"));
        // A tick raises no notice.
        QCOMPARE(notices.size(), 0);
        make_step(document, QStringLiteral("delete matter"));
        // Deleting a matter raises one notice, with the text and true as its arguments.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0], (QVariantList{QStringLiteral("已删除「<b>周末露营</b>」"), true}));
        make_step(document, QStringLiteral("new matter"));
        QCOMPARE(document.undo_stack()->undoText(), QStringLiteral("新建待办事情「新的事」"));
        // Undoing the new matter leaves the delete on top again, with its own undo text.
        document.undo();
        QCOMPARE(document.undo_stack()->undoText(), QStringLiteral("删除待办事情「<b>周末露营</b>」"));
    }

    void change_after_an_outside_edit_is_made_on_the_file_as_it_is_now()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        make_step(document, QStringLiteral("tick item"));
        QVERIFY(document.undo_stack()->canUndo());

        // Another program adds a matter and renames one.
        QList<Project> edited = *projects_from_json(store.read());
        edited[1].name = QStringLiteral("改过的名字");
        edited.append(Project{.name = QStringLiteral("外面加的"), .id = QStringLiteral("0000abcd")});
        // Written behind the document, so the next step finds the file changed.
        store.write(projects_to_json(edited));

        QSignalSpy notices(&document, &ProjectDocument::notice);
        QSignalSpy reset(&document, &ProjectDocument::projects_reset);
        make_step(document, QStringLiteral("tick task"));
        // Before the step is applied, the changed file is read again, which resets the held list
        // once and raises one notice.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("数据文件已在程序外被修改，已重新读取"));

        const QList<Project> on_disk = *projects_from_json(store.read());
        QCOMPARE(on_disk.size(), 3);
        QCOMPARE(on_disk[1].name, QStringLiteral("改过的名字"));
        QCOMPARE(on_disk[2].name, QStringLiteral("外面加的"));
        // Both ticks are on disk: the earlier tool tick and the new task tick sit on top of the
        // outside edits.
        QVERIFY(on_disk[0].tasks[0].completed);
        QVERIFY(on_disk[0].tools[0].completed);
        // The other program left the matter of the first step alone: its history still holds.
        QCOMPARE(document.undo_stack()->count(), 2);
        document.undo();
        // The first undo removes the task tick and lands exactly on the outside version.
        QCOMPARE(store.read(), projects_to_json(edited));
        document.undo();
        // The second undo still reaches back past the outside edit and unticks the tool.
        QVERIFY(!projects_from_json(store.read())->at(0).tools[0].completed);

        // An outside edit of that matter makes the history undo into a state the file no longer has:
        // it starts afresh, and the notice says so.
        make_step(document, QStringLiteral("tick item"));
        QList<Project> again = *projects_from_json(store.read());
        again[0].name = QStringLiteral("也改过");
        store.write(projects_to_json(again));
        // Here the outside edit renamed the very matter the history changes, so the history is
        // dropped and only the new step remains.
        make_step(document, QStringLiteral("tick task"));
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[1][0].toString(),
                 QStringLiteral("数据文件已在程序外被修改，已重新读取；之前的修改无法再撤销"));
        QCOMPARE(document.undo_stack()->count(), 1);
        document.undo();
        // Undoing that single step gives back the outside version byte for byte.
        QCOMPARE(store.read(), projects_to_json(again));
    }

    void change_to_what_an_outside_edit_removed_is_not_saved()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QList<Project> edited = *projects_from_json(store.read());
        edited[0].tasks.removeFirst();
        const QByteArray hand_edit = projects_to_json(edited);
        store.write(hand_edit);

        QSignalSpy notices(&document, &ProjectDocument::notice);
        make_step(document, QStringLiteral("tick task")); // t0000001, gone
        // The file stays as the other program left it.
        QCOMPARE(store.read(), hand_edit);
        // Two notices: one for the reread, then one that the change was not saved.
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[1][0].toString(), QStringLiteral("此修改未保存：它所涉及的内容已不在数据文件中"));
        // The refused change leaves nothing to undo.
        QVERIFY(!document.undo_stack()->canUndo());
    }

    // Another program writes the file between the check before a step and the step's own save.
    void a_step_that_meets_an_outside_edit_at_the_last_moment_is_done_again_on_it_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another matter renamed") << "rename other" << true;
        QTest::newRow("the ticked task removed") << "remove task" << false;
    }

    void a_step_that_meets_an_outside_edit_at_the_last_moment_is_done_again_on_it()
    {
        QFETCH(QString, outside);
        QFETCH(bool, kept);
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        // Starts from the held list, so the outside version is the document's own state with a
        // single change.
        QList<Project> edited = document.projects();
        if (outside == u"rename other")
            edited[1].name = QStringLiteral("外面改的");
        else
            edited[0].tasks.removeFirst();
        const QByteArray hand_edit = projects_to_json(edited);
        bool written = false;
        // The step has changed the held list; its save comes next.
        connect(&document, &ProjectDocument::project_changed, &document, [&] {
            if (!std::exchange(written, true))
                store.write(hand_edit);
        });
        QSignalSpy notices(&document, &ProjectDocument::notice);

        make_step(document, QStringLiteral("tick task")); // t0000001
        // Waits for the save and for the step being done again on the new file.
        document.wait_for_saves();
        QVERIFY(written);
        // Either way nothing is left unsaved, and the held list equals the file.
        QVERIFY(!document.has_unsaved_changes());
        const QList<Project> on_disk = *projects_from_json(store.read());
        QCOMPARE(projects_to_json(document.projects()), store.read());
        QVERIFY(!notices.isEmpty());
        // When the ticked task was removed outside, the step is dropped and the file keeps the
        // outside version.
        if (!kept) {
            QCOMPARE(store.read(), hand_edit);
            QCOMPARE(notices.last()[0].toString(), QStringLiteral("此修改未保存：它所涉及的内容已不在数据文件中"));
            QVERIFY(!document.undo_stack()->canUndo());
            return;
        }
        QCOMPARE(on_disk[1].name, QStringLiteral("外面改的"));
        QVERIFY(on_disk[0].tasks[0].completed);
        QCOMPARE(notices.last()[0].toString(),
                 QStringLiteral("数据文件已在程序外被修改，已重新读取，刚才的修改已重新应用并保存"));
        // One step to undo, back to exactly what the other program wrote.
        QCOMPARE(document.undo_stack()->count(), 1);
        document.undo();
        QCOMPARE(store.read(), hand_edit);
    }

    // A hand-edited or merged file may give two entries one id: a step acts on the one at the
    // place the user chose, and ties to the id stay while a twin is left.
    void twins_are_acted_on_one_at_a_time_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("notice");
        QTest::newRow("delete the second matter of twins") << "delete matter"
                                                           << "已删除「乙」";
        QTest::newRow("delete the second task of twins") << "delete task"
                                                         << "已删除「任务乙」";
        QTest::newRow("tick the second task of twins") << "tick task"
                                                       << "";
        QTest::newRow("rename the second task of twins") << "rename task"
                                                         << "";
        QTest::newRow("delete the first item of twins") << "delete item"
                                                        << "已删除「绳子甲」";
        QTest::newRow("tick the second item of twins") << "tick item"
                                                       << "";
    }

    void twins_are_acted_on_one_at_a_time()
    {
        QFETCH(QString, step);
        QFETCH(QString, notice);
        // Two matters share dup00001. Inside the first, two tasks share t1, and two materials
        // share m1, which both tasks tie to.
        const QByteArray twins
            = "[{\"id\": \"dup00001\", \"name\": \"甲\", \"tasks\": ["
              "{\"id\": \"t1\", \"name\": \"任务甲\", \"material_ids\": [\"m1\"]},"
              "{\"id\": \"t1\", \"name\": \"任务乙\", \"material_ids\": [\"m1\"]}],"
              "\"materials\": [{\"id\": \"m1\", \"name\": \"绳子甲\"}, {\"id\": \"m1\", \"name\": \"绳子乙\"}]},"
              "{\"id\": \"dup00001\", \"name\": \"乙\"}]";
        TempStore store;
        // Normalised through the codec, so that the byte comparisons below use the written form.
        store.write(projects_to_json(*projects_from_json(twins)));
        const QByteArray before = store.read();
        ProjectDocument document;
        const QString id = QStringLiteral("dup00001");
        const QString task = QStringLiteral("t1");
        const Kind material = Kind::material;
        QSignalSpy notices(&document, &ProjectDocument::notice);
        // The last argument picks which twin by its index in its list: 1 is the second entry, and
        // the item deletion uses 0, the first.
        if (step == u"delete matter")
            document.delete_project(id, 1);
        else if (step == u"delete task")
            document.delete_task(id, task, 1);
        else if (step == u"tick task")
            document.set_task_completed(id, task, true, 1);
        else if (step == u"rename task")
            document.rename_task(id, task, QStringLiteral("新名字"), 1);
        else if (step == u"delete item")
            document.delete_item(id, material, QStringLiteral("m1"), 0);
        else
            document.set_item_completed(id, material, QStringLiteral("m1"), true, 1);

        // Builds the expected file by applying the same change by hand to the parsed original.
        QList<Project> expected = *projects_from_json(before);
        Project &first = expected[0];
        if (step == u"delete matter")
            expected.removeAt(1);
        else if (step == u"delete task")
            first.tasks.removeAt(1);
        else if (step == u"tick task") {
            first.tasks[1].completed = true;
            // The completion time is taken from the document, since it is set at the moment of the
            // tick.
            first.tasks[1].completed_at = document.projects()[0].tasks[1].completed_at;
        } else if (step == u"rename task")
            first.tasks[1].name = QStringLiteral("新名字");
        else if (step == u"delete item")
            first.materials.removeAt(0); // the ties name m1, which 绳子乙 still is
        else
            first.materials[1].completed = true;
        QCOMPARE(store.read(), projects_to_json(expected));
        // Rows without notice text are not checked for notices.
        if (!notice.isEmpty()) {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices[0][0].toString(), notice);
        }
        document.undo();
        // Undo returns the twin file to its exact starting bytes.
        QCOMPARE(store.read(), before);
    }

    // The data folder refuses writes: the change stays held and shown, the failure is told once,
    // and saves are tried again by themselves until one reaches the file.
    void a_failed_save_is_held_and_tried_again_until_it_succeeds()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QSignalSpy reported(&document, &ProjectDocument::save_reported);
        QSignalSpy unsaved(&document, &ProjectDocument::unsaved_changed);
        ::chmod(QFile::encodeName(store.data_dir()).constData(), 0555);
        {
            // Mode 0555 leaves the folder readable but not writable. The guard spans both steps
            // and the wait for their saves.
            AsUnprivileged guard(store.base());
            make_step(document, QStringLiteral("tick task"));
            make_step(document, QStringLiteral("rename matter"));
            document.wait_for_saves();
        }
        QVERIFY(document.has_unsaved_changes());
        QCOMPARE(reported.size(), 1); // told once, not at every change
        QVERIFY(!unsaved.isEmpty() && unsaved.last()[0].toBool());
        // The file still holds the starting bytes, while the document holds both changes.
        QCOMPARE(store.read(), written_trip());
        const QByteArray held = projects_to_json(document.projects());

        ::chmod(QFile::encodeName(store.data_dir()).constData(), 0755);
        // Once the folder is writable again, the retry happens without any new step, within the 5
        // seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!document.has_unsaved_changes(), 5000); // no step needed
        QCOMPARE(store.read(), held);
        QVERIFY(!unsaved.last()[0].toBool());
        // Success after the failure is not reported again, so there is still exactly one report.
        QCOMPARE(reported.size(), 1);
        // Both steps are still undoable, one by one, to the bytes before them.
        document.undo();
        document.undo();
        // Two undos in a row return the file to the starting bytes.
        QCOMPARE(store.read(), written_trip());
    }

    // Anyone who may read the data folder can hold its lock for as long as they like: a step
    // never waits for it beyond a moment, its save waits in small steps and then counts as failed.
    void a_lock_held_by_another_program_never_freezes_a_step()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        QProcess holder;
        // Runs flock(1) with an exclusive lock on the data folder and sleep 8, so the lock is held
        // for about eight seconds unless the process is killed.
        holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-o"), store.data_dir(),
                                               QStringLiteral("sleep"), QStringLiteral("8")});
        // Without the flock tool the test is skipped rather than failed.
        if (!holder.waitForStarted(3000))
            QSKIP("flock(1) cannot run here");
        // Tries a non-blocking exclusive lock on the folder: failure means another process holds
        // it. A lock this test did get is released by the close.
        const auto locked_by_other = [&] {
            const int fd = ::open(QFile::encodeName(store.data_dir()).constData(), O_RDONLY | O_DIRECTORY);
            const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            return busy;
        };
        // Waits until the holder really has the lock, since a started process does not yet hold
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(locked_by_other(), 3000);
        QSignalSpy reported(&document, &ProjectDocument::save_reported);

        QElapsedTimer step_time;
        step_time.start();
        make_step(document, QStringLiteral("tick task"));
        // The step must return within 500 ms even though its save cannot go ahead.
        QVERIFY2(step_time.elapsed() < 500, qPrintable(QString::number(step_time.elapsed())));
        QVERIFY(document.has_unsaved_changes());
        QVERIFY(document.projects()[0].tasks[0].completed); // held and shown
        QCOMPARE(reported.size(), 0);                       // a moment's hold is no failure yet

        // Within 5 seconds the save gives up, and it reports folder_locked exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 5000);
        QCOMPARE(reported[0][0].value<SaveResult>().failure.code, FileError::folder_locked);
        QCOMPARE(store.read(), written_trip());

        // Killing the holder frees the lock, and a retry then saves without any new step.
        holder.kill();
        holder.waitForFinished(3000);
        QTRY_VERIFY_WITH_TIMEOUT(!document.has_unsaved_changes(), 5000);
        QCOMPARE(store.read(), projects_to_json(document.projects()));
    }

    void undo_after_an_outside_edit_undoes_nothing()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        make_step(document, QStringLiteral("delete matter"));
        const QByteArray hand_edit = "[]";
        store.write(hand_edit);
        document.undo();
        // Undo rereads the changed file instead of bringing back the deleted matter. The file
        // keeps the outside version, the held list is empty and the history is gone.
        QCOMPARE(store.read(), hand_edit);
        QVERIFY(document.projects().isEmpty());
        QVERIFY(!document.undo_stack()->canUndo());
    }

    void reload_reads_only_a_changed_file()
    {
        TempStore store;
        store.write(written_trip());
        ProjectDocument document;
        make_step(document, QStringLiteral("tick task"));
        QSignalSpy reset(&document, &ProjectDocument::projects_reset);

        QVERIFY(!document.reload()); // the version this program wrote
        // The same bytes written anew: read again, but nothing to replace and the history stays.
        store.write(store.read());
        // reload returns whether it replaced the held list. Equal bytes, even when freshly
        // written, replace nothing and keep the undo history.
        QVERIFY(!document.reload());
        QVERIFY(document.undo_stack()->canUndo());
        // Another version: replaced, and the history starts afresh.
        store.write(trip_fixture());
        // Different content replaces the list, emits one projects_reset and clears the history.
        QVERIFY(document.reload());
        QCOMPARE(reset.size(), 1);
        QVERIFY(!document.undo_stack()->canUndo());
        // The fixture's first task is unticked again, so the earlier tick is gone.
        QVERIFY(!document.find_project(TRIP)->tasks[0].completed);
    }

    void new_ids_never_repeat_one_in_the_file()
    {
        const QList<Project> projects = *projects_from_json(trip_fixture());
        // Drawn: a matter's id, a task's, an item's of each list, then a free one.
        QStringList draws{"00000002", "t0000003", "p0000001", "m0000002", "x0000001", "o0000001", "0badc0de"};
        // unused_id draws from the generator until it gets an id that no matter, task or item
        // uses. The first six draws are all taken in the fixture, so the seventh is returned and
        // the list ends empty.
        const QString id = unused_id(projects, [&] { return draws.takeFirst(); });
        QCOMPARE(id, QStringLiteral("0badc0de"));
        QVERIFY(draws.isEmpty());
    }

    void unmatched_changes_write_as_they_always_have()
    {
        TempStore store;
        store.write(trip_fixture()); // not in the written form: a write shows
        ProjectDocument document;
        // A tick of a task that is not there: nothing to undo, yet the held list is written.
        document.set_task_completed(TRIP, QStringLiteral("nope0000"), true);
        // Even with nothing found, the held list is written, which turns the fixture into the
        // written form.
        QCOMPARE(store.read(), written_trip());
        QVERIFY(!document.undo_stack()->canUndo());

        // A tie to a task that is not there writes nothing.
        store.write(trip_fixture());
        // reload picks up the fixture bytes written back just before the tie.
        document.reload();
        document.tie(TRIP, QStringLiteral("nope0000"), Kind::tool, QStringLiteral("x0000001"));
        // A tie to a missing task leaves the file byte for byte as the fixture.
        QCOMPARE(store.read(), trip_fixture());
    }
};

// QTEST_GUILESS_MAIN runs with a non-GUI application, enough for these widget-free tests. The
// event loop it provides still serves QSignalSpy and the QTRY waits.
QTEST_GUILESS_MAIN(TestDocument)
#include "test_document.moc"
