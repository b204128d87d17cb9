#include "store/json_store.h"
#include "test_support.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(TARNWICK_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The records that store_written_form.json holds, built by hand.
QList<Project> written_form_records()
{
    Project full{
        .name = QStringLiteral("测试 \"引号\" \\反斜杠\\ /slash \x01\x1f\x7f\t\n\b\f\r"),
        .id = QStringLiteral("a1b2c3d4"),
        .created_at = QStringLiteral("2026-12-16T09:30:00.123456"),
    };
    full.tasks.append(Task{.name = QStringLiteral("买票"),
                           .deadline = QStringLiteral("2026-12-20"),
                           .id = QStringLiteral("0000000a"),
                           .completed_at = QStringLiteral("2026-12-16T10:00:00"),
                           .completed = true,
                           .personnel_ids = {QStringLiteral("1111aaaa")},
                           .material_ids = {QStringLiteral("2222bbbb"), QStringLiteral("deadbeef")}});
    full.tasks.append(Task{.name = QStringLiteral("订酒店"), .id = QStringLiteral("0000000b")});
    full.personnel.append(Personnel{.name = QStringLiteral("张三"), .id = QStringLiteral("1111aaaa")});
    full.materials.append(Material{.name = QStringLiteral("矿泉水"),
                                   .quantity = 3,
                                   .unit = QStringLiteral("箱"),
                                   .id = QStringLiteral("2222bbbb"),
                                   .completed = true});
    full.tools.append(Tool{.name = QStringLiteral("帐篷"), .unit = QString(), .id = QStringLiteral("3333cccc")});
    full.others.append(OtherItem{.name = QStringLiteral("护照"), .id = QStringLiteral("4444dddd"), .completed = true});
    Project empty{.name = QStringLiteral("空的"), .id = QStringLiteral("ffff0000"), .created_at = QString()};
    return {full, empty};
}

// Enough matters that their written form is many times the store's read and write pieces.
QList<Project> many_projects(int count)
{
    QList<Project> projects;
    for (int i = 0; i < count; ++i) {
        Project p{.name = QStringLiteral("第%1件事 \"引号\" \\ 😀").arg(i)};
        for (int t = 0; t < 5; ++t)
            p.tasks.append(Task{.name = QStringLiteral("任务%1").arg(t), .deadline = QStringLiteral("2031-07-15")});
        p.materials.append(Material{.name = QStringLiteral("木炭"), .quantity = i, .unit = QStringLiteral("箱")});
        p.tasks[0].material_ids.append(p.materials[0].id);
        projects.append(p);
    }
    return projects;
}

