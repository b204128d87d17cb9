// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/codec.h"
#include "store/json_store.h"
#include "store/save_failure_text.h"
#include "test_support.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The records that store_written_form.json holds, built by hand.
QList<Project> written_form_records()
{
    // The name packs quotes, backslashes, a slash, the control characters 0x01, 0x1f and 0x7f, and
    // tab, newline, backspace, form feed and carriage return, so every escape the writer makes
    // must come out byte for byte as the fixture holds it.
    Project full{
        .name = QStringLiteral("测试 \"引号\" \\反斜杠\\ /slash \x01\x1f\x7f\t\n\b\f\r"),
        .id = QStringLiteral("a1b2c3d4"),
        .created_at = QStringLiteral("2026-12-16T09:30:00.123456"),
    };
    // The one record with every task field set; "deadbeef" matches no material in this project,
    // and the byte-exact round trip shows that such an id is written as given rather than dropped.
    full.tasks.append(Task{.name = QStringLiteral("买票"),
                           .deadline = QStringLiteral("2026-12-20"),
                           .id = QStringLiteral("0000000a"),
                           .completed_at = QStringLiteral("2026-12-16T10:00:00"),
                           .completed = true,
                           .personnel_ids = {QStringLiteral("1111aaaa")},
                           .material_ids = {QStringLiteral("2222bbbb"), QStringLiteral("deadbeef")}});
    // Only the name and id are given, so the other fields keep their defaults;
    // written_form_is_byte_exact expects completed_at to load back as std::nullopt, not as an
    // empty string.
    full.tasks.append(Task{.name = QStringLiteral("订酒店"), .id = QStringLiteral("0000000b")});
    full.personnel.append(Personnel{.name = QStringLiteral("张三"), .id = QStringLiteral("1111aaaa")});
    full.materials.append(Material{.name = QStringLiteral("矿泉水"),
                                   .quantity = 3,
                                   .unit = QStringLiteral("箱"),
                                   .id = QStringLiteral("2222bbbb"),
                                   .completed = true});
    // An explicitly empty unit, which must load back as an empty QString rather than as a default
    // unit.
    full.tools.append(Tool{.name = QStringLiteral("帐篷"), .unit = QString(), .id = QStringLiteral("3333cccc")});
    full.others.append(OtherItem{.name = QStringLiteral("护照"), .id = QStringLiteral("4444dddd"), .completed = true});
    // A project with no lists and an empty created_at, so the fixture also covers empty arrays and
    // an empty time.
    Project empty{.name = QStringLiteral("空的"), .id = QStringLiteral("ffff0000"), .created_at = QString()};
    return {full, empty};
}

// Enough matters that their written form is many times the store's read and write pieces.
QList<Project> many_projects(int count)
{
    // Each project has five tasks and one material, and the first task links that material, so the
    // written form holds id lists as well as plain records.
    QList<Project> projects;
    for (int i = 0; i < count; ++i) {
        // The quotes, backslash and emoji in every name make each record's written form longer,
        // which helps push 3000 projects past 4 MiB.
        Project p{.name = QStringLiteral("第%1件事 \"引号\" \\ 😀").arg(i)};
        for (int t = 0; t < 5; ++t)
            p.tasks.append(Task{.name = QStringLiteral("任务%1").arg(t), .deadline = QStringLiteral("2031-07-15")});
        p.materials.append(Material{.name = QStringLiteral("木炭"), .quantity = i, .unit = QStringLiteral("箱")});
        // The link takes whatever id the material holds once it has been appended, because the
        // Material is built without an explicit id.
        p.tasks[0].material_ids.append(p.materials[0].id);
        projects.append(p);
    }
    return projects;
}

QStringList damaged_copies(const TempStore &store)
{
    // Counts the copies that a save sets aside for a file the load could not read; the tests
    // expect zero or exactly one.
    return QDir(store.data_dir()).entryList({QStringLiteral("projects.json.damaged-*")}, QDir::Files);
}

