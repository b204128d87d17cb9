// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/codec.h"
#include "sync/conflict_copies.h"
#include "sync/merge.h"
#include "sync/sync_state.h"
#include "test_support.h"

#include <QDateTime>
#include <QTest>
#include <QUndoStack>

#include <functional>

namespace {

// Builds an unknown member from a key and its raw JSON text; the value is kept as bytes, so a
// string value must carry its own quotes, as in "\"手写\"".
ExtraMember extra(const char *key, const char *value)
{
    return {QString::fromUtf8(key), QByteArray(value)};
}

// Two matters with a bit of everything: ties, a quantity, an unknown member, twins.
QList<Project> base_list()
{
    // The first matter holds most of the cases: a task tied to a person, a material with a
    // quantity, twin other items and an unknown member; the second matter is small, so that
    // deleting or moving it is easy to see.
    Project moving{.name = QStringLiteral("搬家"),
                   .id = QStringLiteral("a0000001"),
                   .created_at = QStringLiteral("2026-12-01T08:00:00")};
    // Three tasks in the order 打包, 叫车, 打扫; the move cases below refer to them by these places. The
    // first task is tied to p0000001, the only person, so removing that person can take the tie
    // with it.
    moving.tasks = {Task{.name = QStringLiteral("打包"),
                         .deadline = QStringLiteral("2026-12-20"),
                         .id = QStringLiteral("t0000001"),
                         .personnel_ids = {QStringLiteral("p0000001")}},
                    Task{.name = QStringLiteral("叫车"), .id = QStringLiteral("t0000002")},
                    Task{.name = QStringLiteral("打扫"), .id = QStringLiteral("t0000003")}};
    moving.personnel = {Personnel{.name = QStringLiteral("张三"), .id = QStringLiteral("p0000001")}};
    moving.materials = {Material{.name = QStringLiteral("箱子"), .quantity = 3, .id = QStringLiteral("m0000001")}};
    // Both other items share the id o0000002 on purpose; only their place in the list tells them
    // apart, which the twins case relies on.
    moving.others = {OtherItem{.name = QStringLiteral("甲"), .id = QStringLiteral("o0000002")},
                     OtherItem{.name = QStringLiteral("乙"), .id = QStringLiteral("o0000002")}};
    // The value is JSON text, here a quoted string, so a merge has to compare and carry it like a
    // field without knowing what it means.
    moving.extra = {extra("note", "\"手写\"")};
    Project camping{.name = QStringLiteral("露营"),
                    .id = QStringLiteral("b0000001"),
                    .created_at = QStringLiteral("2026-12-02T08:00:00")};
    camping.tasks = {Task{.name = QStringLiteral("买票"), .id = QStringLiteral("u0000001")}};
    camping.others = {OtherItem{.name = QStringLiteral("帐篷"), .id = QStringLiteral("o0000001")}};
    return {moving, camping};
}

using Edit = std::function<void(QList<Project> &)>;

// Every matter made here has the same creation time, so two such matters differ only in their id
// and name.
Project new_matter(const char *id, const char *name)
{
    return Project{.name = QString::fromUtf8(name),
                   .id = QString::fromLatin1(id),
                   .created_at = QStringLiteral("2026-12-10T08:00:00")};
}

// One row of the record-by-record table: the versions are edits of the base, the expected list is
// another edit of the base, and the notes are the exact texts the merge must report.
struct Case {
    const char *name;
    // Version i is given the time 1000 * (i + 1), so with two versions the second is the newer
    // (2000 against 1000) and wins any field both changed.
    QList<Edit> versions; // each applied to a copy of the base; the later, the newer its file
    Edit expected;        // applied to a copy of the base
    // Compared in order and in full, so a missing, extra or reordered note fails the row.
    QStringList notes;
};

// Each call starts from a fresh base_list, so no edit can leak into another version or into the
// expected list.
QList<Project> edited(const Edit &edit)
{
    QList<Project> list = base_list();
    edit(list);
    return list;
}

// The default device gives the usual copy name; another device string gives a second, distinct
// copy beside the first, which the second round of the appearing-copy test needs.
QString copy_name(const char *device = "ABCDEF1")
{
    return QStringLiteral("projects.sync-conflict-20261218-093000-%1.json").arg(QString::fromLatin1(device));
}

// What a sync engine leaves when two machines changed the file apart: the other machine's version
// beside it, older than this machine's.
void put_copy(const QString &path, const QByteArray &bytes, int seconds_ago = 60)
{
    // The copy is written and then dated seconds_ago into the past, so it counts as older than the
    // file this machine has just saved; with the default 60 seconds, this machine's edit wins any
    // field both sides changed.
    write_file(path, bytes);
    QFile file(path);
    // If the date cannot be set the test stops outright, because a copy left with the current time
    // could win conflicts it is meant to lose.
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds_ago), QFileDevice::FileModificationTime))
        qFatal("cannot date %s", qPrintable(path));
}

