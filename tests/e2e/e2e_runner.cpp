// SPDX-License-Identifier: GPL-3.0-or-later

// Installs Tarnwick into a fresh app folder, starts it in a private Xvfb with the driver plugin,
// and checks the projects file that the driven session leaves behind.
//
//   e2e_runner <cmake> <build dir> <plugin root> <output folder>
//
// Logs and screenshots go to the output folder. Exit code 0 on success, 1 on failure.

#include "scenario.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <iterator>
#include <sys/prctl.h>

using namespace scenario;

namespace {

// Limits in milliseconds for the install step, for Xvfb to report its display, and for the whole
// driven session; the app limit is also shown in seconds in the timeout message, 75000 / 1000 =
// 75.
constexpr int INSTALL_TIMEOUT_MS = 60000;
constexpr int XVFB_TIMEOUT_MS = 15000;
constexpr int APP_TIMEOUT_MS = 75000;

// Writes one line to stderr as UTF-8; every PASS and FAIL message of the runner goes through here.
void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// Children die with the runner, even when CTest kills it on a timeout.
void die_with_parent(QProcess &process)
{
    // The modifier runs in the child after fork and before exec, so the death signal is set on the
    // child itself and must be installed before start().
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Asks a running process to end with SIGTERM, waits up to 5 s, then sends SIGKILL and waits up to
// 5 s more. It returns at once for a process never started or already ended, which lets the scope
// guards call it on every return path.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Returns the last `lines` lines of a text file, or an empty string if it cannot be opened. A
// trailing newline counts as an empty last line: asking 3 of "a\nb\nc\n" splits into a, b, c and
// an empty string, and returns "b\nc\n".
QString tail(const QString &path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringList all = QString::fromUtf8(file.readAll()).split(u'\n');
    return all.mid(qMax(0, all.size() - lines)).join(u'\n');
}

// The matter that was there before; `arranged` as the session leaves it: the first task after the
// second, the third person between the first two. Nothing else of it changes.
QJsonObject seed_project(bool arranged)
{
    // One empty array reused for every list that must stay empty; the checker compares whole
    // objects, so the key set here must match what the program writes.
    const QJsonArray none;
    QJsonArray tasks;
    // With `arranged` the indices come out 1, 0, so the order changes while each task keeps the id
    // made from its own index: OTHER_TASKS[1] is 5eed0101 in both forms.
    for (int i : arranged ? QList<int>{1, 0} : QList<int>{0, 1})
        tasks.append(QJsonObject{{QStringLiteral("name"), OTHER_TASKS[i]},
                                 {QStringLiteral("deadline"), QString()},
                                 {QStringLiteral("id"), QStringLiteral("5eed010%1").arg(i)},
                                 {QStringLiteral("completed_at"), QJsonValue::Null},
                                 {QStringLiteral("completed"), false},
                                 {QStringLiteral("personnel_ids"), none},
                                 {QStringLiteral("material_ids"), none},
                                 {QStringLiteral("tool_ids"), none},
                                 {QStringLiteral("other_ids"), none}});
    QJsonArray people;
    // The order 0, 2, 1 puts the third person second; ids still follow the original index, so
    // 5eed0202 sits between 5eed0200 and 5eed0201.
    for (int i : arranged ? QList<int>{0, 2, 1} : QList<int>{0, 1, 2})
        people.append(QJsonObject{{QStringLiteral("name"), OTHER_PEOPLE[i]},
                                  {QStringLiteral("id"), QStringLiteral("5eed020%1").arg(i)},
                                  {QStringLiteral("completed"), false}});
    // Fixed id and creation time make the object reproducible, so the same function gives both the
    // seed (false) and the expected result (true) for an exact comparison.
    return QJsonObject{{QStringLiteral("name"), OTHER_PROJECT},
                       {QStringLiteral("id"), QStringLiteral("5eed0001")},
                       {QStringLiteral("created_at"), QStringLiteral("2026-01-10T09:30:00")},
                       {QStringLiteral("tasks"), tasks},
                       {QStringLiteral("personnel"), people},
                       {QStringLiteral("materials"), none},
                       {QStringLiteral("tools"), none},
                       {QStringLiteral("others"), none}};
}

// One task of the big matter with the same keys as the seed tasks; only the material list varies,
// so equal index and list give equal objects.
QJsonObject big_task(int index, const QJsonArray &material_ids)
{
    const QJsonArray none;
    return QJsonObject{{QStringLiteral("name"), big_task_name(index)},
                       {QStringLiteral("deadline"), QString()},
                       {QStringLiteral("id"), big_task_id(index)},
                       {QStringLiteral("completed_at"), QJsonValue::Null},
                       {QStringLiteral("completed"), false},
                       {QStringLiteral("personnel_ids"), none},
                       {QStringLiteral("material_ids"), material_ids},
                       {QStringLiteral("tool_ids"), none},
                       {QStringLiteral("other_ids"), none}};
}

// The matter with many tasks; `tied` when its material should be tied to the target task.
QJsonObject big_project(bool tied)
{
    // Tasks in index order; only the task at BIG_TARGET gets the material id, and only when
    // `tied`, so the two forms differ in that single list.
    QJsonArray tasks;
    for (int i = 0; i < BIG_TASKS; ++i)
        tasks.append(big_task(i, i == BIG_TARGET && tied ? QJsonArray{BIG_MATERIAL_ID} : QJsonArray()));
    const QJsonObject material{{QStringLiteral("name"), BIG_MATERIAL},
                               {QStringLiteral("quantity"), 1},
                               {QStringLiteral("unit"), QStringLiteral("根")},
                               {QStringLiteral("id"), BIG_MATERIAL_ID},
                               {QStringLiteral("completed"), false}};
    const QJsonArray none;
    return QJsonObject{{QStringLiteral("name"), BIG_PROJECT},
                       {QStringLiteral("id"), QStringLiteral("5eed0002")},
                       {QStringLiteral("created_at"), QStringLiteral("2026-01-11T09:30:00")},
                       {QStringLiteral("tasks"), tasks},
                       {QStringLiteral("personnel"), none},
                       {QStringLiteral("materials"), QJsonArray{material}},
                       {QStringLiteral("tools"), none},
                       {QStringLiteral("others"), none}};
}

// Everything the session should have left in the projects file; the mismatches found.
QStringList check_projects_file(const QString &app_dir, const QDateTime &started)
{
    // Gathers one message per failed check; the lambda returns the condition so structural checks
    // can stop early, while value checks record and carry on.
    QStringList problems;
    const auto expect = [&](bool ok, const QString &what) {
        if (!ok)
            problems << what;
        return ok;
    };
    // Ids made by the program must be eight lowercase hex digits; static so the pattern is
    // compiled once.
    static const QRegularExpression id_form(QStringLiteral("^[0-9a-f]{8}$"));

    const QDir data(app_dir + QStringLiteral("/data"));
    // An exact list including hidden files, so any leftover temporary or backup file beside
    // projects.json counts as a problem.
    expect(data.entryList(QDir::Files | QDir::Hidden) == QStringList{QStringLiteral("projects.json")},
           QStringLiteral("data/ should hold projects.json alone, holds: %1")
               .arg(data.entryList(QDir::Files | QDir::Hidden).join(u", ")));

    QFile file(data.filePath(QStringLiteral("projects.json")));
    if (!expect(file.open(QIODevice::ReadOnly), QStringLiteral("cannot read data/projects.json")))
        return problems;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse failure gives a null document, which is not an array, so both bad syntax and a
    // non-array top level end here.
    if (!expect(doc.isArray(), QStringLiteral("projects file is not a JSON array: %1").arg(error.errorString())))
        return problems;
    const QJsonArray projects = doc.array();
    // The indexes below are fixed: 0 the seed matter, 1 the big matter, 2 the one made in the
    // session, 3 the one added from outside; this count guards them.
    if (!expect(projects.size() == 4, QStringLiteral("expected 4 matters, found %1").arg(projects.size())))
        return problems;
    // The seed file held only two matters, so this one was added during the session; only its id
    // and name are checked.
    expect(projects[3].toObject()[QStringLiteral("id")] == HAND_ADDED_ID
               && projects[3].toObject()[QStringLiteral("name")] == HAND_ADDED,
           QStringLiteral("the matter another program added is gone"));
    // Compared against the arranged form, so any change besides the new order fails; the compact
    // JSON of what was found goes into the message.
    expect(projects[0].toObject() == seed_project(true),
           QStringLiteral("the matter that was there before should differ by the order of its tasks and people "
                          "alone: %1")
               .arg(QString::fromUtf8(QJsonDocument(projects[0].toObject()).toJson(QJsonDocument::Compact))));
    // The material tied to the 4,000th task by the long drag, and nothing else changed.
    if (projects[1].toObject() != big_project(true)) {
        // On a mismatch, names every task carrying a material, showing whether the tie went to the
        // wrong task, to several, or to none.
        const QJsonArray tasks = projects[1][QStringLiteral("tasks")].toArray();
        QStringList tied;
        for (const QJsonValue &task : tasks)
            if (!task[QStringLiteral("material_ids")].toArray().isEmpty())
                tied << task[QStringLiteral("name")].toString();
        problems << QStringLiteral("the big matter should differ by the tie to its 4,000th task alone; tasks with "
                                   "the material: %1")
                        .arg(tied.join(u", "));
    }

    // The matter made in the session; its id is random, so only its form is checked.
    const QJsonObject project = projects[2].toObject();
    expect(project[QStringLiteral("name")] == PROJECT,
           QStringLiteral("matter name: %1").arg(project[QStringLiteral("name")].toString()));
    expect(id_form.match(project[QStringLiteral("id")].toString()).hasMatch(), QStringLiteral("matter id"));
    // A missing key reads as undefined, which does not equal an empty array, so absent lists fail
    // as well.
    for (const char *list : {"personnel", "tools", "others"})
        expect(project[QLatin1String(list)] == QJsonArray(),
               QStringLiteral("%1 should be empty").arg(QLatin1String(list)));

    const QJsonArray materials = project[QStringLiteral("materials")].toArray();
    const QJsonArray tasks = project[QStringLiteral("tasks")].toArray();
    // materials[0], tasks[0] and tasks[1] are read below, so a wrong count ends the checks here.
    if (!expect(
            materials.size() == 1 && tasks.size() == 2,
            QStringLiteral("expected 2 tasks and 1 material, found %1 and %2").arg(tasks.size()).arg(materials.size())))
        return problems;

    const QJsonObject material = materials[0].toObject();
    const QString material_id = material[QStringLiteral("id")].toString();
    expect(material[QStringLiteral("name")] == MATERIAL, QStringLiteral("material name"));
    // Compared as JSON values; the message goes through QVariant so a number prints as well as a
    // string.
    expect(material[QStringLiteral("quantity")] == QJsonValue(QUANTITY),
           QStringLiteral("quantity: %1").arg(material[QStringLiteral("quantity")].toVariant().toString()));
    expect(material[QStringLiteral("unit")] == UNIT,
           QStringLiteral("unit: %1").arg(material[QStringLiteral("unit")].toString()));
    // Only a JSON boolean false matches; a missing key is undefined and fails.
    expect(material[QStringLiteral("completed")] == false, QStringLiteral("material should not be ticked"));
    expect(id_form.match(material_id).hasMatch(), QStringLiteral("material id: %1").arg(material_id));

    // The first made with the mouse, the second with the keyboard (deleted and brought back);
    // both ticked and tied to the material.
    struct ExpectedTask {
        QString name;
        QString deadline;
    };
    // The mouse task carries the ISO form of DEADLINE, the keyed task an empty string; the file
    // order must match this array.
    const ExpectedTask expected_tasks[]{{TASK, DEADLINE.toString(Qt::ISODate)}, {KEYED_TASK, QString()}};
    for (int i = 0; i < int(std::size(expected_tasks)); ++i) {
        const QJsonObject task = tasks[i].toObject();
        const QString name = expected_tasks[i].name;
        expect(task[QStringLiteral("name")] == name,
               QStringLiteral("task %1 name: %2").arg(i + 1).arg(task[QStringLiteral("name")].toString()));
        expect(id_form.match(task[QStringLiteral("id")].toString()).hasMatch(),
               QStringLiteral("%1: id '%2'").arg(name, task[QStringLiteral("id")].toString()));
        expect(task[QStringLiteral("deadline")] == expected_tasks[i].deadline,
               QStringLiteral("%1: deadline '%2'").arg(name, task[QStringLiteral("deadline")].toString()));
        expect(task[QStringLiteral("completed")] == true, QStringLiteral("%1 should be completed").arg(name));
        // Each task must list exactly one material id, the one of this matter's only material.
        expect(task[QStringLiteral("material_ids")] == QJsonArray{material_id},
               QStringLiteral("%1: material_ids %2")
                   .arg(name, QString::fromUtf8(QJsonDocument(task[QStringLiteral("material_ids")].toArray())
                                                    .toJson(QJsonDocument::Compact))));
        for (const char *ids : {"personnel_ids", "tool_ids", "other_ids"})
            expect(task[QLatin1String(ids)] == QJsonArray(),
                   QStringLiteral("%1: %2 should be empty").arg(name, QLatin1String(ids)));
        // Written in local time without a zone, when the box was ticked during this run.
        const QDateTime completed_at
            = QDateTime::fromString(task[QStringLiteral("completed_at")].toString(), Qt::ISODateWithMs);
        // The stamp has no zone, so it parses as local time; it must fall from one second before
        // launch to one second after now, allowing for second rounding.
        expect(completed_at.isValid() && completed_at >= started.addSecs(-1)
                   && completed_at <= QDateTime::currentDateTime().addSecs(1),
               QStringLiteral("%1: completed_at '%2' (run started %3)")
                   .arg(name, task[QStringLiteral("completed_at")].toString(), started.toString(Qt::ISODateWithMs)));
    }
    // The keyed task was deleted and brought back, so it must not end up with the other task's id.
    expect(tasks[0][QStringLiteral("id")] != tasks[1][QStringLiteral("id")], QStringLiteral("the tasks share an id"));
    return problems;
}

// Runs the steps in order: arguments, output folder, temporary folder, install, seed file, Xvfb,
// environment, app, result file, exit status, projects file. Each failure prints one FAIL and
// returns 1; once created, the guards stop Xvfb and the app, and QTemporaryDir removes its folder
// on every return.
int run(const QStringList &args)
{
    // args[0] is the runner itself, so four user arguments make five.
    if (args.size() != 5) {
        say(QStringLiteral("usage: e2e_runner <cmake> <build dir> <plugin root> <output folder>"));
        return 1;
    }
    const QString cmake = args[1], build_dir = args[2], plugin_root = args[3], out_dir = args[4];

    // Clears what an earlier run left behind, including any run-XXXXXX folder from a run that was
    // killed, so the logs and screenshots found later belong to this run alone.
    QDir(out_dir).removeRecursively();
    QDir().mkpath(out_dir);
    const QString app_log = QDir(out_dir).filePath(QStringLiteral("tarnwick.log"));

    // Inside the output folder, so that even a run killed outright leaves nothing elsewhere and
    // the next run clears it.
    QTemporaryDir temp(QDir(out_dir).filePath(QStringLiteral("run-XXXXXX")));
    if (!temp.isValid()) {
        say(QStringLiteral("FAIL: cannot make a temporary folder in %1: %2").arg(out_dir, temp.errorString()));
        return 1;
    }
    const QString app_dir = temp.filePath(QStringLiteral("app"));
    const QString runtime_dir = temp.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime_dir);
    // Qt expects the runtime folder to be readable by its owner alone, mode 0700.
    QFile::setPermissions(runtime_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The folder a user gets from `make install`, with a matter already in it.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // cmake --install <build dir> --prefix <app dir> copies the built program into the fresh
    // folder.
    install.start(cmake, {QStringLiteral("--install"), build_dir, QStringLiteral("--prefix"), app_dir});
    // Fails on timeout, crash, nonzero exit, or an install that left no tarnwick executable at the
    // prefix root.
    if (!install.waitForFinished(INSTALL_TIMEOUT_MS) || install.exitStatus() != QProcess::NormalExit
        || install.exitCode() != 0 || !QFile::exists(app_dir + QStringLiteral("/tarnwick"))) {
        // Only a timed-out install is still running here; with merged channels readAll returns
        // stdout and stderr together.
        stop(install);
        say(QStringLiteral("FAIL: cmake --install did not give an app folder:\n")
            + QString::fromLocal8Bit(install.readAll()));
        return 1;
    }
    QDir().mkpath(app_dir + QStringLiteral("/data"));
    QFile seed(app_dir + QStringLiteral("/data/projects.json"));
    // Seeded with the untouched forms of both matters, which the checker expects back at indexes 0
    // and 1 in their changed forms.
    if (!seed.open(QIODevice::WriteOnly)
        || seed.write(QJsonDocument(QJsonArray{seed_project(false), big_project(false)}).toJson()) < 0) {
        say(QStringLiteral("FAIL: cannot write the starting projects file"));
        return 1;
    }
    // Closed before the app starts so the whole seed is on disk.
    seed.close();

    // -displayfd picks a free display and reports it once the server accepts connections.
    QProcess xvfb;
    die_with_parent(xvfb);
    // Declared after xvfb, so it is destroyed first and stops the server while the QProcess still
    // exists.
    const auto stop_xvfb = qScopeGuard([&] { stop(xvfb); });
    xvfb.setStandardErrorFile(QDir(out_dir).filePath(QStringLiteral("xvfb.log")));
    // -displayfd 1 makes Xvfb write its display number to its stdout, read below; -nolisten tcp
    // keeps it to local sockets, and -noreset keeps it from resetting when the last client leaves.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QByteArray display_number;
    const QDeadlineTimer xvfb_deadline(XVFB_TIMEOUT_MS);
    // Reads until a full line has arrived or time is up; qMax keeps the wait at least 1 ms as the
    // deadline nears, and the loop breaks early only when no data came and Xvfb has already
    // exited.
    while (!display_number.contains('\n') && !xvfb_deadline.hasExpired()) {
        if (!xvfb.waitForReadyRead(int(qMax<qint64>(1, xvfb_deadline.remainingTime())))
            && xvfb.state() == QProcess::NotRunning)
            break;
        display_number += xvfb.readAllStandardOutput();
    }
    // Drops the newline, so "99\n" becomes "99" and the display ":99".
    display_number = display_number.trimmed();
    if (display_number.isEmpty()) {
        say(QStringLiteral("FAIL: Xvfb did not start (%1); is the xvfb package installed?\n%2")
                .arg(xvfb.errorString(), tail(QDir(out_dir).filePath(QStringLiteral("xvfb.log")), 20)));
        return 1;
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(display_number);

    // Only what the program needs: nothing from the caller's desktop (input methods, scaling).
    QProcessEnvironment env;
    const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
    // Sanitizer options pass through so instrumented builds keep their settings; nothing else of
    // the caller's environment does.
    for (const char *name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (outer.contains(QLatin1String(name)))
            env.insert(QLatin1String(name), outer.value(QLatin1String(name)));
    // A fixed UTF-8 locale, independent of the caller's.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // xcb sends the program to the Xvfb display, and QT_PLUGIN_PATH lets it find the driver plugin
    // under the plugin root.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), plugin_root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    // The window's settings and other state of this machine stay out of the caller's home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), temp.path() + QStringLiteral("/state"));

    // Taken just before launch; the completed_at window and the PASS timing both count from here.
    const QDateTime started = QDateTime::currentDateTime();
    QProcess app;
    die_with_parent(app);
    // Destroyed before the Xvfb guard, so the app ends before its display goes away.
    const auto stop_app = qScopeGuard([&] { stop(app); });
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(temp.path()); // not the app folder: the data must follow the executable
    app.setProcessChannelMode(QProcess::MergedChannels);
    // Merged output goes to tarnwick.log in the output folder, which the failure messages tail.
    app.setStandardOutputFile(app_log);
    // -plugin loads the driver through Qt's generic plugin option; the part after the colon is the
    // output folder, where the result file is read from below.
    app.start(app_dir + QStringLiteral("/tarnwick"),
              {QStringLiteral("-plugin"), QLatin1String(PLUGIN_KEY) + QStringLiteral(":") + out_dir});
    // The session is still running at the limit: a screenshot of the root window is taken with
    // ImageMagick's import before the guards stop the app.
    if (!app.waitForFinished(APP_TIMEOUT_MS)) {
        const QString shot = QDir(out_dir).filePath(QStringLiteral("e2e-timeout.png"));
        QProcess grab;
        grab.start(QStringLiteral("import"),
                   {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), shot});
        if (!grab.waitForFinished(15000))
            stop(grab);
        say(QStringLiteral("FAIL: the session did not end within %1 s; screenshot %2\n--- %3 (tail)\n%4")
                .arg(APP_TIMEOUT_MS / 1000)
                .arg(shot, app_log, tail(app_log, 30)));
        return 1;
    }

    // The plugin's verdict comes first: without a result starting with PASS, the run fails
    // whatever the exit code.
    QFile result_file(QDir(out_dir).filePath(QLatin1String(RESULT_FILE)));
    const QString result = result_file.open(QIODevice::ReadOnly) ? QString::fromUtf8(result_file.readAll()) : QString();
    if (!result.startsWith(QStringLiteral("PASS"))) {
        say(QStringLiteral("FAIL: the driven session failed in %1 (exit code %2)\n%3\n--- %4 (tail)\n%5")
                .arg(out_dir)
                .arg(app.exitCode())
                .arg(result.isEmpty() ? QStringLiteral("(no result written; the plugin may not have loaded)") : result,
                     app_log, tail(app_log, 30)));
        return 1;
    }
    // A passing session must also end with a normal exit and code 0, so a crash or error while
    // shutting down fails the run.
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
        say(QStringLiteral("FAIL: the session passed but tarnwick ended badly (exit code %1)\n--- %2 (tail)\n%3")
                .arg(app.exitCode())
                .arg(app_log, tail(app_log, 40)));
        return 1;
    }

    // Checked only after a clean exit, so the file holds what the program wrote on its way out.
    const QStringList problems = check_projects_file(app_dir, started);
    if (!problems.isEmpty()) {
        // Copied out because the app folder sits inside the temporary folder, which is removed
        // when run returns.
        QFile::copy(app_dir + QStringLiteral("/data/projects.json"),
                    QDir(out_dir).filePath(QStringLiteral("projects.json")));
        say(QStringLiteral("FAIL: the projects file does not hold what was done (copy and %1 in %2):\n  %3")
                .arg(QLatin1String(FINAL_SHOT), out_dir, problems.join(QStringLiteral("\n  "))));
        return 1;
    }
    say(QStringLiteral("PASS: session on display %1 in %2 ms; log in %3")
            .arg(display)
            .arg(started.msecsTo(QDateTime::currentDateTime()))
            .arg(app_log));
    return 0;
}

} // namespace

// QCoreApplication is enough since the runner shows no window; it must exist before QProcess is
// used and before arguments() is read.
int main(int argc, char *argv[])
{
    QCoreApplication runner(argc, argv);
    return run(QCoreApplication::arguments());
}
