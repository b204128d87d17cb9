// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "store/codec.h"
#include "ui_test_support.h"
#include "widgets/dialogs.h"
#include "widgets/pill.h"
#include "widgets/project_card.h"
#include "widgets/task_card.h"
#include "widgets/unsaved_bar.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

// Faults on the disk, met through the program's own flows: the program keeps running, the user is
// told, and the previous projects file keeps every byte.

namespace {

const QByteArray FIXTURE
    = "[\n"
      "  {\"id\": \"aaaa0001\", \"name\": \"露营\", \"tasks\": [{\"id\": \"t1\", \"name\": \"买票\"}]},\n"
      "  {\"id\": \"bbbb0002\", \"name\": \"搬家\"}\n"
      "]";

void inject(const TempStore &store, const QString &fault)
{
    const QString file = store.file();
    if (fault == u"data is a file") {
        // Removes the data folder so that a plain file holding FIXTURE can be created at its path;
        // the program then finds a file where it expects a folder, and the test stops with qFatal
        // if that file cannot be made.
        QDir(store.data_dir()).removeRecursively();
        QFile in_the_way(store.data_dir());
        if (!in_the_way.open(QIODevice::WriteOnly))
            qFatal("cannot make the fault");
        in_the_way.write(FIXTURE);
    } else if (fault == u"read-only data folder") {
        ::chmod(QFile::encodeName(store.data_dir()).constData(), 0555);
    } else if (fault == u"projects file is a folder") {
        // The projects file is replaced by a folder, and the "inside" entry keeps that folder
        // non-empty so it cannot be removed as an empty directory.
        QFile::remove(file);
        QDir().mkpath(file + QStringLiteral("/inside"));
    } else if (fault == u"unreadable projects file") {
        ::chmod(QFile::encodeName(file).constData(), 0);
    } else if (fault == u"temporary file is a folder") {
        // Leaves the projects file intact and readable, but occupies the path of the projects file
        // plus ".tmp" with a non-empty folder.
        QDir().mkpath(file + QStringLiteral(".tmp/inside"));
    }
}

// Undoes only the permission faults, so that later reads and the temporary folders' cleanup work;
// folders made by inject stay, and the results of chmod are ignored for paths that are gone.
void heal(const TempStore &store)
{
    ::chmod(QFile::encodeName(store.data_dir()).constData(), 0755);
    ::chmod(QFile::encodeName(store.file()).constData(), 0644);
}

// What must survive: the bytes of whatever stood at the projects file's place (or at data/).
QByteArray precious(const TempStore &store, const QString &fault)
{
    // With "data is a file" the bytes at stake are those of the file standing in for data/,
    // otherwise those of the projects file.
    QFile f(fault == u"data is a file" ? store.data_dir() : store.file());
    // A folder has no bytes to compare, so a marker stands for it; if it were replaced by a file,
    // the comparison would fail.
    if (QFileInfo(f).isDir())
        return QByteArrayLiteral("<folder>");
    ::chmod(QFile::encodeName(f.fileName()).constData(), 0644);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<unreadable>");
}

} // namespace

