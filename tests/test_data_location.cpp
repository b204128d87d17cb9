// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/data_location.h"
#include "test_support.h"

#include "store/machine_state.h"

#include <QScopeGuard>
#include <QTest>

// Lets DataDirRule be a column type in the data-driven table.
Q_DECLARE_METATYPE(DataDirRule)

// Which data folder a start chooses, from its command line, its environment and where its program
// lies. Paths in the table: "<base>" is a fresh folder holding rw/ (writable by anyone), ro/
// (read-only) and kept/ (read-only, with data/ beside the program from an earlier start).
class TestDataLocation : public QObject
{
    Q_OBJECT

private slots:
    // The rows show the order of precedence: the option first, then the environment, then a
    // remembered folder that exists, then a data folder beside the program, and last a folder
    // under the user data folder. passed_over is empty unless a remembered folder was skipped.
    void the_data_folder_is_chosen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("xdg_data_home");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<DataDirRule>("rule");
        QTest::addColumn<QString>("remembered");  // chosen in the settings earlier
        QTest::addColumn<QString>("passed_over"); // the remembered folder, not used

        const auto beside = DataDirRule::beside_program;
        const auto user = DataDirRule::user_data;
        // A writable program folder gets a data folder inside it.
        QTest::newRow("writable program folder") << ""
                                                 << ""
                                                 << "<base>/rw"
                                                 << "/x/share"
                                                 << "<base>/rw/data" << beside << ""
                                                 << "";
        // A program folder the user cannot write to falls back to the program's own folder under
        // XDG_DATA_HOME.
        QTest::newRow("read-only program folder") << ""
                                                  << ""
                                                  << "<base>/ro"
                                                  << "/x/share"
                                                  << "/x/share/tarnwick" << user << ""
                                                  << "";
        // Unset and relative values of XDG_DATA_HOME are both ignored in favour of .local/share
        // under home, as the XDG base directory rules require.
        QTest::newRow("XDG_DATA_HOME unset") << ""
                                             << ""
                                             << "<base>/ro"
                                             << ""
                                             << "/home/u/.local/share/tarnwick" << user << ""
                                             << "";
        QTest::newRow("XDG_DATA_HOME relative") << ""
                                                << ""
                                                << "<base>/ro"
                                                << "x/share"
                                                << "/home/u/.local/share/tarnwick" << user << ""
                                                << "";
        // The path is cleaned: /x/../y//share/ loses the dot-dot step, the doubled slash and the
        // trailing slash, giving /y/share.
        QTest::newRow("XDG_DATA_HOME with dots") << ""
                                                 << ""
                                                 << "<base>/ro"
                                                 << "/x/../y//share/"
                                                 << "/y/share/tarnwick" << user << ""
                                                 << "";
        // An earlier start's data stays where it is, although the folder is read-only now.
        QTest::newRow("data kept beside a read-only program") << ""
                                                              << ""
                                                              << "<base>/kept"
                                                              << "/x/share"
                                                              << "<base>/kept/data" << beside << ""
                                                              << "";
        // Root may write there, but an installed program's folder is never written.
        QTest::newRow("installed in /usr/bin") << ""
                                               << ""
                                               << "/usr/bin"
                                               << "/x/share"
                                               << "/x/share/tarnwick" << user << ""
                                               << "";
        QTest::newRow("environment over a writable program folder") << ""
                                                                    << "/srv/matters"
                                                                    << "<base>/rw"
                                                                    << "/x/share"
                                                                    << "/srv/matters" << DataDirRule::environment << ""
                                                                    << "";
        // A relative value is resolved against working_dir and then cleaned: /work/dir plus
        // sync/../matters gives /work/dir/matters.
        QTest::newRow("environment relative to the working folder")
            << ""
            << "sync/../matters"
            << "<base>/ro"
            << ""
            << "/work/dir/matters" << DataDirRule::environment << ""
            << "";
        // The option is cleaned too, losing its trailing slash, and it wins over the environment.
        QTest::newRow("option over the environment") << "/a/b/"
                                                     << "/srv/matters"
                                                     << "<base>/rw"
                                                     << ""
                                                     << "/a/b" << DataDirRule::option << ""
                                                     << "";
        const auto remembered = DataDirRule::remembered;
        // A remembered folder that exists wins over a writable program folder.
        QTest::newRow("remembered over a writable program folder") << ""
                                                                   << ""
                                                                   << "<base>/rw"
                                                                   << ""
                                                                   << "<base>/chosen" << remembered << "<base>/chosen"
                                                                   << "";
        // The remembered path is cleaned before it is used: <base>/rw/..//chosen/ becomes
        // <base>/chosen.
        QTest::newRow("remembered, written with dots") << ""
                                                       << ""
                                                       << "<base>/ro"
                                                       << ""
                                                       << "<base>/chosen" << remembered << "<base>/rw/..//chosen/"
                                                       << "";
        // Both the environment and the option win over a remembered folder, and the remembered
        // folder is then not reported as passed over.
        QTest::newRow("environment over the remembered")
            << ""
            << "/srv/matters"
            << "<base>/rw"
            << ""
            << "/srv/matters" << DataDirRule::environment << "<base>/chosen"
            << "";
        QTest::newRow("option over the remembered") << "/a/b"
                                                    << ""
                                                    << "<base>/rw"
                                                    << ""
                                                    << "/a/b" << DataDirRule::option << "<base>/chosen"
                                                    << "";
        // Never made anew: a medium not mounted would seem to have lost every matter.
        QTest::newRow("remembered folder gone") << ""
                                                << ""
                                                << "<base>/rw"
                                                << ""
                                                << "<base>/rw/data" << beside << "<base>/gone"
                                                << "<base>/gone";
        // A remembered path that names a file, or one that is relative, is skipped like a missing
        // folder and reported in passed_over, and the choice falls to the next rule.
        QTest::newRow("remembered names a file") << ""
                                                 << ""
                                                 << "<base>/ro"
                                                 << "/x/share"
                                                 << "/x/share/tarnwick" << user << "<base>/file"
                                                 << "<base>/file";
        QTest::newRow("remembered relative") << ""
                                             << ""
                                             << "<base>/ro"
                                             << "/x/share"
                                             << "/x/share/tarnwick" << user << "chosen"
                                             << "chosen";
        // A name as it is: nothing in it is expanded.
        QTest::newRow("option relative to the working folder") << "$(touch x); *"
                                                               << ""
                                                               << "<base>/rw"
                                                               << ""
                                                               << "/work/dir/$(touch x); *" << DataDirRule::option << ""
                                                               << "";
    }

    void the_data_folder_is_chosen()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QString, program);
        QFETCH(QString, xdg_data_home);
        QFETCH(QString, expected);
        QFETCH(DataDirRule, rule);
        QFETCH(QString, remembered);
        QFETCH(QString, passed_over);

        // A fresh temporary folder for each row, so permission changes made for one row cannot
        // affect another.
        QTemporaryDir base;
        // Takes the path by value and replaces the marker in that copy. Paths without the marker,
        // such as /usr/bin, pass through unchanged.
        const auto in_base = [&base](QString path) { return path.replace(QStringLiteral("<base>"), base.path()); };
        using P = QFile::Permission;
        // Everyone may read and enter, and no one may write.
        const QFile::Permissions read_only
            = P::ReadOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther;
        // Making kept/data also makes kept. chosen exists for the remembered rows, and gone is
        // never made.
        for (const QString &folder :
             {QStringLiteral("rw"), QStringLiteral("ro"), QStringLiteral("kept/data"), QStringLiteral("chosen")})
            QVERIFY(QDir(base.path()).mkpath(folder));
        // The target of the row whose remembered path names a file.
        write_file(base.filePath(QStringLiteral("file")), "not a folder\n");
        QVERIFY(QFile::setPermissions(base.filePath(QStringLiteral("rw")),
                                      read_only | P::WriteOwner | P::WriteGroup | P::WriteOther));
        // ro and kept lose write access only after kept/data exists, so an earlier start's data
        // sits beside a read-only program.
        QVERIFY(QFile::setPermissions(base.filePath(QStringLiteral("ro")), read_only));
        QVERIFY(QFile::setPermissions(base.filePath(QStringLiteral("kept")), read_only));
        // Declared after base, so it runs first at scope end, even after a failed check, and gives
        // the owner write access back before the temporary folder is deleted.
        const auto writable_again = qScopeGuard([&base] {
            for (const QString &folder : {QStringLiteral("ro"), QStringLiteral("kept")})
                QFile::setPermissions(base.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        // Home and working folder are fixed, so the expected paths do not depend on the machine
        // that runs the test.
        const DataDirInputs inputs{
            .option = option,
            .environment = environment,
            .remembered = in_base(remembered),
            .program_dir = in_base(program),
            .xdg_data_home = xdg_data_home,
            .home = QStringLiteral("/home/u"),
            .working_dir = QStringLiteral("/work/dir"),
        };
        DataDirChoice chosen;
        // Only program folders under the marker are judged under AsUnprivileged. The /usr/bin row
        // runs with the test's own rights, so its outcome has to come from where the program lies
        // rather than from permission bits.
        if (program.startsWith(u"<base>")) {
            // Root writes through any permission bit: the folders are judged as an ordinary user.
            const AsUnprivileged unprivileged(base.path());
            chosen = choose_data_dir(inputs);
        } else {
            chosen = choose_data_dir(inputs);
        }
        // The expected folder and passed_over get the same marker substitution as the inputs.
        QCOMPARE(chosen.dir, in_base(expected));
        QCOMPARE(chosen.rule, rule);
        QCOMPARE(chosen.passed_over, in_base(passed_over));
        // Choosing makes nothing.
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("rw/data"))));
    }

    // This machine's settings keep the choice, beside the settings already there; the data folder
    // holds none of it.
    void the_chosen_folder_is_remembered_on_this_machine()
    {
        QTemporaryDir base;
        // XDG_CONFIG_HOME points into the temporary folder, so the settings this test reads and
        // writes are its own.
        const ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(base.filePath(QStringLiteral("config"))));
        // With no settings file yet, nothing is remembered and an empty string comes back.
        QCOMPARE(remembered_data_dir(), QString());
        const QString settings = base.filePath(QStringLiteral("config/tarnwick/settings.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        // An existing setting in another group must survive the write.
        write_file(settings, "[window]\nmaximized=true\n");
        const QString chosen = base.filePath(QStringLiteral("同步/数据"));
        // Stored with a trailing slash, the folder comes back without it.
        QVERIFY(remember_data_dir(chosen + u'/'));
        QCOMPARE(remembered_data_dir(), chosen);
        // data_dir_inputs reads the remembered folder from the same settings, so a start sees the
        // choice.
        QCOMPARE(data_dir_inputs(QString()).remembered, chosen);
        QVERIFY(read_file(settings).contains("maximized=true"));
        // Only config appears in base: remembering a folder does not create it.
        QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"config"});
    }

    // A relative XDG_CONFIG_HOME is ignored in favour of .config under the home folder, while an
    // absolute XDG_STATE_HOME is used as given. Each result gets the program's folder name
    // appended.
    void the_base_folders_follow_the_xdg_rules()
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
        const ScopedEnvironment state("XDG_STATE_HOME", "/var/tmp/state");
        QCOMPARE(machine_config_dir(), QDir::homePath() + QStringLiteral("/.config/tarnwick"));
        QCOMPARE(machine_state_dir(), QStringLiteral("/var/tmp/state/tarnwick"));
    }
};

// GUI-less, because choosing and remembering a folder show no window.
QTEST_GUILESS_MAIN(TestDataLocation)
#include "test_data_location.moc"