// What the document told of its merges.
struct MergesTold {
    // One text per merged signal, in the order the signals came.
    QStringList texts;
    // The notes of all signals in one flat list, turned into text with note_text so they can be
    // compared with literal strings.
    QStringList notes;

    explicit MergesTold(ProjectDocument &document)
    {
        // The connection uses the document as its context, so it goes away together with the
        // document.
        QObject::connect(&document, &ProjectDocument::merged, &document,
                         [this](const QString &text, const QList<MergeNote> &merged_notes) {
                             texts.append(text);
                             for (const MergeNote &note : merged_notes)
                                 notes.append(note_text(note));
                         });
    }
};

} // namespace

class TestMerge : public QObject
{
    Q_OBJECT

private slots:
    // Feeds each row's versions straight to merge_versions, with no files, and compares the
    // written JSON and the note texts with the row's expectations.
    void merges_record_by_record()
    {
        // Returns an edit that renames the first task of the first matter (打包), the field several
        // rows change on both sides.
        const auto rename_task = [](const char *name) {
            return [name](QList<Project> &l) { l[0].tasks[0].name = QString::fromUtf8(name); };
        };
        const QList<Case> cases{
            {"one version alone is taken as it is",
             {[](QList<Project> &l) {
                 // With a single version there is nothing to weigh it against: deletion, move and
                 // quantity change all come through unchanged.
                 l.removeAt(1);
                 l[0].tasks.move(2, 0);
                 l[0].materials[0].quantity = 5;
             }},
             [](QList<Project> &l) {
                 l.removeAt(1);
                 l[0].tasks.move(2, 0);
                 l[0].materials[0].quantity = 5;
             },
             {}},
            {"added on both sides: both kept, each in its version's place",
             {[](QList<Project> &l) {
                  l.append(new_matter("c0000001", "旅行"));
                  l[0].tasks.insert(1, Task{.name = QStringLiteral("订箱"), .id = QStringLiteral("t0000010")});
              },
              [](QList<Project> &l) {
                  l.append(new_matter("d0000001", "体检"));
                  l[0].tasks.insert(1, Task{.name = QStringLiteral("退租"), .id = QStringLiteral("t0000011")});
              }},
             [](QList<Project> &l) {
                 // Both new matters are appended, the older version's first. Each new task lands
                 // after 打包: the older version's 订箱 first, then 退租, giving 打包, 订箱, 退租, 叫车, 打扫.
                 l.append(new_matter("c0000001", "旅行"));
                 l.append(new_matter("d0000001", "体检"));
                 l[0].tasks.insert(1, Task{.name = QStringLiteral("订箱"), .id = QStringLiteral("t0000010")});
                 l[0].tasks.insert(2, Task{.name = QStringLiteral("退租"), .id = QStringLiteral("t0000011")});
             },
             {}},
            {"deleted in one, unchanged in the other: deleted",
             {[](QList<Project> &l) {
                  // The second version leaves everything as in the base, so the deletions of the
                  // first version go through without a note.
                  l.removeAt(1);
                  l[0].tasks.removeAt(1);
              },
              [](QList<Project> &) {}},
             [](QList<Project> &l) {
                 l.removeAt(1);
                 l[0].tasks.removeAt(1);
             },
             {}},
            {"deleted in one, changed in the other: kept and told",
             {[](QList<Project> &l) {
                  // The first version deletes 露营, the person and the tie; the second changes both
                  // 露营 and the person, so both come back, each with a note.
                  l.removeAt(1);
                  l[0].personnel.clear();
                  l[0].tasks[0].personnel_ids.clear();
              },
              [](QList<Project> &l) {
                  l[1].tasks[0].completed = true;
                  l[1].tasks[0].completed_at = QStringLiteral("2026-12-11T09:00:00");
                  l[0].personnel[0].name = QStringLiteral("张三丰");
              }},
             [](QList<Project> &l) {
                 l[1].tasks[0].completed = true;
                 l[1].tasks[0].completed_at = QStringLiteral("2026-12-11T09:00:00");
                 l[0].personnel[0].name = QStringLiteral("张三丰");
                 // The tie went with the deletion; the entry came back without it.
                 l[0].tasks[0].personnel_ids.clear();
             },
             {QStringLiteral("「搬家」人员「张三丰」：一台电脑上已删除，另一台电脑上有修改，已保留"),
              QStringLiteral("「露营」：一台电脑上已删除，另一台电脑上有修改，已保留")}},
            {"one field changed on both sides: the newest wins, the other is told",
             {rename_task("装箱"), rename_task("打包行李")},
             rename_task("打包行李"),
             {QStringLiteral("「搬家」任务「打包行李」的名称：装箱 → 打包行李")}},
            {"two different fields changed: both taken",
             {rename_task("装箱"),
              [](QList<Project> &l) {
                  // The first version only renames, this one only changes the deadline and a unit,
                  // so the merged task takes the name from one and the rest from the other, with
                  // no note.
                  l[0].tasks[0].deadline = QStringLiteral("2026-12-22");
                  l[0].materials[0].unit = QStringLiteral("只");
              }},
             [](QList<Project> &l) {
                 l[0].tasks[0].name = QStringLiteral("装箱");
                 l[0].tasks[0].deadline = QStringLiteral("2026-12-22");
                 l[0].materials[0].unit = QStringLiteral("只");
             },
             {}},
            {"moves on both sides: each version's move kept",
             {[](QList<Project> &l) {
                  // After the swap, 搬家 is l[1]; moving 打扫 to the front gives 打扫, 打包, 叫车.
                  l.move(1, 0);
                  l[1].tasks.move(2, 0); // 打扫 first
              },
              [](QList<Project> &l) { l[0].tasks.move(0, 2); }}, // 打包 last
             [](QList<Project> &l) {
                 l.move(1, 0);
                 // The newer version put 打包 last and the older put 打扫 first; both moves are kept,
                 // giving 打扫, 叫车, 打包.
                 l[1].tasks = {l[1].tasks[2], l[1].tasks[1], l[1].tasks[0]};
             },
             {}},
            {"the same entry moved differently: the newest place wins",
             {[](QList<Project> &l) { l[0].tasks.move(0, 1); }, [](QList<Project> &l) { l[0].tasks.move(0, 2); }},
             [](QList<Project> &l) { l[0].tasks.move(0, 2); },
             {}},
            {"tie and untie on either side; a tie to an item deleted elsewhere goes with it",
             {[](QList<Project> &l) {
                  // This version ties two more tasks; the other version unties the first task and
                  // deletes the only material, so the material tie of 叫车 is dropped with the
                  // material while the new person tie of 打扫 stays.
                  l[0].tasks[1].material_ids = {QStringLiteral("m0000001")};
                  l[0].tasks[2].personnel_ids = {QStringLiteral("p0000001")};
              },
              [](QList<Project> &l) {
                  l[0].tasks[0].personnel_ids.clear();
                  l[0].materials.clear();
              }},
             [](QList<Project> &l) {
                 l[0].tasks[0].personnel_ids.clear();
                 l[0].tasks[2].personnel_ids = {QStringLiteral("p0000001")};
                 l[0].materials.clear();
             },
             {}},
            {"unknown members merge like fields",
             {[](QList<Project> &l) {
                  // Here note is changed and x-priority is added; in the next version colour is
                  // added and x-priority is set to 3, so the only clash is x-priority, which the
                  // newer version wins.
                  l[0].extra = {extra("note", "\"改过\"")};
                  l[1].tasks[0].extra = {extra("x-priority", "2")};
              },
              [](QList<Project> &l) {
                  l[0].extra.append(extra("colour", "\"red\""));
                  l[1].tasks[0].extra = {extra("x-priority", "3")};
              }},
             [](QList<Project> &l) {
                 l[0].extra = {extra("note", "\"改过\""), extra("colour", "\"red\"")};
                 l[1].tasks[0].extra = {extra("x-priority", "3")};
             },
             {QStringLiteral("「露营」任务「买票」的x-priority：2 → 3")}},
            {"three versions at once",
             {[](QList<Project> &l) { l[0].name = QStringLiteral("搬新家"); },
              [](QList<Project> &l) {
                  l[1].tasks.append(Task{.name = QStringLiteral("借炉子"), .id = QStringLiteral("u0000002")});
                  l[0].name = QStringLiteral("搬去北京");
              },
              [](QList<Project> &l) {
                  l[0].materials[0].completed = true;
                  l[0].name = QStringLiteral("搬家啦");
              }},
             [](QList<Project> &l) {
                 // The notes name the matter by its merged name and list each losing name, newest
                 // loser first: 搬去北京 (2000), then 搬新家 (1000).
                 l[0].name = QStringLiteral("搬家啦");
                 l[0].materials[0].completed = true;
                 l[1].tasks.append(Task{.name = QStringLiteral("借炉子"), .id = QStringLiteral("u0000002")});
             },
             {QStringLiteral("「搬家啦」的名称：搬去北京 → 搬家啦"),
              QStringLiteral("「搬家啦」的名称：搬新家 → 搬家啦")}},
            {"a version begun apart, holding none of the base's matters, deletes nothing",
             {[](QList<Project> &l) { l = {new_matter("c0000001", "旅行")}; },
              [](QList<Project> &l) { l[1].name = QStringLiteral("去露营"); }},
             [](QList<Project> &l) {
                 // The version made apart adds 旅行 and deletes nothing; 旅行 goes in front, as in its
                 // version, so 露营 shifts to l[2] where the other version's rename lands.
                 l.prepend(new_matter("c0000001", "旅行"));
                 l[2].name = QStringLiteral("去露营");
             },
             {}},
            {"twins sharing an id are told apart by their place",
             {[](QList<Project> &l) { l[0].others[1].name = QStringLiteral("乙二"); },
              [](QList<Project> &l) { l[0].others[0].completed = true; }},
             [](QList<Project> &l) {
                 // The name change of the second twin and the completion of the first each stay on
                 // the twin at their own place.
                 l[0].others[1].name = QStringLiteral("乙二");
                 l[0].others[0].completed = true;
             },
             {}},
        };
        // Every row is checked in the same loop; a failure message names the row and shows both
        // JSON texts.
        for (const Case &c : cases) {
            QList<MergeVersion> versions;
            for (int i = 0; i < c.versions.size(); ++i)
                versions.append({edited(c.versions[i]), 1000 * (i + 1), QStringLiteral("v%1.json").arg(i)});
            // Given in any order: the files' times decide.
            std::reverse(versions.begin(), versions.end());
            const MergeResult result = merge_versions(base_list(), versions);
            // The lists are compared as written JSON, so field order, unknown members and
            // quantities must match byte for byte, not only by list equality.
            const QByteArray written = projects_to_json(result.projects);
            const QByteArray wanted = projects_to_json(edited(c.expected));
            QVERIFY2(written == wanted, qPrintable(QStringLiteral("%1:\n%2\nwanted:\n%3")
                                                       .arg(QString::fromUtf8(c.name), QString::fromUtf8(written),
                                                            QString::fromUtf8(wanted))));
            QStringList notes;
            for (const MergeNote &note : result.notes)
                notes.append(note_text(note));
            QVERIFY2(notes == c.notes, qPrintable(QString::fromUtf8(c.name) + u'\n' + notes.join(u'\n')));
        }
    }

