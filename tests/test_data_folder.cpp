// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "store/data_location.h"
#include "store/json_store.h"
#include "test_support.h"
#include "ui_test_support.h"
#include "widgets/data_folder_dialog.h"
#include "widgets/settings_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Everything in a folder with its bytes and modification time.
QStringList snapshot(const QString &dir)
{
    // Each entry becomes one string of name, modification time to the millisecond and base64
    // contents, so two snapshots compare equal only if no file was added, removed, rewritten or
    // even touched, hidden files included.
    QStringList entries;
    for (const QFileInfo &entry :
         QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        entries << entry.fileName() + u' ' + entry.lastModified().toString(Qt::ISODateWithMs) + u' '
                       + QString::fromLatin1(read_file(entry.filePath()).toBase64());
    }
    return entries;
}

// The texts of the message boxes that open while `step` runs, each closed as it comes.
QStringList boxes_during(const std::function<void()> &step)
{
    // The texts collect in the order the boxes appeared.
    QStringList said;
    // A QPointer, so that if the timer has already been destroyed when the step ends, the delete
    // below gets null rather than a dangling pointer.
    QPointer<QTimer> answer;
    // After closing a box, the handler arms itself again for the next modal, so a run of boxes
    // opened one after another is answered. It refers to itself by reference, which is why it is a
    // named std::function.
    std::function<void(QWidget *)> collect = [&](QWidget *box) {
        said << message_text(box);
        box->close();
        answer = answer_next_modal(collect);
    };
    // Armed before the step runs, because a modal box blocks inside the step until something
    // closes it.
    answer = answer_next_modal(collect);
    step();
    // Events keep being processed for a short while after the step returns, so a box opened by
    // queued work is still collected.
    QTest::qWait(100);
    // Removes the timer still waiting, so it cannot close a modal that a later step opens.
    delete answer;
    return said;
}

// A data folder with a projects file and an archive, as a user's.
void fill(const TempStore &store)
{
    store.write_fixture(QStringLiteral("list_search.json"));
    // The archive fixture is larger than the projects fixture; a_failed_move_changes_nothing
    // checks this before relying on it.
    write_file(store.data_dir() + QStringLiteral("/archive.json"),
               fixture_bytes(QStringLiteral("store_unknown_members_written.json")));
}

} // namespace

