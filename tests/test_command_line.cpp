// SPDX-License-Identifier: GPL-3.0-or-later

#include "command_line.h"
#include "single_instance.h"
#include "test_support.h"

#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

namespace {

constexpr int START_TIMEOUT_MS = 30000; // a start-up on a loaded machine

// The defaults (exit code -1, empty output) are what run_program returns for a run that timed out,
// so a hang reads like a crash.
struct Run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// The real program with `arguments` to its end, in `env` (offscreen when not said otherwise).
Run run_program(const QStringList &arguments, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
    // On timeout the child is killed and reaped before returning, so no stray program outlives the
    // test.
    if (!program.waitForFinished(START_TIMEOUT_MS)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    // A crash counts as -1, so it can never pass as exit code 0 or 2.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1, program.readAllStandardOutput(),
            program.readAllStandardError()};
}

} // namespace

// Most cases start the built program as a child process at TARNWICK_PROGRAM; hidden_is_an_option
// calls read_options in-process instead.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Answered before any window: no display, no platform plugin.
    void help_and_version_need_no_display()
    {
        // With these removed, a program that needed a display or platform plugin before answering
        // would fail, yet exit code 0 and the exact text are still required.
        QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            bare.remove(QLatin1String(name));

        const Run version = run_program({QStringLiteral("--version")}, bare);
        QCOMPARE(version.exit_code, 0);
        // The output must be exactly the name, the build's version string and one newline, with
        // nothing else on standard output.
        QCOMPARE(version.out, QByteArray("Tarnwick " TARNWICK_VERSION "\n"));
        QCOMPARE(run_program({QStringLiteral("-v")}, bare).out, version.out);

        const Run help = run_program({QStringLiteral("--help")}, bare);
        QCOMPARE(help.exit_code, 0);
        QCOMPARE(QString::fromUtf8(help.out), help_text());
        // Every option, and only those that exist.
        const QString text = help_text();
        // Option lines are collected from the options heading up to the first blank line, then
        // compared against the fixed list below, so an option added without its help line, or a
        // stale help line, fails.
        const qsizetype from = text.indexOf(QStringLiteral("选项：\n"));
        QVERIFY(from >= 0);
        QStringList listed;
        // Only lines starting with two spaces and a dash count as options; trimmed, each must
        // match word for word and in order.
        for (const QString &line : text.mid(from).section(QStringLiteral("\n\n"), 0, 0).split(u'\n'))
            if (line.startsWith(QStringLiteral("  -")))
                listed << line.trimmed();
        QCOMPARE(listed, (QStringList{QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
                                      QStringLiteral("--data <文件夹>"), QStringLiteral("--hidden")}));
        QVERIFY(help_text().startsWith(QStringLiteral("用法：tarnwick [选项]\n")));
        QCOMPARE(run_program({QStringLiteral("-h")}, bare).out, help.out);
    }

    // --hidden is taken, beside --data, and is off unless given.
    void hidden_is_an_option()
    {
        const QString program = QStringLiteral("tarnwick");
        // Uses the --data=value form, so the equals-sign spelling is checked alongside --hidden.
        const StartOptions hidden = read_options({program, QStringLiteral("--hidden"), QStringLiteral("--data=d")});
        QVERIFY2(hidden.error.isEmpty(), qPrintable(hidden.error));
        QVERIFY(hidden.hidden);
        QCOMPARE(hidden.data, QStringLiteral("d"));
        // The program name alone sets nothing, so hidden defaults to false.
        QVERIFY(!read_options({program}).hidden);
    }

    // A command line that cannot be followed ends the start, said on standard error, before any
    // data folder is touched.
    void a_wrong_command_line_is_refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")} << "未知选项「colour」";
        QTest::newRow("--data without a folder")
            << QStringList{QStringLiteral("--data")} << "选项 --data 需要一个文件夹";
        QTest::newRow("--data= with nothing") << QStringList{QStringLiteral("--data=")} << "选项 --data 需要一个文件夹";
        QTest::newRow("an argument") << QStringList{QStringLiteral("list.json")} << "多余的参数「list.json」";
        // <base> is a placeholder that the test replaces with its temporary folder in both the
        // arguments and the expected message.
        QTest::newRow("--data naming a file") << QStringList{QStringLiteral("--data"), QStringLiteral("<base>/file")}
                                              << "数据文件夹「<base>/file」不是文件夹";
    }

    void a_wrong_command_line_is_refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir base;
        // The file gives the "naming a file" row something that exists but is not a folder, and
        // lets the test check it is left untouched.
        write_file(base.filePath(QStringLiteral("file")), "kept");
        arguments.replaceInStrings(QStringLiteral("<base>"), base.path());
        said.replace(QStringLiteral("<base>"), base.path());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The environment points at a data folder that must never be created; the listing below
        // proves it was not.
        env.insert(QStringLiteral("TARNWICK_DATA_DIR"), base.filePath(QStringLiteral("data")));
        const Run run = run_program(arguments, env);
        // Exit code 2 marks a refused command line, distinct from 0 for help or version and -1 for
        // a crash or timeout.
        QCOMPARE(run.exit_code, 2);
        // The message must appear as its own line, prefixed with the program name and a full-width
        // colon.
        QVERIFY2(run.err.contains(QStringLiteral("tarnwick：%1\n").arg(said).toUtf8()), run.err.constData());
        // Only the prepared file may remain, so any folder or lock created before the refusal
        // fails the test.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("file")});
        QCOMPARE(read_file(base.filePath(QStringLiteral("file"))), QByteArray("kept"));
    }

    // The folder that --data, TARNWICK_DATA_DIR or the settings name is the one the program holds.
    void the_chosen_data_folder_is_used_data()
    {
        // An empty environment or remembered value means the variable is unset or no settings file
        // is written for that row.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("remembered"); // chosen in the settings of this machine
        QTest::newRow("--data") << QStringList{QStringLiteral("--data"), QStringLiteral("<base>/chosen")} << ""
                                << "<base>/chosen"
                                << "";
        // The rows together fix precedence: --data over TARNWICK_DATA_DIR, and either one over the
        // folder remembered in the settings.
        QTest::newRow("--data=, over the environment")
            << QStringList{QStringLiteral("--data=<base>/chosen")} << "<base>/env"
            << "<base>/chosen"
            << "";
        QTest::newRow("TARNWICK_DATA_DIR") << QStringList{} << "<base>/env"
                                           << "<base>/env"
                                           << "";
        QTest::newRow("remembered") << QStringList{} << ""
                                    << "<base>/chosen"
                                    << "<base>/chosen";
        QTest::newRow("TARNWICK_DATA_DIR over the remembered") << QStringList{} << "<base>/env"
                                                               << "<base>/env"
                                                               << "<base>/chosen";
        QTest::newRow("--data over the remembered")
            << QStringList{QStringLiteral("--data"), QStringLiteral("<base>/chosen")} << ""
            << "<base>/chosen"
            << "<base>/other";
    }

    void the_chosen_data_folder_is_used()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, used);
        QFETCH(QString, remembered);
        QTemporaryDir base;
        // The config folder becomes XDG_CONFIG_HOME, so only the settings file written here can
        // name a remembered folder.
        QTemporaryDir config;
        arguments.replaceInStrings(QStringLiteral("<base>"), base.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited variable is removed so that the row alone decides the environment.
        env.remove(QStringLiteral("TARNWICK_DATA_DIR"));
        if (!environment.isEmpty())
            env.insert(QStringLiteral("TARNWICK_DATA_DIR"), environment.replace(QStringLiteral("<base>"), base.path()));
        used.replace(QStringLiteral("<base>"), base.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        if (!remembered.isEmpty()) {
            remembered.replace(QStringLiteral("<base>"), base.path());
            // The remembered folder is made by the test, which is why it is expected in the
            // listing even when another folder is used.
            QVERIFY(QDir().mkpath(remembered));
            QVERIFY(QDir().mkpath(config.path() + QStringLiteral("/tarnwick")));
            write_file(config.path() + QStringLiteral("/tarnwick/settings.ini"),
                       "[data]\nfolder=" + remembered.toUtf8() + '\n');
        }

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
        QVERIFY(program.waitForStarted(START_TIMEOUT_MS));
        // The guard runs on every exit from this test, including a failed check, so the
        // long-running program is always killed.
        const auto stop = qScopeGuard([&program, &used] {
            program.kill();
            program.waitForFinished();
            // A killed program leaves its socket behind.
            QLocalServer::removeServer(SingleInstance::server_name(used));
        });
        const QString lock = SingleInstance::lock_path(used);
        // Waits until the lock appears or the program stops, whichever comes first; on failure,
        // standard error explains why.
        QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(lock) || program.state() != QProcess::Running; },
                                 START_TIMEOUT_MS),
                 program.readAllStandardError().constData());
        QVERIFY2(QFileInfo::exists(lock), program.readAllStandardError().constData());
        // For example, in the "--data over the remembered" row both chosen and other appear, other
        // only because the test made it; in the "remembered" row the two names coincide and appear
        // once.
        QStringList made{QFileInfo(used).fileName()};
        if (!remembered.isEmpty() && remembered != used)
            made << QFileInfo(remembered).fileName();
        made.sort();
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), made);
        // The used folder must stay empty, hidden entries included, so the program writes nothing
        // into it at start-up and its lock lies outside it.
        QVERIFY(QDir(used).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
};

// The program runs as a separate process, so this test binary needs no GUI application.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