    // Both versions carry the time 5000, so only their file names can rank them; in either order,
    // the version named as a conflict copy gives the result 乙.
    void the_file_name_decides_between_equal_times()
    {
        const auto named = [](const char *name, const QString &file) {
            QList<Project> list = base_list();
            list[0].name = QString::fromUtf8(name);
            return MergeVersion{list, 5000, file};
        };
        for (const bool swapped : {false, true}) {
            QList<MergeVersion> versions{named("甲", QStringLiteral("projects.json")),
                                         named("乙", QStringLiteral("projects.sync-conflict-1.json"))};
            if (swapped)
                std::swap(versions[0], versions[1]);
            QCOMPARE(merge_versions(base_list(), versions).projects[0].name, QStringLiteral("乙"));
        }
    }

    // Runs the whole path through a real store: the document notices a copy beside its file,
    // merges it, writes the result, tells about it and moves the copy aside.
    void a_conflict_copy_that_appears_is_merged_written_and_moved_aside()
    {
        TempStore store;
        store.write(projects_to_json(base_list()));
        ProjectDocument document;
        MergesTold told(document);
        // This machine renames a task; the other adds a matter and changes the other matter.
        document.rename_task(QStringLiteral("a0000001"), QStringLiteral("t0000001"), QStringLiteral("装箱"));
        // The rename must be on disk before the copy appears, or the merge would read the file
        // without it.
        document.wait_for_saves();
        const QString copy = store.data_dir() + u'/' + copy_name();
        put_copy(copy, projects_to_json(edited([](QList<Project> &l) {
                     l.append(new_matter("c0000001", "旅行"));
                     l[1].tasks[0].deadline = QStringLiteral("2026-12-24");
                 })));
        // The copy is found asynchronously, so this waits up to five seconds for the merged
        // signal.
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 1, 5000);
        QCOMPARE(told.texts[0], QStringLiteral("已合并另一台电脑上的更改"));
        QVERIFY(told.notes.isEmpty());
        const QByteArray wanted = projects_to_json(edited([](QList<Project> &l) {
            l[0].tasks[0].name = QStringLiteral("装箱");
            l.append(new_matter("c0000001", "旅行"));
            l[1].tasks[0].deadline = QStringLiteral("2026-12-24");
        }));
        QCOMPARE(store.read(), wanted);
        QCOMPARE(projects_to_json(document.projects()), wanted);
        // The copy is gone from the data folder and kept under .tarnwick-merged with its own name.
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(store.data_dir() + QStringLiteral("/.tarnwick-merged/") + copy_name()));
        // The merged list is the new base.
        QCOMPARE(SyncState(store.data_dir()).base(QStringLiteral("projects.json")).value(), projects_from_json(wanted));

        // The merge left the renamed matter as it was: its step can still be undone.
        QCOMPARE(document.undo_stack()->count(), 1);
        // A merge without conflicts kept the history: undo brings back 打包, and redo restores 装箱 so
        // that the second round starts from it.
        document.undo();
        QCOMPARE(document.projects()[0].tasks[0].name, QStringLiteral("打包"));
        document.redo();

        // Both machines rename the same task again, from the merged version: the newer file's name
        // wins, the other is told, and the history that would undo into the old task is gone.
        document.rename_task(QStringLiteral("a0000001"), QStringLiteral("t0000001"), QStringLiteral("装大箱"));
        document.wait_for_saves();
        QList<Project> theirs = projects_from_json(wanted).value();
        theirs[0].tasks[0].name = QStringLiteral("打包箱子");
        theirs[0].tasks[0].deadline = QStringLiteral("2026-12-19");
        put_copy(store.data_dir() + u'/' + copy_name("BBBBBB2"), projects_to_json(theirs));
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 2, 5000);
        QCOMPARE(told.texts[1], QStringLiteral("已合并另一台电脑上的更改，有 1 处冲突；之前的修改无法再撤销"));
        QCOMPARE(told.notes, QStringList{QStringLiteral("「搬家」任务「装大箱」的名称：打包箱子 → 装大箱")});
        // A conflict empties the undo history, so no step can undo into the task as it was before
        // the merge.
        QCOMPARE(document.undo_stack()->count(), 0);
        QList<Project> merged = theirs;
        merged[0].tasks[0].name = QStringLiteral("装大箱");
        // The written file holds the copy's deadline 2026-12-19 and this machine's name.
        QCOMPARE(store.read(), projects_to_json(merged));
    }

    // The first document adds 新事, saves and is destroyed; the second starts on that file, and the
    // copy is made from base_list, the version both machines shared.
    void a_restart_does_not_take_its_own_write_for_the_shared_version()
    {
        TempStore store;
        store.write(projects_to_json(base_list()));
        {
            ProjectDocument document;
            document.add_project(QStringLiteral("新事"));
            document.wait_for_saves();
        }
        // Started again on its own write; then the other machine's version arrives, made from the
        // version both had.
        ProjectDocument document;
        MergesTold told(document);
        put_copy(store.data_dir() + u'/' + copy_name(),
                 projects_to_json(edited([](QList<Project> &l) { l[1].tasks[0].name = QStringLiteral("买车票"); })));
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 1, 5000);
        // Against this machine's write as the base, the copy would have deleted the new matter.
        const QList<Project> written = saved_projects();
        // Three matters: the two from the base with the copy's rename, and 新事, which a base equal
        // to this machine's own write would have deleted.
        QCOMPARE(written.size(), 3);
        QCOMPARE(written[2].name, QStringLiteral("新事"));
        QCOMPARE(written[1].tasks[0].name, QStringLiteral("买车票"));
        QCOMPARE(document.projects(), written);
    }

    // Starting with no file, the first saved list (only 甲) becomes the base; the later save that
    // adds 乙 does not replace it.
    void a_file_made_here_has_its_first_version_as_the_base()
    {
        TempStore store;
        ProjectDocument document;
        MergesTold told(document);
        const QString first_id = document.add_project(QStringLiteral("甲"));
        document.wait_for_saves();
        const QList<Project> first = document.projects();
        document.add_project(QStringLiteral("乙"));
        document.wait_for_saves();
        QCOMPARE(SyncState(store.data_dir()).base(QStringLiteral("projects.json")).value(), first);
        // The other machine had the first version and renamed its matter: no conflict, nothing lost.
        QList<Project> theirs = first;
        theirs[0].name = QStringLiteral("甲甲");
        put_copy(store.data_dir() + u'/' + copy_name(), projects_to_json(theirs));
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 1, 5000);
        QVERIFY(told.notes.isEmpty());
        const QList<Project> written = saved_projects();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0].id, first_id);
        QCOMPARE(written[0].name, QStringLiteral("甲甲"));
        QCOMPARE(written[1].name, QStringLiteral("乙"));
    }

    void a_damaged_copy_is_set_aside_and_never_merged()
    {
        TempStore store;
        store.write(projects_to_json(base_list()));
        ProjectDocument document;
        MergesTold told(document);
        QStringList notices;
        connect(&document, &ProjectDocument::notice, this, [&notices](const QString &text) { notices.append(text); });
        const QString copy = store.data_dir() + u'/' + copy_name();
        // The copy is cut-off JSON that cannot be read.
        put_copy(copy, QByteArrayLiteral("[{\"id\": "));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QVERIFY2(notices[0].startsWith(QStringLiteral("另一台电脑留下的副本无法读取，未合并，已另存为：")),
                 qPrintable(notices[0]));
        // The copy is moved to its own name with a .damaged- suffix and kept byte for byte, the
        // projects file stays as it was, and no merged signal is sent.
        QVERIFY(!QFile::exists(copy));
        const QStringList aside = QDir(store.data_dir()).entryList({copy_name() + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(read_file(store.data_dir() + u'/' + aside[0]), QByteArrayLiteral("[{\"id\": "));
        QCOMPARE(store.read(), projects_to_json(base_list()));
        QVERIFY(told.texts.isEmpty());
    }

    void a_copy_that_brings_nothing_new_is_put_away_without_a_write()
    {
        TempStore store;
        store.write(projects_to_json(base_list()));
        ProjectDocument document;
        MergesTold told(document);
        // The stamp of the projects file before the copy appears; a write would change it.
        const FileStamp before = current_file_stamp();
        const QString copy = store.data_dir() + u'/' + copy_name();
        put_copy(copy, projects_to_json(base_list()));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(copy), 5000);
        // The copy vanishing only shows it was put away; the pause and the wait for every
        // document's saves give any later write the time to land before the stamps are compared.
        QTest::qWait(400);
        ProjectDocument::wait_for_every_save();
        QCOMPARE(current_file_stamp(), before);
        QVERIFY(told.texts.isEmpty());
    }

    void an_archive_copy_is_merged_like_the_projects_file()
    {
        TempStore store;
        store.write(projects_to_json(base_list()));
        ProjectDocument document;
        MergesTold told(document);
        // Archiving 露营 moves it from projects.json to archive.json before the archive's copy
        // appears.
        document.archive_project(QStringLiteral("b0000001"));
        document.wait_for_saves();
        // The other machine put away a matter of its own.
        const Project old_one = new_matter("e0000001", "旧事");
        // The archive copy holds only the other machine's archived matter.
        put_copy(store.data_dir() + QStringLiteral("/archive.sync-conflict-20261218-093000-ABCDEF1.json"),
                 projects_to_json({old_one}));
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 1, 5000);
        // The archive now holds both matters, the copy's first, and the projects file keeps only
        // 搬家.
        QCOMPARE(read_file(store.data_dir() + QStringLiteral("/archive.json")),
                 projects_to_json({old_one, base_list()[1]}));
        QCOMPARE(store.read(), projects_to_json({base_list()[0]}));
        QCOMPARE(document.archived().size(), 2);
        QVERIFY(QFile::exists(
            store.data_dir() + QStringLiteral("/.tarnwick-merged/archive.sync-conflict-20261218-093000-ABCDEF1.json")));
    }

    // Checks the name test alone: several copy name forms count for projects.json, while the file
    // itself, another file's copy, copies set aside as damaged and a name whose stem only begins
    // with projects do not.
    void conflict_copies_are_found_by_their_names()
    {
        const QString file = QStringLiteral("projects.json");
        for (const char *name : {"projects.sync-conflict-20261218-093000-ABCDEF1.json",
                                 "projects (Laptop's conflicted copy 2026-12-18).json", "projects.conflict.json",
                                 "projects.conflict-2.json"})
            QVERIFY2(is_conflict_copy(QString::fromUtf8(name), file), name);
        for (const char *name : {"projects.json", "archive.sync-conflict-20261218-093000-ABCDEF1.json",
                                 "projects.sync-conflict-20261218-093000-ABCDEF1.json.damaged-20261218-100000",
                                 "projects.json.damaged-20261218-100000", "projectsX.conflict.json"})
            QVERIFY2(!is_conflict_copy(QString::fromUtf8(name), file), name);
        // The same archive copy that does not count for projects.json counts for archive.json, so
        // each data file only sees its own copies.
        QVERIFY(is_conflict_copy(QStringLiteral("archive.sync-conflict-20261218-093000-ABCDEF1.json"),
                                 QStringLiteral("archive.json")));
    }
};

// Runs the tests with a non-GUI application object: the document and the merge need only the event
// loop, not widgets.
QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
