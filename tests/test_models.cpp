// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/name_search.h"
#include "models/project.h"

#include <QRegularExpression>
#include <QTest>

// Qt Test case for the model layer: each private slot runs as one test, and a slot ending in _data
// feeds rows to the slot of the same name, which reads them with QFETCH.
class TestModels : public QObject
{
    Q_OBJECT

private slots:
    void ids_are_eight_lowercase_hex_digits()
    {
        // Anchored at both ends, so a longer id, a shorter one or upper-case hex fails; QVERIFY2
        // prints the offending id.
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = gen_id();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // Among 2000 draws from 16^8 values, about 0.0005 collisions are expected by the birthday
        // bound, so allowing ten repeats never fails a generator that draws at random.
        QVERIFY(seen.size() > 1990); // random, not a counter or a constant
    }

    void timestamps_have_microseconds_or_none()
    {
        const QRegularExpression with_fraction(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"));
        const QRegularExpression without(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
        for (int i = 0; i < 200; ++i) {
            const QString stamp = local_timestamp();
            // 26 characters is the 19-character date and time plus a dot and six digits; a zero
            // fraction must not be printed as .000000 but fall to the short form, which the else
            // branch checks.
            if (stamp.size() == 26)
                QVERIFY2(with_fraction.match(stamp).hasMatch() && !stamp.endsWith(QStringLiteral(".000000")),
                         qPrintable(stamp));
            else
                QVERIFY2(without.match(stamp).hasMatch(), qPrintable(stamp));
        }
        // The local wall clock, not UTC: it agrees with Qt's local time to the second.
        const QDateTime qt_now = QDateTime::currentDateTime();
        // left(19) drops any fraction so Qt::ISODate reads whole seconds; the one-second tolerance
        // covers a second boundary crossed between the two clock reads.
        const QDateTime ours = QDateTime::fromString(local_timestamp().left(19), Qt::ISODate);
        QVERIFY(qAbs(ours.secsTo(qt_now)) <= 1);
    }

    void defaults_are_fresh_per_record()
    {
        // Only the name is given, so id, created_at and tasks come from the member defaults; the
        // checks below need each record to get its own id and its own empty task list.
        Project a{.name = QStringLiteral("甲")};
        Project b{.name = QStringLiteral("乙")};
        QVERIFY(a.id != b.id);
        a.tasks.append(Task{.name = QStringLiteral("任务")});
        QCOMPARE(b.tasks.size(), 0);
        QVERIFY(a.created_at.size() == 26 || a.created_at.size() == 19);

        const Task task{.name = QStringLiteral("t")};
        QCOMPARE(task.deadline, QString());
        QVERIFY(!task.completed_at.has_value());
        QVERIFY(!task.completed);
        QVERIFY(task.personnel_ids.isEmpty() && task.material_ids.isEmpty() && task.tool_ids.isEmpty()
                && task.other_ids.isEmpty());
        const Material material{.name = QStringLiteral("m")};
        QCOMPARE(material.quantity, 1);
        QCOMPARE(material.unit, QStringLiteral("个"));
        const Tool tool{.name = QStringLiteral("t")};
        QCOMPARE(tool.unit, QStringLiteral("个"));
    }

    void given_fields_are_kept_not_generated()
    {
        // Explicit values, even an empty created_at, must be kept as given rather than replaced by
        // a generated id or the current time.
        const Project p{.name = QStringLiteral("x"), .id = QStringLiteral("0000abcd"), .created_at = QString()};
        QCOMPARE(p.id, QStringLiteral("0000abcd"));
        QCOMPARE(p.created_at, QString());
    }

    void progress_data()
    {
        // truncated is what an int cast of progress_percent must give for done of total tasks.
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("truncated");
        // With no tasks the percentage is 0, not a division by zero.
        QTest::newRow("no tasks") << 0 << 0 << 0;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 66;
        // 29/50 is just under 0.58 in binary, and times 100 that gives 57.99…, truncated to 57;
        // multiplying first, 2900/50, would give 58. The two rows below show the same effect.
        QTest::newRow("29 of 50, quotient first") << 29 << 50 << 57;
        QTest::newRow("29 of 100") << 29 << 100 << 28;
        QTest::newRow("57 of 100") << 57 << 100 << 56;
        QTest::newRow("all done") << 4 << 4 << 100;
    }

    void progress()
    {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(int, truncated);
        Project p{.name = QStringLiteral("p")};
        // Tasks 0 to done-1 are completed, the rest open, so exactly done of total are ticked.
        for (int i = 0; i < total; ++i)
            p.tasks.append(Task{.name = QString::number(i), .completed = i < done});
        // Items never count toward progress.
        p.personnel.append(Personnel{.name = QStringLiteral("人"), .completed = true});
        // task_progress yields the pair (completed, total) over tasks alone; the completed
        // personnel entry added above must leave it unchanged.
        QCOMPARE(p.task_progress(), std::make_pair(done, total));
        QCOMPARE(static_cast<int>(p.progress_percent()), truncated);
        // When all are done the result must be exactly 100.0, which the truncated comparison alone
        // would not prove.
        if (total > 0 && done == total)
            QCOMPARE(p.progress_percent(), 100.0);
    }

    void task_id_lists_by_kind()
    {
        Task task{.name = QStringLiteral("t")};
        // The pointer must be the task's own member, so a caller can edit that list in place; a
        // task is no item kind, so it gets null.
        QCOMPARE(task_id_list(task, Kind::personnel), &task.personnel_ids);
        QCOMPARE(task_id_list(task, Kind::material), &task.material_ids);
        QCOMPARE(task_id_list(task, Kind::tool), &task.tool_ids);
        QCOMPARE(task_id_list(task, Kind::other), &task.other_ids);
        QCOMPARE(task_id_list(task, Kind::task), nullptr);
        QVERIFY(is_item_kind(Kind::tool) && !is_item_kind(Kind::task));
    }

    // Keys come in from the file, a drag payload and widgets' members: only the five exact words name a kind.
    void kind_keys_round_trip()
    {
        // Each ITEM_KINDS row pairs a kind with its key; key to kind and back must give the same
        // kind.
        for (const ItemKind &row : ITEM_KINDS) {
            QCOMPARE(kind_key(row.kind), QLatin1String(row.key));
            QCOMPARE(kind_from_key(kind_key(row.kind)), std::optional<Kind>(row.kind));
        }
        // Empty, plural, capitalised, trailing-space and field-name spellings must all be
        // rejected, so keys match only exactly.
        for (const char16_t *key : {u"", u"materials", u"Tool", u"tool ", u"personnel_ids"})
            QVERIFY2(!kind_from_key(QStringView(key)), qPrintable(QString::fromUtf16(key)));
    }

    // The search's one rule, and where in the name the match lies (what a row marks).
    void names_match_case_blind_and_the_match_is_found_in_the_name_data()
    {
        // start and length are positions in the original name, not in its lower-cased form; no
        // match is -1 and 0.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        // search_key trims the typed text and folds case, so "tent" is found at index 4, four
        // characters long.
        QTest::newRow("spaces around the typed text, case")
            << QStringLiteral("  TeNt ") << QStringLiteral("Big tENT") << 4 << 4;
        QTest::newRow("a space inside counts") << QStringLiteral("g t") << QStringLiteral("Big tent") << 2 << 3;
        QTest::newRow("Chinese") << QStringLiteral("帐篷") << QStringLiteral("搭帐篷") << 1 << 2;
        QTest::newRow("markup is text") << QStringLiteral("<b>") << QStringLiteral("x<b>y") << 1 << 3;
        // İ lower-cases to two characters: what follows it stands one further in the lower-cased name.
        QTest::newRow("a character that lengthens") << QStringLiteral("ab") << QStringLiteral("İxAB") << 2 << 2;
        // A match that falls inside the lengthened lower-case form maps back to the one original
        // character, index 1, length 1.
        QTest::newRow("the lengthening one itself") << QStringLiteral("i") << QStringLiteral("xİ") << 1 << 1;
        QTest::newRow("no match") << QStringLiteral("tent") << QStringLiteral("帐篷") << -1 << 0;
    }
    void names_match_case_blind_and_the_match_is_found_in_the_name()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, length);
        // One key feeds both calls; name_matches must be true exactly when match_span finds a
        // start.
        const QString key = search_key(typed);
        QCOMPARE(name_matches(name, key), start >= 0);
        const NameSpan span = match_span(name, key);
        QCOMPARE(span.start, start);
        QCOMPARE(span.length, length);
    }