// Each slot builds its own TempStore and MainWindow, so no state is carried from one row or slot
// to the next.
class TestFaultInjection : public QObject
{
    Q_OBJECT

private slots:
    // Gives 5 faults times 2 flows plus 3 task-toggle rows, 13 rows; each fault string must match
    // one that inject tests, or the row runs with no fault at all.
    void faults_are_survived_and_reported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("flow");
        const QStringList faults{"data is a file", "read-only data folder", "projects file is a folder",
                                 "unreadable projects file", "temporary file is a folder"};
        for (const QString &fault : faults)
            for (const char *flow : {"new project", "delete"})
                QTest::newRow(qPrintable(fault + QStringLiteral(" / ") + QLatin1String(flow))) << fault << flow;
        // The detail page saves what it loaded earlier; faults that only spoil reading are no fault for it.
        for (const char *fault : {"read-only data folder", "projects file is a folder", "temporary file is a folder"})
            QTest::newRow(qPrintable(QLatin1String(fault) + QStringLiteral(" / task toggle")))
                << fault << "task toggle";
    }

    // Loads FIXTURE, injects the fault, records the bytes at stake, runs one flow as an
    // unprivileged user, then requires exactly one message, unchanged bytes, a visible window and
    // the change still held in memory.
    void faults_are_survived_and_reported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, flow);
        TempStore store;
        store.write(FIXTURE);
        MainWindow window;
        window.show();
        // Opens the detail page of aaaa0001 while the disk is still sound, so its tasks are loaded
        // before the fault exists.
        if (flow == u"task toggle")
            emit window.list_page->project_selected(QStringLiteral("aaaa0001"));
        // Taken before the fault, as the baseline that the new-project and delete checks extend or
        // shrink.
        const QStringList cards_before = card_names(*window.list_page);

        inject(store, fault);
        const QByteArray before = precious(store, fault);
        if (fault == u"unreadable projects file")
            inject(store, fault); // precious() had to read it

        QStringList told;
        QPointer<QTimer> answer;
        // Records each box's text and re-arms itself, so a further box is counted in told rather
        // than left unanswered; answer always holds the timer armed last.
        std::function<void(QWidget *)> collect = [&](QWidget *box) {
            told << message_text(box);
            box->close();
            answer = answer_next_modal(collect); // a second box would be a second message
        };
        {
            // Mode bits do not stop a root process, so the flow runs under this guard; its scope
            // ends before heal and the checks.
            AsUnprivileged guard(store.base());
            if (flow == u"new project") {
                // The first modal is the new-project dialog; the collector for the failure message
                // is armed before accept, since accepting is what starts the save.
                answer_next_modal([&](QWidget *w) {
                    auto *dialog = qobject_cast<NewProjectDialog *>(w);
                    dialog->name_edit->setText(QStringLiteral("新的事情"));
                    answer = answer_next_modal(collect);
                    dialog->accept();
                });
                // Found by object name; if the button were renamed, findChild would return null
                // here.
                QTest::mouseClick(window.list_page->findChild<QPushButton *>(QStringLiteral("newProjectBtn")),
                                  Qt::LeftButton);
            } else if (flow == u"delete") {
                // Emits the signal the list page would send for deleting project bbbb0002 (搬家).
                answer = answer_next_modal(collect);
                emit window.list_page->project_deleted(QStringLiteral("bbbb0002"));
            } else {
                answer = answer_next_modal(collect);
                // Processes pending deferred deletions so that findChild meets the task card now
                // in use.
                flush_deferred_deletes();
                TaskCard *card = window.detail_page->findChild<TaskCard *>();
                QVERIFY(card);
                card->checkbox->click();
            }
            // Waits up to three seconds for the first message, then 50 ms more so that a second
            // box would have time to show and be counted.
            QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 3000);
            QTest::qWait(50);
        }
        // The timer armed for a further box is still waiting; deleting it keeps it from answering
        // a modal later on, and deleting a null QPointer does nothing.
        delete answer;
        heal(store);

        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("提示|保存失败：")), qPrintable(told[0]));
        // The bytes at stake are identical to those recorded just after the fault was made.
        QCOMPARE(precious(store, fault), before);
        QVERIFY(window.isVisible());
        if (flow == u"task toggle") {
            // The change stays in memory and on screen, and goes to disk with the next save that works.
            flush_deferred_deletes();
            QVERIFY(window.detail_page->findChild<TaskCard *>()->checkbox->isChecked());
        } else if (flow == u"new project") {
            // The change stays in memory and on screen, and goes to disk with the next save that works.
            QCOMPARE(card_names(*window.list_page), cards_before + QStringList{"新的事情"});
        } else {
            // In the delete flow only the card of 搬家 (bbbb0002) is gone, although the save failed.
            QStringList left = cards_before;
            left.removeOne(QStringLiteral("搬家"));
            QCOMPARE(card_names(*window.list_page), left);
        }
    }

    // Closing the window while a change is not in the file asks what to do; it never quits silently.
    void closing_with_an_unsaved_change_asks_first_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("closes");
        QTest::newRow("cancel") << "取消" << false;
        QTest::newRow("retry that fails again") << "重试保存" << false;
        // The "heal, " prefix marks the row where the data folder is made writable just before
        // retry is pressed.
        QTest::newRow("retry once the folder takes writes") << "heal, 重试保存" << true;
        QTest::newRow("save a copy elsewhere") << "另存为…" << true;
    }

    // Makes a save fail, so the change stays unsaved, then closes the window and answers the box
    // with the row's choice; the window closes only when the change reached the store or the copy.
    void closing_with_an_unsaved_change_asks_first()
    {
        QFETCH(QString, choice);
        QFETCH(bool, closes);
        TempStore store;
        store.write(FIXTURE);
        // Opened to every user so that the copy can be written under the unprivileged guard.
        QTemporaryDir elsewhere;
        ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777);
        const QString copy = elsewhere.path() + QStringLiteral("/副本.json");
        MainWindow window;
        window.show();
        // Read before the data folder turns read-only, as the bytes every row except the healing
        // one must keep.
        const QByteArray before = store.read();
        ::chmod(QFile::encodeName(store.data_dir()).constData(), 0555);
        {
            AsUnprivileged guard(store.base());
            // Closes the box of the failing save; the QPointer turns null once the timer is gone,
            // which the QTRY_VERIFY below waits for.
            QPointer<QTimer> told = answer_next_modal([](QWidget *box) { box->close(); });
            // Changes the document directly, without the UI, to set off a save that cannot
            // succeed.
            window.document->set_task_completed(QStringLiteral("aaaa0001"), QStringLiteral("t1"), true);
            QTRY_VERIFY(!told);
            QVERIFY(window.unsaved_bar->isVisible());
            QVERIFY2(unsaved_text(window.unsaved_bar).startsWith(QStringLiteral("有修改尚未保存：")),
                     qPrintable(unsaved_text(window.unsaved_bar)));

            // The box may still be on its way out when the file dialog is looked for.
            std::function<void(QWidget *)> choose_file = [&](QWidget *dialog) {
                // Re-arms itself until the modal that shows up is the file dialog.
                auto *files = qobject_cast<QFileDialog *>(dialog);
                if (!files) {
                    answer_next_modal(choose_file);
                    return;
                }
                // Typed, as a person would: a name selected by the program may still be on its way.
                files->setDirectory(elsewhere.path());
                // A child named fileNameEdit exists only in Qt's own widget dialog, so QVERIFY
                // fails if a native dialog is used instead.
                auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QFileInfo(copy).fileName());
                // accept is invoked as a slot through the meta-object system.
                QMetaObject::invokeMethod(files, "accept");
            };
            QString asked;
            answer_next_modal([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                asked = message_text(box);
                // Cancel must be both the default and the escape button, so pressing Enter or Esc
                // keeps the window and the change.
                QCOMPARE(box->defaultButton()->text(), QStringLiteral("取消"));
                QCOMPARE(box->escapeButton()->text(), QStringLiteral("取消"));
                const QString pressed = choice.startsWith(u"heal") ? QStringLiteral("重试保存") : choice;
                if (choice.startsWith(u"heal")) {
                    // Under the unprivileged guard the folder's mode cannot be changed, so root is
                    // taken for this step alone.
                    AsRoot root;
                    ::chmod(QFile::encodeName(store.data_dir()).constData(), 0777);
                }
                // Armed before the click, because pressing Save As opens the file dialog modally.
                if (choice == u"另存为…")
                    answer_next_modal(choose_file);
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == pressed)
                        button->click();
            });
            // Closing asks through the box answered above; the call returns after that box is
            // done.
            window.close();
            QVERIFY2(asked.contains(QStringLiteral("有修改尚未保存：")), qPrintable(asked));
        }
        QCOMPARE(window.isVisible(), !closes);
        // The JSON of the projects in memory, including the completed task t1, as the bytes a
        // successful save must hold.
        const QByteArray held = projects_to_json(window.document->projects());
        if (choice == u"另存为…") {
            QFile saved(copy);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), held);
        }
        // Only the healing row writes to the store; every other choice leaves its bytes exactly as
        // before.
        if (choice.startsWith(u"heal"))
            QCOMPARE(store.read(), held);
        else
            QCOMPARE(store.read(), before);
        heal(store);
    }

    // A session that ends without waiting for the user: the list goes to this machine's state
    // folder, and the next start names the file.
    void a_session_that_cannot_wait_leaves_the_list_in_a_refuge()
    {
        // Saves the list to a refuge in the state folder, then checks that the next start reports
        // that file once and only once.
        TempStore store;
        store.write(FIXTURE);
        QTemporaryDir state;
        // XDG_STATE_HOME points at a temporary folder for this scope, so the refuge is written to
        // its tarnwick subfolder.
        const ScopedEnvironment state_home("XDG_STATE_HOME", QFile::encodeName(state.path()));
        MainWindow window;
        // The rename makes the list in memory differ from the file on disk.
        window.document->rename_project(QStringLiteral("bbbb0002"), QStringLiteral("改了名"));
        QVERIFY(window.save_to_refuge());
        const QStringList refuges
            = QDir(state.path() + QStringLiteral("/tarnwick")).entryList({QStringLiteral("unsaved-*.json")});
        // Exactly one file matching unsaved-*.json, holding the JSON of the projects in memory.
        QCOMPARE(refuges.size(), 1);
        const QString refuge = state.path() + QStringLiteral("/tarnwick/") + refuges[0];
        QFile kept(refuge);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), projects_to_json(window.document->projects()));

        QString told;
        answer_next_modal([&](QWidget *box) {
            told = message_text(box);
            box->close();
        });
        // This report must name the refuge's full path in its box.
        report_refuges_at_start(&window);
        QVERIFY2(told.contains(refuge), qPrintable(told));
        // Told once.
        QPointer<QTimer> second = answer_next_modal([&](QWidget *box) {
            told.clear();
            box->close();
        });
        report_refuges_at_start(&window);
        QTest::qWait(50);
        QVERIFY(!told.isEmpty());
        // The timer never fired, so it is deleted here rather than left to answer a later modal.
        delete second;
    }

    void damaged_file_is_kept_and_named_once()
    {
        TempStore store;
        // The array and the object are never closed, so the file cannot be parsed, and the list
        // starts with no cards.
        const QByteArray damaged = "[{\"id\": \"aaaa0001\", \"name\": \"露营\"";
        store.write(damaged);
        MainWindow window;
        window.show();
        QVERIFY(card_names(*window.list_page).isEmpty());

        QStringList told;
        // name is captured by value, so the inner handler does not depend on the argument's
        // lifetime; each call waits 200 ms for the save and any box.
        auto add_project = [&](const QString &name) {
            answer_next_modal([&, name](QWidget *w) {
                auto *dialog = qobject_cast<NewProjectDialog *>(w);
                dialog->name_edit->setText(name);
                answer_next_modal([&](QWidget *box) {
                    told << message_text(box);
                    box->close();
                });
                dialog->accept();
            });
            QTest::mouseClick(window.list_page->findChild<QPushButton *>(QStringLiteral("newProjectBtn")),
                              Qt::LeftButton);
            QTest::qWait(200);
        };
        add_project(QStringLiteral("第一件"));
        // The first save over the damaged file leaves exactly one projects.json.damaged-* copy,
        // holding the damaged bytes unchanged.
        const QStringList copies
            = QDir(store.data_dir()).entryList({QStringLiteral("projects.json.damaged-*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QFile kept(store.data_dir() + QLatin1Char('/') + copies[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        QCOMPARE(told.size(), 1);
        // The message starts with the prefix 提示| and contains the full path of the kept copy.
        QVERIFY2(told[0].startsWith(QStringLiteral("提示|")) && told[0].contains(kept.fileName()), qPrintable(told[0]));
        // Nothing is recovered from the damaged file; only the new project is listed.
        QCOMPARE(card_names(*window.list_page), QStringList{"第一件"});

        add_project(QStringLiteral("第二件"));
        // The second save shows no further message and makes no second copy.
        QCOMPARE(told.size(), 1);
        QCOMPARE(QDir(store.data_dir()).entryList({QStringLiteral("projects.json.damaged-*")}, QDir::Files).size(), 1);
        QCOMPARE(card_names(*window.list_page), (QStringList{"第一件", "第二件"}));
    }
};

// Creates the application object and runs every private slot, each data-driven slot once per row.
QTEST_MAIN(TestFaultInjection)
#include "test_fault_injection.moc"