// Every temporary file beside the projects file: the plain name and the names of a save's own.
QStringList temporaries(const TempStore &store)
{
    // The pattern matches both the plain "projects.json.tmp" and suffixed names such as
    // "projects.json.tmp-a1B2c3"; QDir::System also lists FIFOs, sockets and device files, so a
    // temporary left as a special file is still counted.
    return QDir(store.data_dir())
        .entryList({QStringLiteral("projects.json.tmp*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

mode_t mode_of(const QString &path)
{
    struct stat info {};
    // Follows links, and keeps the setuid, setgid and sticky bits (07777); a path that cannot be
    // stat'ed gives 0, so a missing file never matches an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct stat lstat_of(const QString &path)
{
    struct stat info {};
    // lstat does not follow a link, so the caller sees the link itself; on failure st_mode is
    // forced to 0, which makes every S_IS* check false.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// What a symbolic link holds, as written.
QString link_of(const QString &path)
{
    char target[4096];
    // readlink writes no terminating NUL, so only the n bytes it returned are used; an error or a
    // non-link gives an empty string.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(target, n));
}

// NEW_LIST and NEWER_LIST share id 0000abcd for their first project, so NEWER_LIST is a rename
// plus one added project, and comparing a load against either list shows which save landed last.
const QList<Project> NEW_LIST{Project{.name = QStringLiteral("新的"), .id = QStringLiteral("0000abcd")}};
const QList<Project> NEWER_LIST{Project{.name = QStringLiteral("更新的"), .id = QStringLiteral("0000abcd")},
                                Project{.name = QStringLiteral("又一个"), .id = QStringLiteral("0000abce")}};

// Sets the process's umask for the lifetime of the object.
class Umask
{
public:
    // umask returns the mask it replaces, and that mask is kept here for the destructor.
    explicit Umask(mode_t mask)
        : _old(::umask(mask))
    {
    }
    // Restores the old mask on every exit from the scope, including a QVERIFY that returns early,
    // so later tests start with the usual mask.
    ~Umask() { ::umask(_old); }
    // Copying is deleted so that no two objects restore the same saved mask.
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t _old;
};

} // namespace

// save_projects and load_projects take no path: the tests build a TempStore and then check the
// files under store.data_dir(), and between calls they read last_load_problem(), last_file_stamp()
// and current_file_stamp() to see what the previous load or save left behind.
class TestStore : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs slots in declaration order, so this one runs before any other test has touched
    // the store.
    void data_file_lies_beside_the_executable()
    {
        // Before any test points the store elsewhere: fixed from the executable, not the working folder.
        QDir::setCurrent(QDir::tempPath());
        QCOMPARE(DATA_FILE(), QCoreApplication::applicationDirPath() + QStringLiteral("/data/projects.json"));
    }

    void written_form_is_byte_exact()
    {
        TempStore store;
        // The checks that follow rely on the save leaving no ".tmp" behind once it has replaced
        // the file.
        QVERIFY(save_projects(written_form_records()).ok);
        QCOMPARE(store.read(), fixture_bytes(QStringLiteral("store_written_form.json")));
        QVERIFY(!QFile::exists(store.file() + QStringLiteral(".tmp")));

        // Reading it back gives the same records, written again to the same bytes.
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded[0].name, written_form_records()[0].name);
        // The task saved without a completion time must load back as std::nullopt, so that the
        // next save writes null again instead of "".
        QCOMPARE(loaded[0].tasks[1].completed_at, std::nullopt);
        QCOMPARE(loaded[0].tools[0].unit, QString());
        // Writing the loaded records gives the fixture again, so reading and writing undo each
        // other for every field this fixture uses.
        QVERIFY(save_projects(loaded).ok);
        QCOMPARE(store.read(), fixture_bytes(QStringLiteral("store_written_form.json")));
    }

    void first_start_creates_nothing_until_the_first_save()
    {
        TempStore store;
        // A load of a missing file creates nothing, neither the data folder nor the file.
        QVERIFY(load_projects().isEmpty());
        QVERIFY(!QFileInfo::exists(store.data_dir()));
        QVERIFY(save_projects({}).ok);
        // An empty list is written as exactly "[]", with no newline and no indentation.
        QCOMPARE(store.read(), QByteArray("[]"));
    }

    void member_order_defaults_and_unknown_members()
    {
        TempStore store;
        // In the shuffled fixture the members come in a different order, some are missing and some
        // are unknown.
        store.write(fixture_bytes(QStringLiteral("store_shuffled.json")));
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 1);
        const Project &p = loaded[0];
        QCOMPARE(p.id, QStringLiteral("9999eeee"));
        // A missing created_at stays empty instead of being filled with the time of the load.
        QCOMPARE(p.created_at, QString()); // missing: empty, not now
        QCOMPARE(p.tasks[0].deadline, QString());
        QVERIFY(!p.tasks[0].completed_at.has_value());
        // A missing quantity becomes 1 and a missing unit becomes "个"; these defaults then appear
        // in the expected bytes below.
        QCOMPARE(p.materials[0].quantity, 1);
        QCOMPARE(p.materials[0].unit, QStringLiteral("个"));
        QVERIFY(p.others[0].completed);

        QVERIFY(save_projects(loaded).ok);
        // Known members come out in a fixed order for each kind of record (the project puts id
        // first, while tasks and materials put it third or fourth), missing ones are filled with
        // defaults, and unknown members such as "note" and "extra" follow the known ones with two
        // spaces of indent per level and no trailing newline.
        const QByteArray expected = "[\n"
                                    "  {\n"
                                    "    \"id\": \"9999eeee\",\n"
                                    "    \"name\": \"乱序\",\n"
                                    "    \"created_at\": \"\",\n"
                                    "    \"tasks\": [\n"
                                    "      {\n"
                                    "        \"name\": \"无可选\",\n"
                                    "        \"deadline\": \"\",\n"
                                    "        \"id\": \"0000000c\",\n"
                                    "        \"completed_at\": null,\n"
                                    "        \"completed\": false,\n"
                                    "        \"personnel_ids\": [],\n"
                                    "        \"material_ids\": [],\n"
                                    "        \"tool_ids\": [],\n"
                                    "        \"other_ids\": []\n"
                                    "      }\n"
                                    "    ],\n"
                                    "    \"personnel\": [],\n"
                                    "    \"materials\": [\n"
                                    "      {\n"
                                    "        \"name\": \"没有数量\",\n"
                                    "        \"quantity\": 1,\n"
                                    "        \"unit\": \"个\",\n"
                                    "        \"id\": \"2222bbbb\",\n"
                                    "        \"completed\": false\n"
                                    "      }\n"
                                    "    ],\n"
                                    "    \"tools\": [],\n"
                                    "    \"others\": [\n"
                                    "      {\n"
                                    "        \"name\": \"护照\",\n"
                                    "        \"id\": \"4444dddd\",\n"
                                    "        \"completed\": true,\n"
                                    "        \"note\": \"x\"\n"
                                    "      }\n"
                                    "    ],\n"
                                    "    \"extra\": {\n"
                                    "      \"x\": [\n"
                                    "        1,\n"
                                    "        2\n"
                                    "      ]\n"
                                    "    }\n"
                                    "  }\n"
                                    "]";
        QCOMPARE(store.read(), expected);
    }

    void unknown_members_are_kept_in_every_record()
    {
        // Members that the program does not know, in every kind of record and of every JSON shape,
        // come back as they were, after the known members and in their order of appearance.
        TempStore store;
        store.write_fixture(QStringLiteral("store_unknown_members.json"));
        const QByteArray expected = fixture_bytes(QStringLiteral("store_unknown_members_written.json"));
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 1);
        // Each value is held as its written form at level 0, every occurrence of a key on its own.
        const QList<ExtraMember> tool_extra{
            {QStringLiteral("size"),
             "{\n  \"w\": 2,\n  \"h\": 1.50,\n  \"q\\\"k\\\\ey\\t\": {\n    \"x\": []\n  }\n}"}};
        QCOMPARE(loaded[0].tools[0].extra, tool_extra);
        // A key that appears twice is kept twice, in file order, rather than one occurrence
        // replacing the other.
        const QList<ExtraMember> other_extra{{QStringLiteral("note"), "\"first\""},
                                             {QStringLiteral("note"), "\"second\""}};
        QCOMPARE(loaded[0].others[0].extra, other_extra);
        QVERIFY(save_projects(loaded).ok);
        QCOMPARE(store.read(), expected);
        // The written form reads back to the same records and the same bytes.
        QVERIFY(save_projects(load_projects()).ok);
        QCOMPARE(store.read(), expected);
    }

    void unknown_members_outlive_a_change_of_known_fields()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("store_unknown_members.json"));
        QList<Project> projects = load_projects();
        QCOMPARE(projects.size(), 1);
        projects[0].name = QStringLiteral("冬季露营");
        projects[0].tasks[0].completed = false;
        projects[0].materials[0].quantity = 4;
        projects[0].others.append(OtherItem{.name = QStringLiteral("新的"), .id = QStringLiteral("5555eeee")});
        QVERIFY(save_projects(projects).ok);

        // The expected bytes are the unchanged fixture output with only the edited values
        // replaced, so any other difference, such as a lost or moved unknown member, fails the
        // comparison.
        QByteArray expected = fixture_bytes(QStringLiteral("store_unknown_members_written.json"));
        expected.replace("\"name\": \"露营\"", "\"name\": \"冬季露营\"");
        expected.replace("\"completed\": true,\n        \"personnel_ids\"",
                         "\"completed\": false,\n        \"personnel_ids\"");
        expected.replace("\"quantity\": 3", "\"quantity\": 4");
        // The new item goes after the last existing other item: a comma is added after its closing
        // brace, and the new record carries only known members, with completed false.
        expected.replace("        \"note\": \"second\"\n      }\n", "        \"note\": \"second\"\n      },\n"
                                                                    "      {\n"
                                                                    "        \"name\": \"新的\",\n"
                                                                    "        \"id\": \"5555eeee\",\n"
                                                                    "        \"completed\": false\n"
                                                                    "      }\n");
        QCOMPARE(store.read(), expected);
    }

    void a_number_past_a_double_is_carried_through_a_save()
    {
        // Sound JSON that no double holds, in a member that the program does not know: the file loads,
        // and a save writes each number as the file gave it, with nothing set aside.
        TempStore store;
        // A 1 followed by 400 zeros is 10^400, far past the largest double (about 1.8e308), as are
        // 1e400 and -1E+400.
        const QByteArray large = "1" + QByteArray(400, '0');
        store.write("[{\"id\": \"p1\", \"name\": \"露营\", \"range\": [1e400, -1E+400, " + large + "]}]");
        QList<Project> projects = load_projects();
        // A number that overflows a double is still sound JSON, so the load reports no problem and
        // the save below sets no copy aside.
        QCOMPARE(last_load_problem().problem, LoadProblem::none);
        QCOMPARE(projects.size(), 1);
        projects[0].name = QStringLiteral("冬季露营");
        QVERIFY(save_projects(projects).ok);
        QVERIFY(damaged_copies(store).isEmpty());
        const QByteArray written = store.read();
        // The numbers come back in their original spelling (1e400, -1E+400 and the 401-digit
        // integer), which shows the text was kept rather than parsed to a double.
        QVERIFY2(written.contains("\"range\": [\n      1e400,\n      -1E+400,\n      " + large + "\n    ]"),
                 written.constData());
    }

    void large_lists_are_written_and_read_whole()
    {
        // Written and read in pieces: the result must be the same as all at once.
        TempStore store;
        const QList<Project> projects = many_projects(3000);
        const QByteArray written = projects_to_json(projects);
        // This guards the test itself: if the written form were not past 4 MiB, the many-pieces
        // path would go untested.
        QVERIFY(written.size() > 4 * 1024 * 1024);
        QVERIFY(save_projects(projects).ok);
        QFile f(store.file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The saved bytes must equal projects_to_json's output for the whole list, and the load
        // must equal the list that was saved.
        QCOMPARE(f.readAll(), written);
        QCOMPARE(load_projects(), projects);
    }

    void each_load_builds_fresh_records()
    {
        TempStore store;
        store.write(fixture_bytes(QStringLiteral("store_written_form.json")));
        QList<Project> first = load_projects();
        // The first result is changed, and a second load must still show the fixture's two tasks,
        // so loads share no list.
        first[0].tasks.clear();
        QCOMPARE(load_projects()[0].tasks.size(), 2);
    }

    void damaged_files_give_an_empty_list_and_are_kept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray ok_task = "{\"id\":\"t1\",\"name\":\"任务\"}";
        auto project_with = [](const QByteArray &members) {
            // No comma is added when members is empty; for example project_with("\"tools\":{}")
            // gives [{"id":"p1","name":"项目","tools":{}}], so only the member under test makes the
            // file unsound.
            return QByteArray("[{\"id\":\"p1\",\"name\":\"项目\"") + (members.isEmpty() ? "" : ",") + members + "}]";
        };
        QTest::newRow("syntax error") << QByteArray("[{\"id\":\"p1\",\"name\":\"x\"}");
        QTest::newRow("empty file") << QByteArray();
        // A file that begins with a UTF-8 byte-order mark counts as damaged; the mark is not
        // skipped.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
        QTest::newRow("project without id") << QByteArray("[{\"name\":\"x\"}]");
        QTest::newRow("project without name") << QByteArray("[{\"id\":\"p1\"}]");
        // The first task is sound, so the failure comes from the second one, which has an id but
        // no name.
        QTest::newRow("task without name") << project_with("\"tasks\":[" + ok_task + ",{\"id\":\"t2\"}]");
        QTest::newRow("personnel without id") << project_with("\"personnel\":[{\"name\":\"人\"}]");
        QTest::newRow("material without name") << project_with("\"materials\":[{\"id\":\"m\"}]");
        QTest::newRow("tool without id") << project_with("\"tools\":[{\"name\":\"t\"}]");
        QTest::newRow("other without name") << project_with("\"others\":[{\"id\":\"o\"}]");
        QTest::newRow("top-level object") << QByteArray("{\"id\":\"p1\",\"name\":\"x\"}");
        QTest::newRow("element not an object") << QByteArray("[1]");
        QTest::newRow("list is null") << project_with("\"tasks\":null");
        QTest::newRow("list is an object") << project_with("\"tools\":{}");
        QTest::newRow("id is a number") << QByteArray("[{\"id\":7,\"name\":\"x\"}]");
        QTest::newRow("completed is text")
            << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"completed\":\"yes\"}]");
        QTest::newRow("quantity is fractional")
            << project_with("\"tools\":[{\"id\":\"t\",\"name\":\"n\",\"quantity\":1.5}]");
        // Each row changes one value of an otherwise sound record, so the load rejects the file
        // only for a bad type or range.
        QTest::newRow("quantity too large")
            << project_with("\"tools\":[{\"id\":\"t\",\"name\":\"n\",\"quantity\":99999999999}]");
        QTest::newRow("id list holds a number")
            << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"tool_ids\":[1]}]");
        QTest::newRow("completed_at is a number")
            << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"completed_at\":1}]");
        QTest::newRow("invalid UTF-8") << QByteArray("[{\"id\":\"p1\",\"name\":\"\xC3\x28\"}]");
        // The explicit size of 3 keeps the NUL; without it the constructor would stop at the NUL
        // and the row would be a plain "[]".
        QTest::newRow("NUL inside") << QByteArray("[]\0", 3);
    }

    void damaged_files_give_an_empty_list_and_are_kept()
    {
        QFETCH(QByteArray, bytes);
        TempStore store;
        store.write(bytes);
        QVERIFY(load_projects().isEmpty());
        // The load only reports the damage: the file and the folder stay as they were until a
        // save.
        QCOMPARE(store.read(), bytes); // the load leaves the file alone
        QVERIFY(damaged_copies(store).isEmpty());
        QCOMPARE(last_load_problem().problem, LoadProblem::damaged);
        QCOMPARE(last_load_problem().path, store.file());

        QList<Project> projects{Project{.name = QStringLiteral("新的")}};
        // The first save after a damaged load copies the old bytes aside before replacing the
        // file, and it reports the copy's path.
        const SaveResult first = save_projects(projects);
        QVERIFY(first.ok);
        const QStringList copies = damaged_copies(store);
        QCOMPARE(copies.size(), 1);
        // kept_damaged is the full path of the one copy found in the data folder.
        QCOMPARE(first.kept_damaged, store.data_dir() + QLatin1Char('/') + copies[0]);
        QFile kept(first.kept_damaged);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        // After the save, the file is sound and a new load reports no problem.
        QCOMPARE(load_projects().size(), 1);
        QCOMPARE(last_load_problem().problem, LoadProblem::none);

        // Told once: the next save neither copies again nor reports again.
        const SaveResult second = save_projects(projects);
        QVERIFY(second.ok);
        QVERIFY(second.kept_damaged.isEmpty());
        QCOMPARE(damaged_copies(store).size(), 1);
    }

    void sound_or_missing_files_are_not_kept()
    {
        TempStore store;
        QVERIFY(load_projects().isEmpty()); // missing
        QCOMPARE(last_load_problem().problem, LoadProblem::none);
        // A missing file gives no copy: kept_damaged stays empty whenever the preceding load found
        // nothing wrong.
        QVERIFY(save_projects({Project{.name = QStringLiteral("a")}}).kept_damaged.isEmpty());
        QCOMPARE(load_projects().size(), 1); // sound
        QVERIFY(save_projects({}).kept_damaged.isEmpty());
        QVERIFY(damaged_copies(store).isEmpty());
    }

    void leftover_temporary_file_is_ignored_and_replaced()
    {
        TempStore store;
        store.write("[]");
        QFile tmp(store.file() + QStringLiteral(".tmp"));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        // A truncated record at the plain temporary name, as a save stopped partway would leave
        // it.
        tmp.write("[{\"id\":\"zzzz\",\"name\":\"半截");
        tmp.close();
        // What a save killed while it wrote under a name of its own leaves.
        QVERIFY(QFile::copy(tmp.fileName(), tmp.fileName() + QStringLiteral("-a1B2c3")));
        // The load reads only projects.json, which holds "[]", and it neither reads the leftovers
        // nor counts them as damage.
        QVERIFY(load_projects().isEmpty());
        QVERIFY(damaged_copies(store).isEmpty());
        QVERIFY(save_projects({Project{.name = QStringLiteral("完整"), .id = QStringLiteral("00000001")}}).ok);
        // After a successful save, both the plain leftover and the suffixed one are gone.
        QCOMPARE(temporaries(store), QStringList());
        QCOMPARE(load_projects()[0].id, QStringLiteral("00000001"));
    }

    void failed_saves_keep_the_old_file_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("file named data in the way") << QStringLiteral("data-is-file");
        QTest::newRow("temporary file is a folder") << QStringLiteral("tmp-is-folder");
        QTest::newRow("projects file is a folder") << QStringLiteral("projects-is-folder");
        QTest::newRow("read-only data folder") << QStringLiteral("read-only");
        // The text goes out in pieces: the write may fail at the last one or at an earlier one.
        QTest::newRow("disk full, small list") << QStringLiteral("full-small");
        QTest::newRow("disk full, list of many pieces") << QStringLiteral("full-large");
    }

    // watched is the file whose bytes must survive the failed save; it stays empty only when no
    // file stands at the projects name.
    void failed_saves_keep_the_old_file()
    {
        QFETCH(QString, fault);
        TempStore store;
        const QByteArray old = fixture_bytes(QStringLiteral("store_written_form.json"));
        QString watched = store.file();
        if (fault == u"data-is-file") {
            // A file sits where the data folder should be, so the save cannot create that folder,
            // and it is this file that must keep its bytes.
            QFile in_the_way(store.data_dir());
            QVERIFY(in_the_way.open(QIODevice::WriteOnly));
            in_the_way.write(old);
            watched = store.data_dir();
        } else {
            store.write(old);
        }
        if (fault == u"tmp-is-folder")
            QVERIFY(QDir().mkpath(store.file() + QStringLiteral(".tmp/inner")));
        if (fault == u"projects-is-folder") {
            // With a folder at the projects name there is no old file to compare, so the test
            // instead checks further down that the folder is still there.
            QFile::remove(store.file());
            QVERIFY(QDir().mkpath(store.file() + QStringLiteral("/inner")));
            watched.clear();
        }
        // Root writes through permission bits, so the save runs under AsUnprivileged to make the
        // read-only folder count.
        if (fault == u"read-only")
            QVERIFY(QFile::setPermissions(store.data_dir(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                                | QFile::ExeOther | QFile::ReadGroup
                                                                | QFile::ExeGroup));

        // With the 1 MiB limit below, the list of 3000 projects (over 4 MiB written) fails at a
        // later piece, while the single small project hits the 10-byte limit at once.
        const QList<Project> saved = fault == u"full-large"
                                         ? many_projects(3000)
                                         : QList<Project>{Project{.name = QStringLiteral("不会写入")}};

        SaveResult result;
        {
            // The disk fills up at the first piece of the text, or at a later one.
            std::optional<FileSizeLimit> full;
            if (fault.startsWith(u"full-"))
                full.emplace(fault == u"full-large" ? 1024 * 1024 : 10);
            std::optional<AsUnprivileged> guard;
            if (fault == u"read-only")
                guard.emplace(store.base());
            load_projects();
            result = save_projects(saved);
        }
        // Write permission comes back before the checks so that the folder can be read and removed
        // afterwards.
        QFile::setPermissions(store.data_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!result.ok);
        QVERIFY2(result.failure.code != FileError::none, "a failed save says what failed");
        if (fault.startsWith(u"full-")) {
            // The temporary file is what grows, so a size limit shows up as cannot_write_temporary
            // with EFBIG.
            QCOMPARE(result.failure.code, FileError::cannot_write_temporary);
            QCOMPARE(result.failure.error_number, EFBIG);
        }
        // A failed save takes its temporary file away again: a full disk gets no fuller.
        if (fault != u"data-is-file")
            QCOMPARE(temporaries(store), fault == u"tmp-is-folder" ? QStringList{"projects.json.tmp"} : QStringList());
        // data-is-file watches the file that stands in the folder's place; projects-is-folder has
        // no file to watch, so only the folder's survival is checked.
        if (!watched.isEmpty()) {
            QFile f(watched);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
        } else {
            QVERIFY(QFileInfo(store.file()).isDir());
        }
    }

    // What failed, and what the window tells the user about it, byte for byte: "<base>" stands for
    // the store's folder. Every row leaves the projects file as it was (failed_saves_keep_the_old_file).
    void failed_saves_tell_what_failed_and_where_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<FileError>("code");
        QTest::addColumn<QString>("told");
        QTest::newRow("file named data in the way")
            << QStringLiteral("data-is-file") << FileError::cannot_create_folder
            << QStringLiteral("保存失败：无法创建数据文件夹 <base>/data（路径中有一项不是文件夹）");
        QTest::newRow("link into a missing folder")
            << QStringLiteral("link-nowhere") << FileError::cannot_locate_file
            << QStringLiteral("保存失败：无法确定数据文件的实际位置 <base>/data/projects.json（文件或文件夹不存在）");
        QTest::newRow("FIFO at the file's place")
            << QStringLiteral("fifo") << FileError::not_regular_file
            << QStringLiteral("保存失败：数据文件 <base>/data/projects.json 不是普通文件，不会写入");
        QTest::newRow("changed by another program")
            << QStringLiteral("changed") << FileError::changed_outside
            << QStringLiteral("保存失败：数据文件 <base>/data/projects.json 已被其他程序修改");
        QTest::newRow("temporary name is a folder")
            << QStringLiteral("tmp-is-folder") << FileError::cannot_write_temporary
            << QStringLiteral("保存失败：无法写入临时文件 <base>/data/projects.json.tmp（这是一个文件夹）");
        QTest::newRow("disk full") << QStringLiteral("full") << FileError::cannot_write_temporary
                                   << QStringLiteral(
                                          "保存失败：无法写入临时文件 <base>/data/projects.json.tmp（文件太大）");
        QTest::newRow("damaged file that cannot be kept")
            << QStringLiteral("damaged-unreadable") << FileError::cannot_keep_damaged
            << QStringLiteral("保存失败：无法保留无法读取的数据文件 <base>/data/projects.json（没有权限）");
        QTest::newRow("another's file in a sticky folder")
            << QStringLiteral("sticky") << FileError::cannot_replace_file
            << QStringLiteral("保存失败：无法替换数据文件 <base>/data/projects.json（不允许此操作）");
    }

    void failed_saves_tell_what_failed_and_where()
    {
        QFETCH(QString, fault);
        QFETCH(FileError, code);
        QFETCH(QString, told);
        // These two rows need a file owned by root and a save made by another user.
        const bool as_another_user = fault == u"damaged-unreadable" || fault == u"sticky";
        if (as_another_user && ::geteuid() != 0)
            QSKIP("needs root to make another user's file");
        // Without protected hard links the save could keep a damaged file it cannot read by
        // linking it, and cannot_keep_damaged would not arise.
        if (fault == u"damaged-unreadable"
            && read_file(QStringLiteral("/proc/sys/fs/protected_hardlinks")).trimmed() != "1")
            QSKIP("needs protected hard links, so that the damaged file cannot be linked");
        TempStore store;
        const QByteArray data = QFile::encodeName(store.data_dir());
        const QByteArray file = QFile::encodeName(store.file());
        if (fault == u"data-is-file") {
            write_file(store.data_dir(), "[]");
        } else if (fault == u"link-nowhere") {
            QVERIFY(QDir().mkpath(store.data_dir()));
            // The link points into a folder that does not exist, so the file's real place cannot
            // be found.
            QVERIFY(QFile::link(store.base() + QStringLiteral("/unmounted/tarnwick.json"), store.file()));
        } else if (fault == u"fifo") {
            QVERIFY(QDir().mkpath(store.data_dir()));
            QVERIFY(::mkfifo(file.constData(), 0600) == 0);
        } else if (fault == u"tmp-is-folder") {
            store.write("[]");
            QVERIFY(QDir().mkpath(store.file() + QStringLiteral(".tmp/inner")));
        } else if (fault == u"damaged-unreadable") {
            // "[{" is damaged; the file is root's with mode 0600 while the folder is 0777, so the
            // unprivileged save may write in the folder but cannot read the file it has to keep.
            store.write("[{");
            QVERIFY(::chmod(file.constData(), 0600) == 0 && ::chmod(data.constData(), 0777) == 0);
        } else if (fault == u"sticky") {
            store.write("[]");
            // In a sticky folder a user may not rename over another user's file, so replacing
            // root's projects.json fails with "Operation not permitted".
            QVERIFY(::chmod(data.constData(), 01777) == 0);
        } else {
            store.write("[]");
        }

        SaveResult result;
        {
            std::optional<FileSizeLimit> full;
            if (fault == u"full")
                full.emplace(10);
            std::optional<AsUnprivileged> guard;
            if (as_another_user)
                guard.emplace(store.base());
            load_projects();
            // An empty FileStamp tells the save to expect no file; one exists, so the save is
            // refused as changed_outside.
            result = fault == u"changed" ? save_projects_if_unchanged(NEW_LIST, FileStamp{}) : save_projects(NEW_LIST);
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.failure.code, code);
        // QString::replace changes told in place and returns it, so the expected text holds the
        // real base path.
        QCOMPARE(save_failure_text(result.failure), told.replace(QStringLiteral("<base>"), store.base()));
    }

    void a_failure_without_a_fault_to_show_it_is_worded_too()
    {
        // No fault reaches it once the links are resolved. The path goes in whole, "%2" and all.
        const FileFailure failure{FileError::cannot_examine_file, QStringLiteral("/x/%2/projects.json"), EACCES};
        QCOMPARE(save_failure_text(failure),
                 QStringLiteral("保存失败：无法读取数据文件 /x/%2/projects.json（没有权限）"));
    }

    void a_fifo_is_refused_at_once()
    {
        TempStore store;
        QVERIFY(QDir().mkpath(store.data_dir()));
        const QByteArray fifo = QFile::encodeName(store.file());
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);

        // On a thread of its own, so that a load waiting for a writer that never comes can be freed.
        std::atomic<bool> done = false;
        // The list starts with one element, so an empty list afterwards shows the load returned
        // and what it returned.
        QList<Project> loaded{Project{}};
        std::thread reader([&] {
            loaded = load_projects();
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!done && clock.elapsed() < 1000)
            QThread::msleep(5);
        // in_time is taken before any writer is opened, so a load that only ends because of the
        // loop below still fails the check.
        const bool in_time = done;
        while (!done) { // a writer that comes and goes at once ends the wait
            // With O_NONBLOCK, opening the write end fails while no reader is waiting and succeeds
            // once one is; closing it then gives a waiting reader end of file, so the thread can
            // always be joined.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            QThread::msleep(5);
        }
        reader.join();
        QVERIFY2(in_time, "the load waited on the FIFO");
        QVERIFY(loaded.isEmpty());
        QCOMPARE(last_load_problem().problem, LoadProblem::not_regular);
        QCOMPARE(last_load_problem().path, store.file());

        // Nor does a save put a file in its place.
        const SaveResult result = save_projects(NEW_LIST);
        QVERIFY(!result.ok);
        QCOMPARE(result.failure.code, FileError::not_regular_file);
        // The FIFO is still at the projects name: the save failed before making a temporary file
        // or a damaged copy.
        QVERIFY(S_ISFIFO(lstat_of(store.file()).st_mode));
        QCOMPARE(temporaries(store), QStringList());
        QVERIFY(damaged_copies(store).isEmpty());
    }

    void a_device_behind_a_link_is_neither_read_nor_replaced()
    {
        TempStore store;
        QVERIFY(QDir().mkpath(store.data_dir()));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), store.file()));
        QVERIFY(load_projects().isEmpty());
        QCOMPARE(last_load_problem().problem, LoadProblem::not_regular);
        // The problem is reported at the link's target, /dev/null, not at the link.
        QCOMPARE(last_load_problem().path, QStringLiteral("/dev/null"));
        const SaveResult result = save_projects(NEW_LIST);
        QVERIFY(!result.ok);
        // The error number is 0 because the refusal comes from the file-type check, not from a
        // failing system call.
        QCOMPARE(result.failure, (FileFailure{FileError::not_regular_file, QStringLiteral("/dev/null"), 0}));
        QCOMPARE(link_of(store.file()), QStringLiteral("/dev/null"));
        QCOMPARE(temporaries(store), QStringList());
    }

    void a_link_at_the_temporary_name_is_not_followed_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }

    void a_link_at_the_temporary_name_is_not_followed()
    {
        QFETCH(bool, dangling);
        TempStore store;
        store.write("[]");
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        if (!dangling)
            write_file(victim, "someone else's");
        // A link at the plain temporary name, pointing at a file elsewhere or at a name where
        // nothing exists.
        QVERIFY(QFile::link(victim, store.file() + QStringLiteral(".tmp")));

        QVERIFY(save_projects(NEW_LIST).ok);
        // The save succeeds, and projects.json is a regular file with the new bytes, not a link to
        // the victim.
        QCOMPARE(store.read(), projects_to_json(NEW_LIST));
        QVERIFY(S_ISREG(lstat_of(store.file()).st_mode));
        // Neither case writes through the link: a dangling target is not created, and an existing
        // one keeps its bytes.
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(read_file(victim), QByteArray("someone else's"));
        // The link at ".tmp" is gone afterwards, so nothing is left at any temporary name.
        QCOMPARE(temporaries(store), QStringList());
    }

    void a_linked_projects_file_stays_a_link_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("relative link") << QStringLiteral("relative");
        QTest::newRow("absolute link") << QStringLiteral("absolute");
        QTest::newRow("link to a link") << QStringLiteral("chain");
        QTest::newRow("link to a file not yet made") << QStringLiteral("dangling");
    }

    void a_linked_projects_file_stays_a_link()
    {
        QFETCH(QString, how);
        TempStore store;
        QVERIFY(QDir().mkpath(store.data_dir()));
        const QString synced = store.base() + QStringLiteral("/synced");
        QVERIFY(QDir().mkpath(synced));
        const QString real = synced + QStringLiteral("/tarnwick.json");
        if (how != u"dangling")
            write_file(real, projects_to_json({Project{.name = QStringLiteral("旧的")}}));
        // A relative target is resolved from the data folder, so "../synced/tarnwick.json" reaches
        // the same file as the absolute path.
        QString link_target = how == u"relative" ? QStringLiteral("../synced/tarnwick.json") : real;
        if (how == u"chain") {
            // A two-step chain: projects.json points to via.json, which points to tarnwick.json
            // within the synced folder.
            QVERIFY(QFile::link(QStringLiteral("tarnwick.json"), synced + QStringLiteral("/via.json")));
            link_target = QStringLiteral("../synced/via.json");
        }
        // The link holds exactly link_target's text, which link_of compares after the save.
        QVERIFY(::symlink(QFile::encodeName(link_target).constData(), QFile::encodeName(store.file()).constData())
                == 0);

        // A link to a file not yet made loads like a missing file: an empty list and no problem.
        QCOMPARE(load_projects().size(), how == u"dangling" ? 0 : 1);
        QCOMPARE(last_load_problem().problem, LoadProblem::none);
        QVERIFY(save_projects(NEW_LIST).ok);

        // The save writes through to the target, so the link and its text stay as they were.
        QCOMPARE(link_of(store.file()), link_target);
        if (how == u"chain")
            QCOMPARE(link_of(synced + QStringLiteral("/via.json")), QStringLiteral("tarnwick.json"));
        // The target, whether it existed or not, ends up as a regular file holding the new list.
        QVERIFY(S_ISREG(lstat_of(real).st_mode));
        QCOMPARE(read_file(real), projects_to_json(NEW_LIST));
        QCOMPARE(load_projects(), NEW_LIST);
        QCOMPARE(temporaries(store), QStringList());
        // No temporary file is left beside the target either.
        QCOMPARE(QDir(synced).entryList({QStringLiteral("*.tmp*")}, QDir::AllEntries | QDir::System), QStringList());
    }

    void a_link_into_a_missing_folder_creates_nothing()
    {
        TempStore store;
        QVERIFY(QDir().mkpath(store.data_dir()));
        const QString nowhere = store.base() + QStringLiteral("/unmounted/tarnwick.json");
        QVERIFY(QFile::link(nowhere, store.file()));
        QVERIFY(load_projects().isEmpty());
        const SaveResult result = save_projects(NEW_LIST);
        QVERIFY(!result.ok);
        // The failure names the link itself with ENOENT, because the real place could not be
        // found.
        QCOMPARE(result.failure, (FileFailure{FileError::cannot_locate_file, store.file(), ENOENT}));
        // The save creates no folder along the link's target path.
        QVERIFY(!QFileInfo::exists(store.base() + QStringLiteral("/unmounted")));
        QCOMPARE(link_of(store.file()), nowhere);
    }

    void a_damaged_file_behind_a_link_is_kept_beside_it()
    {
        TempStore store;
        QVERIFY(QDir().mkpath(store.data_dir()));
        const QString real = store.base() + QStringLiteral("/synced.json");
        write_file(real, "[{\"id\":");
        QVERIFY(QFile::link(real, store.file()));
        QVERIFY(load_projects().isEmpty());
        QCOMPARE(last_load_problem().problem, LoadProblem::damaged);
        QCOMPARE(last_load_problem().path, real);

        const SaveResult result = save_projects(NEW_LIST);
        QVERIFY(result.ok);
        // The damaged copy is named after the target and placed beside it, not beside the link.
        QVERIFY2(result.kept_damaged.startsWith(real + QStringLiteral(".damaged-")), qPrintable(result.kept_damaged));
        QCOMPARE(read_file(result.kept_damaged), QByteArray("[{\"id\":"));
        QCOMPARE(link_of(store.file()), real);
        // The link stays, and the target now holds the new list.
        QCOMPARE(read_file(real), projects_to_json(NEW_LIST));
    }

    void permission_bits_and_owner_are_kept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreign_owner");
        QTest::addColumn<int>("mask");
        QTest::newRow("0600") << 0600 << false << 022;
        QTest::newRow("0640") << 0640 << false << 022;
        // The old bits are taken over whatever the umask.
        QTest::newRow("0664, another owner and group, umask 077") << 0664 << true << 077;
    }

    void permission_bits_and_owner_are_kept()
    {
        QFETCH(int, mode);
        QFETCH(bool, foreign_owner);
        QFETCH(int, mask);
        if (foreign_owner && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        TempStore store;
        store.write("[]");
        const QByteArray file = QFile::encodeName(store.file());
        QVERIFY(::chmod(file.constData(), mode_t(mode)) == 0);
        // chown to another user needs root, hence the skip above for this row.
        if (foreign_owner)
            QVERIFY(::chown(file.constData(), 65534, 65534) == 0);
        const struct stat before = lstat_of(store.file());

        // The mask is set before the save, so any bits taken from it would show in the new file's
        // mode.
        const Umask with_mask{mode_t(mask)};
        QVERIFY(save_projects(NEW_LIST).ok);
        const struct stat after = lstat_of(store.file());
        // A new inode means the file was replaced rather than rewritten in place, yet its mode,
        // owner and group carry over.
        QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten in place
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    void a_new_file_is_private()
    {
        for (const mode_t mask : {mode_t(022), mode_t(0277)}) {
            TempStore store;
            const Umask with_mask{mask};
            QVERIFY(save_projects(NEW_LIST).ok);
            // A new file gets 0600 less the umask: with 022 that is 0600, and with 0277 it is 0600
            // & 07500, which is 0400.
            QCOMPARE(mode_of(store.file()), mode_t(0600 & ~mask));
        }
    }

    void a_foreign_temporary_file_does_not_block_saves()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make another user's file");
        // A shared, sticky folder: nobody saves there, and a temporary file of root's stands in the way.
        TempStore store;
        store.write("[]");
        const QByteArray data = QFile::encodeName(store.data_dir());
        const QByteArray file = QFile::encodeName(store.file());
        // The folder is sticky and open to all, and projects.json belongs to nobody, while root's
        // ".tmp" stands at the plain temporary name.
        QVERIFY(::chmod(data.constData(), 01777) == 0);
        QVERIFY(::chown(file.constData(), 65534, 65534) == 0);
        const QString foreign = store.file() + QStringLiteral(".tmp");
        write_file(foreign, "root's");

        SaveResult first, second;
        {
            AsUnprivileged guard(store.base());
            load_projects();
            // Both saves must succeed, so a blocked plain name does not stop the first save or any
            // later one.
            first = save_projects(NEW_LIST);
            second = save_projects(NEWER_LIST);
        }
        QVERIFY2(first.ok, qPrintable(save_failure_text(first.failure)));
        QVERIFY2(second.ok, qPrintable(save_failure_text(second.failure)));
        QCOMPARE(load_projects(), NEWER_LIST);
        // The replaced file is owned by the user who saved it.
        QCOMPARE(lstat_of(store.file()).st_uid, uid_t(65534));
        // The foreign temporary file keeps its bytes and stays, as the only temporary name left
        // over.
        QCOMPARE(read_file(foreign), QByteArray("root's")); // not ours to remove
        QCOMPARE(temporaries(store), QStringList{"projects.json.tmp"});
    }

    void saves_take_turns_under_the_folder_lock()
    {
        TempStore store;
        store.write("[]");
        // Another process's save in progress, as far as this one can tell.
        const int other = ::open(QFile::encodeName(store.data_dir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(other >= 0);
        QVERIFY(::flock(other, LOCK_EX) == 0);
        std::atomic<bool> done = false;
        SaveResult result;
        std::thread saver([&] {
            result = save_projects(NEW_LIST);
            done = true;
        });
        // 300 ms is long enough for an unblocked save to finish, so a save still running then is
        // taken as waiting.
        QThread::msleep(300);
        const bool waited = !done;
        const QByteArray meanwhile = store.read();
        const QStringList temporaries_meanwhile = temporaries(store);
        ::close(other);
        saver.join();
        QVERIFY2(waited, "the save did not wait for the lock");
        // While the lock is held the file is unchanged and no temporary exists, so the save takes
        // the lock before it makes its temporary file.
        QCOMPARE(meanwhile, QByteArray("[]"));
        QCOMPARE(temporaries_meanwhile, QStringList());
        QVERIFY(result.ok);
        QCOMPARE(store.read(), projects_to_json(NEW_LIST));
    }

    void a_folder_that_cannot_be_locked_still_gets_whole_files()
    {
        // A folder that cannot be opened for reading cannot be locked, as on a file system without
        // locks: the save goes on under a name of its own and removes nothing that may be another's.
        TempStore store;
        store.write("[]");
        const QString leftover = store.file() + QStringLiteral(".tmp");
        // A plain ".tmp" that may belong to another save must survive this one.
        write_file(leftover, "another save's, perhaps");
        const QByteArray data = QFile::encodeName(store.data_dir());
        // As root the folder and file are handed to nobody, so the unprivileged save owns them and
        // is refused only by the read bit.
        if (::geteuid() == 0)
            QVERIFY(::chown(data.constData(), 65534, 65534) == 0
                    && ::chown(QFile::encodeName(store.file()), 65534, 65534) == 0);
        // 0300 grants the owner write and search but not read, so the folder cannot be opened for
        // reading to be locked.
        QVERIFY(::chmod(data.constData(), 0300) == 0);
        SaveResult result;
        {
            AsUnprivileged guard(store.base());
            result = save_projects(NEW_LIST);
        }
        QVERIFY(::chmod(data.constData(), 0755) == 0);
        QVERIFY2(result.ok, qPrintable(save_failure_text(result.failure)));
        QCOMPARE(store.read(), projects_to_json(NEW_LIST));
        QCOMPARE(read_file(leftover), QByteArray("another save's, perhaps"));
        // The save used a name of its own and removed only that, so the leftover ".tmp" is the
        // only temporary.
        QCOMPARE(temporaries(store), QStringList{"projects.json.tmp"});
    }

    void file_stamps_tell_an_outside_change()
    {
        TempStore store;
        QVERIFY(load_projects().isEmpty());
        // Before any file exists, both stamps equal the default FileStamp, which then stands for
        // "no file".
        QCOMPARE(last_file_stamp(), FileStamp{});
        QCOMPARE(current_file_stamp(), FileStamp{});

        // The file as this process wrote it, and as it read it.
        QVERIFY(save_projects_if_unchanged(NEW_LIST, FileStamp{}).ok);
        const FileStamp written = last_file_stamp();
        QVERIFY(written.exists);
        // The stamp records that the file exists and has the written size, and it matches a fresh
        // reading of the file.
        QCOMPARE(written.size, projects_to_json(NEW_LIST).size());
        QCOMPARE(current_file_stamp(), written);
        QCOMPARE(load_projects(), NEW_LIST);
        // A load of the same file keeps the stamp that the save left.
        QCOMPARE(last_file_stamp(), written);

        // Another program rewrites it in place: same file, new bytes.
        QTest::qSleep(5);
        const QByteArray outside = projects_to_json({Project{.name = QStringLiteral("别处写的")}});
        write_file(store.file(), outside);
        QVERIFY(current_file_stamp() != written);
        // The stamp from this process's own save no longer matches, so the save is refused and the
        // outside bytes, the stamp and the folder stay as they were.
        const SaveResult refused = save_projects_if_unchanged(NEWER_LIST, written);
        QVERIFY(!refused.ok);
        QVERIFY(refused.changed_outside);
        QCOMPARE(refused.failure.code, FileError::changed_outside);
        QCOMPARE(store.read(), outside);
        QCOMPARE(temporaries(store), QStringList());
        QCOMPARE(last_file_stamp(), written);

        // Seen again, it may be replaced.
        QVERIFY(save_projects_if_unchanged(NEWER_LIST, current_file_stamp()).ok);
        QCOMPARE(load_projects(), NEWER_LIST);
        // The empty stamp expects no file while one exists, so the save is refused.
        QVERIFY(!save_projects_if_unchanged(NEW_LIST, FileStamp{}).ok); // expected none, found one
        QVERIFY(QFile::remove(store.file()));
        // Once the file is removed, the empty stamp matches again.
        QVERIFY(save_projects_if_unchanged(NEW_LIST, FileStamp{}).ok);
        QVERIFY(save_projects(NEW_LIST).ok); // the plain save asks nothing
    }
};

// A QCoreApplication without a GUI is enough here; data_file_lies_beside_the_executable needs it
// for applicationDirPath.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
