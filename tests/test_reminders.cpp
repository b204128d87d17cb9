// SPDX-License-Identifier: GPL-3.0-or-later

#include "bus_test_support.h"
#include "reminders/autostart.h"
#include "reminders/desktop_notifications.h"
#include "reminders/due_tasks.h"
#include "reminders/reminder_schedule.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The test clock's day, and the "today" handed to due_tasks and reminder_text; every deadline
// below is placed relative to it, and "2026-W51-1" names this same date in ISO week form.
const QDate MONDAY(2026, 12, 14);

// Sets only id, name, deadline and completed; every other Task field keeps its default, so a task
// made here has no ties or completion time.
Task task(const QString &id, const QString &name, const QString &deadline, bool done = false)
{
    Task t;
    t.id = id;
    t.name = name;
    t.deadline = deadline;
    t.completed = done;
    return t;
}

Project matter(const QString &id, const QString &name, const QList<Task> &tasks)
{
    Project p;
    p.id = id;
    p.name = name;
    p.tasks = tasks;
    return p;
}

// Everything a schedule needs, on `bus`, with a clock that the test sets.
struct Reminding {
    // The schedule reads the projects and the clock through lambdas that capture this, so a test
    // may change projects or now after construction and the next start() or tick() sees the
    // change. notifications is declared before schedule and is therefore built first, which keeps
    // &notifications valid when schedule is constructed.
    Reminding(const QDBusConnection &bus, const QString &state_file)
        : notifications(bus)
        , schedule([this]() -> const QList<Project> & { return projects; }, &notifications,
                   AnnouncedTasks(state_file, QStringLiteral("/data")), [this] { return now; })
    {
    }

    // Returned by reference to the schedule on each read; tests edit it in place between ticks.
    QList<Project> projects;
    // 08:00 is before the 09:00 that next_reminder reports under default settings, so start() runs
    // ahead of the day's reminder time.
    QDateTime now = QDateTime(MONDAY, QTime(8, 0));
    DesktopNotifications notifications;
    ReminderSchedule schedule;
};