    // Hits come matter by matter, each in the order of its lists; an empty key finds nothing.
    void entries_are_found_in_the_order_of_the_lists()
    {
        Project project{.name = QStringLiteral("露营")};
        project.tasks = {Task{.name = QStringLiteral("x1")}, Task{.name = QStringLiteral("y")},
                         Task{.name = QStringLiteral("X2")}};
        project.others = {OtherItem{.name = QStringLiteral("x3")}};
        project.personnel = {Personnel{.name = QStringLiteral("x4")}};
        QList<EntryHit> hits;
        // Hits hold the project index passed in, the kind, and the position in that kind's list;
        // "X2" shows the case folding, and personnel come before others though they were filled
        // after them.
        find_entries(project, 7, search_key(QStringLiteral("x")), hits);
        QCOMPARE(hits, (QList<EntryHit>{
                           {7, Kind::task, 0}, {7, Kind::task, 2}, {7, Kind::personnel, 0}, {7, Kind::other, 0}}));
        // hit_name and hit_id resolve a hit back through the project: hits[3] is others[0],
        // hits[1] is tasks[2].
        QCOMPARE(hit_name(project, hits[3]), QStringLiteral("x3"));
        QCOMPARE(hit_id(project, hits[1]), project.tasks[2].id);
        hits.clear();
        // Spaces alone trim to an empty key.
        find_entries(project, 0, search_key(QStringLiteral("  ")), hits);
        QVERIFY(hits.isEmpty());

        // Through the index the same, whatever the names hold (an empty one, a line break, a character
        // that lengthens, a match at a name's very end, a kind with no entries before others), and as
        // the list changes: a matter in, out, changed, moved.
        project.tasks.append(Task{.name = QString()});
        project.tasks.append(Task{.name = QStringLiteral("a\nx")});
        project.tools = {Tool{.name = QStringLiteral("İx")}, Tool{.name = QStringLiteral("xx")}};
        Project other{.name = QStringLiteral("别的")};
        other.others = {OtherItem{.name = QStringLiteral("x")}};
        // The empty Project{} in the middle gives no hits, yet the index of the project after it
        // must still be 2.
        QList<Project> projects{project, Project{}, other};
        NamesIndex index;
        index.reset(projects);
        const auto expect_same = [&] {
            // "i̇x" is the lower-cased form of the tool "İx"; "x1y" is held by no single name,
            // though the tasks "x1" and "y" stand side by side.
            for (const char *typed : {"x", "xx", "\nx", "i̇x", "3", "x1y"}) {
                const QString key = search_key(QString::fromUtf8(typed));
                QList<EntryHit> plain;
                for (int i = 0; i < projects.size(); ++i)
                    find_entries(projects[i], i, key, plain);
                QList<EntryHit> indexed;
                index.find(projects, key, indexed);
                QCOMPARE(indexed, plain);
                QList<EntryHit> last;
                // Searching only the last project must give the run of plain hits for that
                // project, in the same order.
                index.find(projects, int(projects.size()) - 1, key, last);
                QCOMPARE(last, plain.mid(plain.indexOf(last.value(0)), last.size()));
            }
        };
        expect_same();
        // Each change is made to the list and mirrored on the index at the same position, and
        // expect_same runs after each step.
        projects.insert(1, other);
        index.insert(1, other);
        expect_same();
        projects.move(0, 3);
        index.move(0, 3);
        expect_same();
        // projects[0] is now the copy of other, so its one hit for "x" goes away.
        projects[0].others[0].name = QStringLiteral("y");
        index.replace(0, projects[0]);
        expect_same();
        projects.removeAt(2);
        index.remove(2);
        expect_same();
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, as these tests create no widgets.
QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