QStringList damaged_copies(const TempStore &store)
{
    return QDir(store.data_dir()).entryList({QStringLiteral("projects.json.damaged-*")}, QDir::Files);
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void data_file_lies_beside_the_executable()
    {
        // Before any test points the store elsewhere: fixed from the executable, not the working folder.
        QDir::setCurrent(QDir::tempPath());
        QCOMPARE(DATA_FILE(), QCoreApplication::applicationDirPath() + QStringLiteral("/data/projects.json"));
    }

    void written_form_is_byte_exact()
    {
        TempStore store;
        QVERIFY(save_projects(written_form_records()).ok);
        QCOMPARE(store.read(), fixture(QStringLiteral("store_written_form.json")));
        QVERIFY(!QFile::exists(store.file() + QStringLiteral(".tmp")));

        // Reading it back gives the same records, written again to the same bytes.
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded[0].name, written_form_records()[0].name);
        QCOMPARE(loaded[0].tasks[1].completed_at, std::nullopt);
        QCOMPARE(loaded[0].tools[0].unit, QString());
        QVERIFY(save_projects(loaded).ok);
        QCOMPARE(store.read(), fixture(QStringLiteral("store_written_form.json")));
    }

    void first_start_creates_nothing_until_the_first_save()
    {
        TempStore store;
        QVERIFY(load_projects().isEmpty());
        QVERIFY(!QFileInfo::exists(store.data_dir()));
        QVERIFY(save_projects({}).ok);
        QCOMPARE(store.read(), QByteArray("[]"));
    }

    void member_order_defaults_and_unknown_members()
    {
        TempStore store;
        store.write(fixture(QStringLiteral("store_shuffled.json")));
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 1);
        const Project &p = loaded[0];
        QCOMPARE(p.id, QStringLiteral("9999eeee"));
        QCOMPARE(p.created_at, QString()); // missing: empty, not now
        QCOMPARE(p.tasks[0].deadline, QString());
        QVERIFY(!p.tasks[0].completed_at.has_value());
        QCOMPARE(p.materials[0].quantity, 1);
        QCOMPARE(p.materials[0].unit, QStringLiteral("个"));
        QVERIFY(p.others[0].completed);

        QVERIFY(save_projects(loaded).ok);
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
        const QByteArray expected = fixture(QStringLiteral("store_unknown_members_written.json"));
        const QList<Project> loaded = load_projects();
        QCOMPARE(loaded.size(), 1);
        // Each value is held as its written form at level 0, every occurrence of a key on its own.
        const QList<ExtraMember> tool_extra{{QStringLiteral("size"),
                                             "{\n  \"w\": 2,\n  \"h\": 1.50,\n  \"q\\\"k\\\\ey\\t\": {\n    \"x\": []\n  }\n}"}};
        QCOMPARE(loaded[0].tools[0].extra, tool_extra);
        const QList<ExtraMember> other_extra{{QStringLiteral("note"), "\"first\""}, {QStringLiteral("note"), "\"second\""}};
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

        QByteArray expected = fixture(QStringLiteral("store_unknown_members_written.json"));
        expected.replace("\"name\": \"露营\"", "\"name\": \"冬季露营\"");
        expected.replace("\"completed\": true,\n        \"personnel_ids\"", "\"completed\": false,\n        \"personnel_ids\"");
        expected.replace("\"quantity\": 3", "\"quantity\": 4");
        expected.replace("        \"note\": \"second\"\n      }\n",
                         "        \"note\": \"second\"\n      },\n"
                         "      {\n"
                         "        \"name\": \"新的\",\n"
                         "        \"id\": \"5555eeee\",\n"
                         "        \"completed\": false\n"
                         "      }\n");
        QCOMPARE(store.read(), expected);
    }

    void large_lists_are_written_and_read_whole()
    {
        // Written and read in pieces: the result must be the same as all at once.
        TempStore store;
        const QList<Project> projects = many_projects(3000);
        const QByteArray written = projects_to_json(projects);
        QVERIFY(written.size() > 4 * 1024 * 1024);
        QVERIFY(save_projects(projects).ok);
        QFile f(store.file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written);
        QCOMPARE(load_projects(), projects);
    }

    void each_load_builds_fresh_records()
    {
        TempStore store;
        store.write(fixture(QStringLiteral("store_written_form.json")));
        QList<Project> first = load_projects();
        first[0].tasks.clear();
        QCOMPARE(load_projects()[0].tasks.size(), 2);
    }

    void damaged_files_give_an_empty_list_and_are_kept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray ok_task = "{\"id\":\"t1\",\"name\":\"任务\"}";
        auto project_with = [](const QByteArray &members) {
            return QByteArray("[{\"id\":\"p1\",\"name\":\"项目\"") + (members.isEmpty() ? "" : ",") + members + "}]";
        };
        QTest::newRow("syntax error") << QByteArray("[{\"id\":\"p1\",\"name\":\"x\"}");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
        QTest::newRow("project without id") << QByteArray("[{\"name\":\"x\"}]");
        QTest::newRow("project without name") << QByteArray("[{\"id\":\"p1\"}]");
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
        QTest::newRow("completed is text") << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"completed\":\"yes\"}]");
        QTest::newRow("quantity is fractional") << project_with("\"tools\":[{\"id\":\"t\",\"name\":\"n\",\"quantity\":1.5}]");
        QTest::newRow("quantity too large") << project_with("\"tools\":[{\"id\":\"t\",\"name\":\"n\",\"quantity\":99999999999}]");
        QTest::newRow("id list holds a number") << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"tool_ids\":[1]}]");
        QTest::newRow("completed_at is a number") << project_with("\"tasks\":[{\"id\":\"t\",\"name\":\"n\",\"completed_at\":1}]");
        QTest::newRow("invalid UTF-8") << QByteArray("[{\"id\":\"p1\",\"name\":\"\xC3\x28\"}]");
        QTest::newRow("NUL inside") << QByteArray("[]\0", 3);
    }

    void damaged_files_give_an_empty_list_and_are_kept()
    {
        QFETCH(QByteArray, bytes);
        TempStore store;
        store.write(bytes);
        QVERIFY(load_projects().isEmpty());
        QCOMPARE(store.read(), bytes); // the load leaves the file alone
        QVERIFY(damaged_copies(store).isEmpty());

        QList<Project> projects{Project{.name = QStringLiteral("新的")}};
        const SaveResult first = save_projects(projects);
        QVERIFY(first.ok);
        const QStringList copies = damaged_copies(store);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(first.kept_damaged, store.data_dir() + QLatin1Char('/') + copies[0]);
        QFile kept(first.kept_damaged);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QCOMPARE(load_projects().size(), 1);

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
        tmp.write("[{\"id\":\"zzzz\",\"name\":\"半截");
        tmp.close();
        QVERIFY(load_projects().isEmpty());
        QVERIFY(damaged_copies(store).isEmpty());
        QVERIFY(save_projects({Project{.name = QStringLiteral("完整"), .id = QStringLiteral("00000001")}}).ok);
        QVERIFY(!tmp.exists());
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

    void failed_saves_keep_the_old_file()
    {
        QFETCH(QString, fault);
        TempStore store;
        const QByteArray old = fixture(QStringLiteral("store_written_form.json"));
        QString watched = store.file();
        if (fault == u"data-is-file") {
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
            QFile::remove(store.file());
            QVERIFY(QDir().mkpath(store.file() + QStringLiteral("/inner")));
            watched.clear();
        }
        if (fault == u"read-only")
            QVERIFY(QFile::setPermissions(store.data_dir(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                               | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));

        if (fault.startsWith(u"full-"))
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), store.file() + QStringLiteral(".tmp")));
        const QList<Project> saved = fault == u"full-large" ? many_projects(3000)
                                                              : QList<Project>{Project{.name = QStringLiteral("不会写入")}};

        SaveResult result;
        {
            AsUnprivileged guard(store.base());
            load_projects();
            result = save_projects(saved);
        }
        QFile::setPermissions(store.data_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!result.ok);
        QVERIFY2(!result.error.isEmpty(), "a failed save gives its reason");
        if (fault.startsWith(u"full-"))
            QVERIFY2(result.error.startsWith(QStringLiteral("无法写入临时文件")), qPrintable(result.error));
        if (!watched.isEmpty()) {
            QFile f(watched);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
        } else {
            QVERIFY(QFileInfo(store.file()).isDir());
        }
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