// A moment for the bus's round trips to end, when what the test waits for is that nothing comes.
void let_the_bus_answer()
{
    // A check that nothing arrived cannot use QTRY; this fixed wait lets pending calls and replies
    // finish before the count is compared.
    QTest::qWait(300);
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT

private slots:
    // Open tasks due today or before, by the one deadline rule; the longest overdue first.
    void what_is_due_and_how_it_is_told()
    {
        // Expected outcome per task: t2 is done and t3 is tomorrow, so neither is due; t5 has no
        // date and t8 carries a time, so both are dropped; t6 (week date) and t7 (basic form) both
        // read as 12-14 and are due today.
        const QList<Project> projects{
            matter(QStringLiteral("p1"), QStringLiteral("年度总结"),
                   {task(QStringLiteral("t1"), QStringLiteral("写报告"), QStringLiteral("2026-12-14")),
                    task(QStringLiteral("t2"), QStringLiteral("已交"), QStringLiteral("2026-12-10"), true),
                    task(QStringLiteral("t3"), QStringLiteral("明天的"), QStringLiteral("2026-12-15")),
                    task(QStringLiteral("t4"), QStringLiteral("上周的"), QStringLiteral("2026-12-07")),
                    task(QStringLiteral("t5"), QStringLiteral("没有日期"), QString())}),
            matter(QStringLiteral("p2"), QStringLiteral("搬家"),
                   {task(QStringLiteral("t6"), QStringLiteral("订车"), QStringLiteral("2026-W51-1")), // Monday
                    task(QStringLiteral("t7"), QStringLiteral("打包"), QStringLiteral("20261214")),
                    task(QStringLiteral("t8"), QStringLiteral("日期写错"), QStringLiteral("2026-12-14T09:00")),
                    task(QStringLiteral("t9"), QStringLiteral("昨天的"), QStringLiteral("2026-12-13"))})};

        const QList<DueTask> due = due_tasks(projects, MONDAY);
        QStringList keys;
        for (const DueTask &t : due)
            keys << t.key();
        // Overdue first, oldest first (t4 on 12-07, then t9 on 12-13); tasks with the same date
        // keep document order, so p1/t1 comes before p2/t6 and p2/t7.
        QCOMPARE(keys, (QStringList{"p1/t4", "p2/t9", "p1/t1", "p2/t6", "p2/t7"}));
        // Only t4 and t9 are before MONDAY; the three due today are not overdue.
        QCOMPARE(count_overdue(projects, MONDAY), 2);

        const ReminderText text = reminder_text(due, MONDAY);
        QCOMPARE(text.summary, QStringLiteral("今天到期 3 项，已过期 2 项"));
        // Five due, three lines shown, so the last line counts the other 2. Overdue lines add the
        // deadline as MM-dd; today's lines give only the matter.
        QCOMPARE(text.body, QStringLiteral("上周的（年度总结，截止 12-07）\n昨天的（搬家，截止 12-13）\n"
                                           "写报告（年度总结）\n还有 2 项"));
        // A single task due today: the summary has no overdue part at all, not "已过期 0 项".
        QCOMPARE(reminder_text(due.mid(2, 1), MONDAY).summary, QStringLiteral("今天到期 1 项"));
        // A single overdue task: no today part in the summary, and with nothing left over the body
        // has no "还有" line.
        QCOMPARE(reminder_text(due.mid(0, 1), MONDAY),
                 (ReminderText{QStringLiteral("已过期 1 项"), QStringLiteral("上周的（年度总结，截止 12-07）")}));
    }

    // The start-up reminder: what goes to the service, and "查看" coming back from it.
    void the_reminder_goes_to_the_desktop_and_its_action_comes_back()
    {
        PrivateBus bus;
        if (!bus.running())
            QSKIP("no dbus-daemon here (Debian's dbus package): no bus to send reminders on");
        FakeNotificationService service(bus.connect(QStringLiteral("service")));
        // With body-markup advertised, the body must escape the names, as checked below.
        service.capabilities << QStringLiteral("body-markup");
        QVERIFY(service.start());
        QTemporaryDir state;
        Reminding reminding(bus.connect(QStringLiteral("program")), state.filePath(QStringLiteral("reminders.ini")));
        reminding.projects
            = {matter(QStringLiteral("p1"), QStringLiteral("A & B"),
                      {task(QStringLiteral("t1"), QStringLiteral("<b>报告</b>"), QStringLiteral("2026-12-14"))})};
        QSignalSpy opened(&reminding.notifications, &DesktopNotifications::opened);

        // Default settings; the start-up reminder is sent even though it is only 08:00.
        reminding.schedule.start({});
        QTRY_COMPARE(service.shown.size(), 1);
        const FakeNotificationService::Notification n = service.shown.constFirst(); // a copy: more arrive
        QCOMPARE(n.app_name, QStringLiteral("Tarnwick"));
        // Zero asks the service for a new notification rather than a replacement.
        QCOMPARE(n.replaces_id, 0u);
        QCOMPARE(n.summary, QStringLiteral("今天到期 1 项"));
        // The service reads markup: the names stay text.
        QCOMPARE(n.body, QStringLiteral("&lt;b&gt;报告&lt;/b&gt;（A &amp; B）"));
        // Pairs of action key and label; both keys carry the same label, and both lead to opened.
        QCOMPARE(n.actions, (QStringList{"view", "查看", "default", "查看"}));
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.tarnwick.Tarnwick"));

        // Another program's notification is not ours; ours names its one matter.
        service.invoke(n.id + 100, QStringLiteral("view"));
        service.invoke(n.id, QStringLiteral("view"));
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().constFirst().toString(), QStringLiteral("p1"));

        // The next reminder replaces this one while it is shown, and names no matter for two tasks.
        reminding.projects[0].tasks << task(QStringLiteral("t2"), QStringLiteral("订票"), QStringLiteral("2026-12-14"));
        reminding.projects << matter(
            QStringLiteral("p2"), QStringLiteral("搬家"),
            {task(QStringLiteral("t3"), QStringLiteral("打包"), QStringLiteral("2026-12-13"))});
        reminding.now = QDateTime(MONDAY, QTime(9, 0));
        reminding.schedule.tick();
        QTRY_COMPARE(service.shown.size(), 2);
        // The first notification was never closed, so its id is passed for replacement.
        QCOMPARE(service.shown[1].replaces_id, n.id);
        QCOMPARE(service.shown[1].summary, QStringLiteral("今天到期 1 项，已过期 1 项"));
        service.invoke(service.shown[1].id, QStringLiteral("default"));
        QTRY_COMPARE(opened.size(), 2);
        // An empty id means no single matter to open; the window test shows this leading to the
        // deadlines page.
        QCOMPARE(opened[1].constFirst().toString(), QString());

        // Closed, it is no longer ours: an action for it later means nothing.
        service.close(service.shown[1].id);
        // The wait lets the close signal reach the program before the late action is sent.
        let_the_bus_answer();
        service.invoke(service.shown[1].id, QStringLiteral("view"));
        let_the_bus_answer();
        QCOMPARE(opened.size(), 2);
    }

    // Each task at most once a day, across a restart; a deadline that becomes today at midnight is in
    // the next day's reminder, with yesterday's tasks still open told again as overdue.
    void once_a_day_and_past_midnight()
    {
        PrivateBus bus;
        if (!bus.running())
            QSKIP("no dbus-daemon here (Debian's dbus package): no bus to send reminders on");
        FakeNotificationService service(bus.connect(QStringLiteral("service")));
        QVERIFY(service.start());
        QTemporaryDir state;
        const QString state_file = state.filePath(QStringLiteral("reminders.ini"));
        const QList<Project> projects{
            matter(QStringLiteral("p1"), QStringLiteral("年度总结"),
                   {task(QStringLiteral("t1"), QStringLiteral("写报告"), QStringLiteral("2026-12-14")),
                    task(QStringLiteral("t3"), QStringLiteral("交报告"), QStringLiteral("2026-12-15"))})};
        {
            // Each block uses its own connection name, so the second instance does not reuse the
            // first's connection; only the state file carries over between them.
            Reminding reminding(bus.connect(QStringLiteral("first")), state_file);
            reminding.projects = projects;
            QSignalSpy dates(&reminding.schedule, &ReminderSchedule::date_changed);
            reminding.schedule.start({});
            QTRY_COMPARE(service.shown.size(), 1);
            // t3 is due tomorrow and stays out of Monday's reminder.
            QCOMPARE(service.shown[0].body, QStringLiteral("写报告（年度总结）"));
            QCOMPARE(reminding.schedule.next_reminder(), QDateTime(MONDAY, QTime(9, 0)));

            // 09:00 comes with nothing new: nothing is said. A task due today added since is.
            reminding.now = QDateTime(MONDAY, QTime(8, 59, 59));
            reminding.schedule.tick();
            reminding.now = QDateTime(MONDAY, QTime(9, 0));
            reminding.schedule.tick();
            let_the_bus_answer();
            QCOMPARE(service.shown.size(), 1);
            // Once today's time has passed, the next one is tomorrow's.
            QCOMPARE(reminding.schedule.next_reminder(), QDateTime(MONDAY.addDays(1), QTime(9, 0)));
            reminding.projects[0].tasks << task(QStringLiteral("t2"), QStringLiteral("订会议室"),
                                                QStringLiteral("2026-12-14"));
            // t2 was added before midnight passed without a reminder; the jump to Tuesday 00:00
            // changes the date once and still sends nothing.
            reminding.now = QDateTime(MONDAY.addDays(1), QTime(0, 0));
            reminding.schedule.tick();
            QCOMPARE(dates.size(), 1);
            let_the_bus_answer();
            QCOMPARE(service.shown.size(), 1); // midnight is no reminder time
        }
        {
            // Started again on Monday evening: today's tasks were told, the one added since was not.
            Reminding reminding(bus.connect(QStringLiteral("second")), state_file);
            // The second instance starts with t2 present; the state file written by the first
            // records t1 as told but not t2.
            reminding.projects = projects;
            reminding.projects[0].tasks << task(QStringLiteral("t2"), QStringLiteral("订会议室"),
                                                QStringLiteral("2026-12-14"));
            // Starting at 20:00 sends a start-up reminder with only the untold t2.
            reminding.now = QDateTime(MONDAY, QTime(20, 0));
            reminding.schedule.start({});
            QTRY_COMPARE(service.shown.size(), 2);
            QCOMPARE(service.shown[1].summary, QStringLiteral("今天到期 1 项"));
            QCOMPARE(service.shown[1].body, QStringLiteral("订会议室（年度总结）"));

            // The day's reminder at its chosen time on Tuesday: Tuesday's task, and Monday's still open.
            reminding.schedule.apply({.time = QTime(7, 30)});
            QCOMPARE(reminding.schedule.next_reminder(), QDateTime(MONDAY.addDays(1), QTime(7, 30)));
            reminding.now = QDateTime(MONDAY.addDays(1), QTime(7, 30));
            reminding.schedule.tick();
            QTRY_COMPARE(service.shown.size(), 3);
            // t3 is due Tuesday; t1 and t2, both told on Monday and still open, come back as
            // overdue.
            QCOMPARE(service.shown[2].summary, QStringLiteral("今天到期 1 项，已过期 2 项"));

            // Off: the time comes and goes in silence.
            reminding.projects[0].tasks << task(QStringLiteral("t4"), QStringLiteral("新任务"),
                                                QStringLiteral("2026-12-16"));
            reminding.schedule.apply({.enabled = false});
            QVERIFY(!reminding.schedule.next_reminder().isValid());
            reminding.now = QDateTime(MONDAY.addDays(2), QTime(9, 0));
            reminding.schedule.tick();
            let_the_bus_answer();
            QCOMPARE(service.shown.size(), 3);
        }
    }

    // A service that the bus would start but that fails, or one that refuses: nothing counts as told,
    // and the next reminder tells it.
    void a_reminder_not_shown_is_told_later()
    {
        // The bus is given NOTIFICATIONS as a name it would start on demand, but no such service
        // ever answers.
        PrivateBus bus({NOTIFICATIONS});
        if (!bus.running())
            QSKIP("no dbus-daemon here (Debian's dbus package): no bus to send reminders on");
        QTemporaryDir state;
        Reminding reminding(bus.connect(QStringLiteral("program")), state.filePath(QStringLiteral("reminders.ini")));
        reminding.projects
            = {matter(QStringLiteral("p1"), QStringLiteral("年度总结"),
                      {task(QStringLiteral("t1"), QStringLiteral("写报告"), QStringLiteral("2026-12-14"))})};
        QSignalSpy presence(&reminding.notifications, &DesktopNotifications::presence_known);
        reminding.schedule.start({});
        QTRY_VERIFY(!presence.isEmpty());
        QVERIFY(presence.constFirst().constFirst().toBool()); // started on the first call, as desktops do
        // Lets the failed first call finish before a real service takes the name.
        let_the_bus_answer();

        FakeNotificationService service(bus.connect(QStringLiteral("service")));
        service.refuse = true;
        QVERIFY(service.start());
        reminding.now = QDateTime(MONDAY, QTime(9, 0));
        // A refusing service shows nothing.
        reminding.schedule.tick();
        let_the_bus_answer();
        QVERIFY(service.shown.isEmpty());

        service.refuse = false;
        reminding.now = QDateTime(MONDAY.addDays(1), QTime(9, 0));
        // On Tuesday the reminder does reach the service, and t1, due Monday and still open, is
        // counted as overdue.
        reminding.schedule.tick();
        QTRY_COMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown[0].summary, QStringLiteral("已过期 1 项"));
    }

    // A bus without the service: nothing said at start; a service that comes later gets the reminder.
    void without_the_service_the_reminder_waits_for_it()
    {
        PrivateBus bus;
        if (!bus.running())
            QSKIP("no dbus-daemon here (Debian's dbus package): no bus to send reminders on");
        QTemporaryDir state;
        Reminding reminding(bus.connect(QStringLiteral("program")), state.filePath(QStringLiteral("reminders.ini")));
        reminding.projects
            = {matter(QStringLiteral("p1"), QStringLiteral("年度总结"),
                      {task(QStringLiteral("t1"), QStringLiteral("写报告"), QStringLiteral("2026-12-14"))})};
        QSignalSpy presence(&reminding.notifications, &DesktopNotifications::presence_known);
        reminding.schedule.start({});
        QTRY_COMPARE(presence.size(), 1);
        // The program learns the service is missing and reports it once, with false.
        QCOMPARE(presence.constFirst().constFirst().toBool(), false);
        QCOMPARE(reminding.notifications.presence(), DesktopNotifications::Presence::absent);

        FakeNotificationService service(bus.connect(QStringLiteral("service")));
        QVERIFY(service.start());
        // No tick is sent: the service appearing on the bus is enough for the waiting reminder to
        // go out.
        QTRY_COMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown[0].summary, QStringLiteral("今天到期 1 项"));
    }

    // No session bus at all: the program's connection fails, and reminding is silent, not stuck.
    void no_bus_at_all()
    {
        QTemporaryDir nowhere;
        // A socket path inside an empty temporary directory, so the session bus address cannot be
        // connected to.
        const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS",
                                        "unix:path=" + QFile::encodeName(nowhere.filePath(QStringLiteral("no-bus"))));
        // With DISPLAY empty, no bus is started through X11 either; both variables are set before
        // sessionBus() is first used below.
        const ScopedEnvironment display("DISPLAY", QByteArray()); // no X11 autolaunch of a bus either
        Reminding reminding(QDBusConnection::sessionBus(), nowhere.filePath(QStringLiteral("reminders.ini")));
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        reminding.projects
            = {matter(QStringLiteral("p1"), QStringLiteral("年度总结"),
                      {task(QStringLiteral("t1"), QStringLiteral("写报告"), QStringLiteral("2026-12-14"))})};
        QCOMPARE(reminding.notifications.presence(), DesktopNotifications::Presence::absent);
        bool answered = false;
        // The callback runs before notify returns, with false; answered is checked at once,
        // without any wait.
        reminding.notifications.notify(QStringLiteral("s"), QStringLiteral("b"), QString(), [&](bool shown) {
            answered = true;
            QVERIFY(!shown);
        });
        QVERIFY(answered);
        reminding.schedule.start({});
        reminding.now = QDateTime(MONDAY, QTime(9, 0));
        reminding.schedule.tick();
        // Nothing counts as told when nothing was shown, so the state file is never created.
        QVERIFY(!QFile::exists(nowhere.filePath(QStringLiteral("reminders.ini"))));
    }

    void the_exec_line_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("exec");
        // Keeping the program in the tray adds --hidden after the path.
        QTest::newRow("plain path, in the tray") << "/usr/bin/tarnwick" << true << "Exec=/usr/bin/tarnwick --hidden";
        QTest::newRow("plain path") << "/usr/bin/tarnwick" << false << "Exec=/usr/bin/tarnwick";
        // A space needs the whole path in double quotes.
        QTest::newRow("a space") << "/opt/my apps/tarnwick" << false << "Exec=\"/opt/my apps/tarnwick\"";
        // % begins a field code in Exec, so it is doubled; the path needs no quotes for it.
        QTest::newRow("a field code's sign, unquoted") << "/opt/100%/tarnwick" << false << "Exec=/opt/100%%/tarnwick";
        QTest::newRow("what quoting escapes")
            << "/opt/a\"b`c$d\\e/tarnwick" << true << "Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/tarnwick\" --hidden";
    }

    // The entry's Exec line, as the Desktop Entry rules want it.
    void the_exec_line()
    {
        QFETCH(QString, program);
        QFETCH(bool, hidden);
        QFETCH(QString, exec);
        const QStringList lines = autostart_entry(program, hidden).split(u'\n');
        // Exactly one Exec line, and it must match the row in full.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{exec});
        QCOMPARE(lines.constFirst(), QStringLiteral("[Desktop Entry]"));
    }

    // Written into $XDG_CONFIG_HOME/autostart and removed again; a launcher reading it runs the very
    // program, whatever its path holds.
    void autostart_file_written_and_removed()
    {
        QTemporaryDir home;
        // autostart_file follows XDG_CONFIG_HOME, so the test writes only inside its temporary
        // directory.
        const ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        const QString file = home.filePath(QStringLiteral("config/autostart/org.tarnwick.Tarnwick.desktop"));
        QCOMPARE(autostart_file(), file);
        QVERIFY(!autostart_enabled());
        // Removing a missing entry still returns true.
        QVERIFY(remove_autostart()); // nothing there is no failure

        // A space and the characters that shell or Exec quoting treat specially, so launching
        // shows whether the quoting holds.
        const QString folder = home.filePath(QStringLiteral("my apps/a$b\"c`d\\e'f&g;h"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tarnwick");
        const QString said = home.filePath(QStringLiteral("arguments"));
        // The script writes $0 and each argument on its own line into `said`, so the launched
        // command line can be compared with what was meant.
        write_file(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '%1'\n").arg(said).toUtf8());
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QVERIFY(write_autostart(program, true));
        QVERIFY(autostart_enabled());
        QCOMPARE(QString::fromUtf8(read_file(file)), autostart_entry(program, true));
        const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validate.isEmpty()) {
            QProcess check;
            check.start(validate, {file});
            // desktop-file-validate is used only if installed; a non-zero exit fails with its
            // output as the message.
            QVERIFY(check.waitForFinished(30000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (!gio.isEmpty()) {
            QProcess launch;
            launch.start(gio, {QStringLiteral("launch"), file});
            QVERIFY(launch.waitForFinished(30000));
            QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
            QTRY_VERIFY(QFile::exists(said));
            // A real launcher must run exactly the program path, followed by only --hidden.
            QTRY_COMPARE(QString::fromUtf8(read_file(said)), program + QStringLiteral("\n--hidden\n"));
        }

        QVERIFY(write_autostart(program, false));
        // Rewritten with hidden false, the entry has no --hidden.
        QVERIFY(!read_file(file).contains("--hidden"));
        QVERIFY(remove_autostart());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!autostart_enabled());
        // The skip comes last, so the write and remove checks above still ran when gio is missing.
        if (gio.isEmpty())
            QSKIP("no gio here (Debian's libglib2.0-bin): the entry was written and removed, but no launcher ran it");
    }
};

// No GUI is needed: D-Bus calls, signals and QTRY waits run on the core event loop.
QTEST_GUILESS_MAIN(TestReminders)
#include "test_reminders.moc"