// Drives the data folder dialog and the main window's change of folder from outside, then checks
// both folders on disk, the folder remembered on this machine and whether the window closed.
class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    // Each row types a path into the dialog and expects which of the two buttons is enabled and a
    // phrase that the verdict label contains.
    void the_dialog_judges_the_folder_data()
    {
        QTest::addColumn<QString>("typed"); // "<base>" is the test's folder, the data folder its data/
        QTest::addColumn<bool>("may_open");
        QTest::addColumn<bool>("may_move");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("nothing typed") << "" << false << false << "「打开」使用该文件夹里的数据";
        QTest::newRow("the folder in use") << "<base>/data/" << false << false << "这就是当前的数据文件夹。";
        // The link resolves to the folder in use, so it is judged the same folder and both buttons
        // stay off.
        QTest::newRow("the folder in use through a link")
            << "<base>/link" << false << false << "这就是当前的数据文件夹。";
        QTest::newRow("a file") << "<base>/file" << false << false << "不是文件夹。";
        // synced already holds a projects file, so only opening is allowed. The empty folder and
        // the folder not made yet allow both actions.
        QTest::newRow("a folder with data") << "<base>/synced" << true << false << "该文件夹里已有数据";
        QTest::newRow("an empty folder") << "<base>/empty" << true << true << "该文件夹里还没有数据";
        QTest::newRow("a folder not made yet") << "<base>/new/folder" << true << true << "将会新建";
    }

    // A move never copies over data that is there: that folder can only be opened.
    void the_dialog_judges_the_folder()
    {
        QFETCH(QString, typed);
        QFETCH(bool, may_open);
        QFETCH(bool, may_move);
        QFETCH(QString, verdict);
        TempStore store;
        fill(store);
        const QString base = store.base();
        // Every path the table names is made here except new/folder, which has to stay absent.
        QVERIFY(QFile::link(store.data_dir(), base + QStringLiteral("/link")));
        write_file(base + QStringLiteral("/file"), "a file\n");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/synced")));
        write_file(base + QStringLiteral("/synced/projects.json"), "[]\n");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/empty")));

        DataFolderDialog dialog(store.data_dir(), QString());
        // The marker is replaced before typing, so the rows do not depend on where the temporary
        // folder lies.
        type_text(dialog.folder_edit(), typed.replace(QStringLiteral("<base>"), base));
        QCOMPARE(dialog.open_button()->isEnabled(), may_open);
        QCOMPARE(dialog.move_button()->isEnabled(), may_move);
        // Matched as a substring, so each row gives only a telling part of the label.
        const auto *shown = dialog.findChild<QLabel *>(QStringLiteral("dataFolderVerdict"));
        QVERIFY2(shown->text().contains(verdict), qPrintable(shown->text()));
    }

    // Through "设置" and "数据文件夹…": copied, read back, remembered; the old folder as it was and
    // named; the window closes for the start on the new one.
    void moving_the_data_through_the_settings()
    {
        TempStore store;
        fill(store);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken before the window does anything, so the comparison at the end shows that the move
        // left the old folder exactly as it was.
        const QStringList old_folder = snapshot(store.data_dir());
        // A non-ASCII path whose parent does not exist yet, so the move must create both levels.
        const QString target = store.base() + QStringLiteral("/同步/数据");
        QSignalSpy closed(&window, &MainWindow::closed);

        QString told;
        // The modals nest: settings, then the data folder dialog opened from it, then the box the
        // move shows. Each handler arms the next one before its click, because that click blocks
        // until the nested modal closes.
        answer_next_modal([&](QWidget *settings) {
            QVERIFY(qobject_cast<SettingsDialog *>(settings));
            answer_next_modal([&](QWidget *shown) {
                auto *dialog = qobject_cast<DataFolderDialog *>(shown);
                QVERIFY(dialog);
                QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("currentDataFolder"))->text(), store.data_dir());
                type_text(dialog->folder_edit(), target);
                answer_next_modal([&](QWidget *box) {
                    told = message_text(box);
                    box->close();
                });
                QTest::mouseClick(dialog->move_button(), Qt::LeftButton);
            });
            QTest::mouseClick(settings->findChild<QPushButton *>(QStringLiteral("dataFolderBtn")), Qt::LeftButton);
        });
        // Starts the whole chain and returns only after every nested modal has been answered.
        window.open_settings();

        QCOMPARE(told, QStringLiteral("提示|数据已复制到「%1」，并已核对无误。\n\n原来的文件夹「%2」保持原样，"
                                      "确认新文件夹无误后可以自行删除它。\n\nTarnwick 现在在新文件夹上重新启动。")
                           .arg(target, store.data_dir()));
        // Both files must arrive byte for byte.
        for (const QString name : {"projects.json", "archive.json"})
            QCOMPARE(read_file(target + u'/' + name), read_file(store.data_dir() + u'/' + name));
        // The target holds nothing beyond the two files, not even a temporary file.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"archive.json", "projects.json"}));
        QCOMPARE(snapshot(store.data_dir()), old_folder);
        // The target is both stored in this machine's settings and handed to the window for its
        // next start, and the window closes once.
        QCOMPARE(remembered_data_dir(), target);
        QCOMPARE(window.next_data_dir(), target);
        QCOMPARE(closed.count(), 1);
    }

    // Another folder's own data (a synced one): nothing is copied, the choice is remembered.
    void opening_another_folder()
    {
        TempStore store;
        fill(store);
        const QString other = store.base() + QStringLiteral("/synced");
        QVERIFY(QDir().mkpath(other));
        // An empty project list is enough for the folder to count as holding data.
        write_file(other + QStringLiteral("/projects.json"), "[]\n");
        const QStringList other_before = snapshot(other);
        MainWindow window;
        window.show();
        QSignalSpy closed(&window, &MainWindow::closed);
        // Calls change_data_folder directly, without the dialogs; recording the boxes lets the
        // check below require that none opened.
        const QStringList said = boxes_during([&] {
            window.change_data_folder({DataFolderRequest::Action::open, other});
        });
        QCOMPARE(said, QStringList());
        // The other folder's data is used as it is, neither copied over nor rewritten.
        QCOMPARE(snapshot(other), other_before);
        QCOMPARE(remembered_data_dir(), other);
        QCOMPARE(window.next_data_dir(), other);
        QCOMPARE(closed.count(), 1);
    }

    void a_failed_move_changes_nothing_data()
    {
        QTest::addColumn<bool>("read_only"); // the new folder; else the disk fills at the archive
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only folder") << true << "（没有权限）";
        // The size limit is the projects file's size, so the first file fits and the archive does
        // not.
        QTest::newRow("disk full at the second file") << false << "无法写入临时文件";
    }

    // Nothing half-moved: no copy stays in the new folder, nothing is remembered, the window stays
    // on the old folder, which is as it was.
    void a_failed_move_changes_nothing()
    {
        QFETCH(bool, read_only);
        QFETCH(QString, why);
        TempStore store;
        fill(store);
        const QString target = store.base() + QStringLiteral("/target");
        QVERIFY(QDir().mkpath(target));
        MainWindow window;
        window.show();
        const QStringList old_folder = snapshot(store.data_dir());
        QSignalSpy closed(&window, &MainWindow::closed);
        // The owner may read and enter the target but not write to it.
        if (read_only)
            QVERIFY(
                QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // The limit set below fails the move at the archive only if the archive is the larger
        // file, which the next line checks first.
        const qint64 projects_size = QFileInfo(store.file()).size();
        QVERIFY(projects_size < QFileInfo(store.data_dir() + QStringLiteral("/archive.json")).size());

        QStringList said;
        {
            // Root writes through any permission bit.
            std::optional<AsUnprivileged> unprivileged;
            // Both guards live only in this block, so the checks after it run with the test's
            // normal rights and no size limit.
            std::optional<FileSizeLimit> small_disk;
            if (read_only)
                unprivileged.emplace(store.base());
            else
                small_disk.emplace(projects_size);
            said = boxes_during([&] { window.change_data_folder({DataFolderRequest::Action::move, target}); });
        }
        // Exactly one box: it starts with the target, names the cause and ends by saying that
        // nothing was copied and that the old folder stays in use.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral("提示|数据未能移到「%1」：").arg(target)),
                 qPrintable(said.first()));
        QVERIFY2(said.first().contains(why), qPrintable(said.first()));
        QVERIFY2(said.first().endsWith(
                     QStringLiteral("没有复制任何文件；原文件夹 %1 保持原样，程序继续使用它。").arg(store.data_dir())),
                 qPrintable(said.first()));
        // No partial copy remains in the target.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(snapshot(store.data_dir()), old_folder);
        // Empty values here mean the failure changed neither the remembered setting nor the folder
        // for the window's next start.
        QCOMPARE(remembered_data_dir(), QString());
        QCOMPARE(window.next_data_dir(), QString());
        QCOMPARE(closed.count(), 0);
        QVERIFY(window.isVisible());
        // Gives the owner write access back so the temporary folder can be removed.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// A full application object, unlike the GUI-less mains, because these tests show windows and
// dialogs.
QTEST_MAIN(TestDataFolder)
#include "test_data_folder.moc"
