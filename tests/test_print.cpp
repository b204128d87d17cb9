// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "models/dates.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "print/checklist_printer.h"
#include "print/pdf_export.h"
#include "print/print_actions.h"
#include "store/codec.h"
#include "ui_test_support.h"
#include "widgets/clock.h"
#include "widgets/notice_bar.h"
#include "widgets/project_card.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The checklist is read back from the PDF with poppler's pdftotext, as a person would read the page:
// what it says, in which order, on which page.

namespace {

// The card menu's "导出 PDF…".
QAction *export_action(QMenu *menu)
{
    // Matches the exact visible text, ellipsis included.
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("导出 PDF…"))
            return action;
    // qFatal does not return, so a missing entry ends the run with a message instead of handing
    // back a null action.
    qFatal("no export in the menu");
}

// A fixed print date, so printed headers and deadline colours do not depend on the day the tests
// run.
const QDate TODAY(2026, 12, 16);

// Runs an external tool synchronously and returns its standard output. A run longer than 60000 ms
// or a nonzero exit aborts the whole test and prints the tool's stderr.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext makes spaces from the gaps between words, more or fewer than were typed: compared without.
QString without_spaces(QString text)
{
    // `text` is taken by value, so remove edits the copy and the caller's string is untouched.
    return text.remove(QLatin1Char(' '));
}

// The pages of the PDF as text, line by line, without spaces.
QStringList pdf_pages(const QString &path)
{
    // -layout keeps text where it stands on the page, so a deadline stays on its task's line. "-"
    // sends the text to standard output.
    const QString text
        = without_spaces(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
    // pdftotext ends every page with a form feed, so the split yields one extra blank part at the
    // end, dropped here. For example, two pages split into three parts.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The first of `needles` that `text` lacks after the one before it; empty when all stand in order.
QString first_out_of_order(const QString &text, const QStringList &needles)
{
    // Each needle is searched from the end of the previous match, so a needle listed twice must
    // occur twice. For example, "ab" then "ab" in "xabyab" match at 1, then from 3 at 4. Needles
    // lose their spaces to match text that has none.
    qsizetype from = 0;
    for (const QString &needle : needles) {
        const qsizetype at = text.indexOf(without_spaces(needle), from);
        if (at < 0)
            return needle;
        from = at + without_spaces(needle).size();
    }
    return QString();
}

Project trip()
{
    // The trip fixture is parsed and its first project is taken.
    return projects_from_json(fixture_bytes(QStringLiteral("detail_trip.json"))).value().constFirst();
}

// 120 tasks, each tied to up to three materials of its own and some to a person, so blocks differ
// in height and a page break falls inside some task unless the layout keeps blocks whole.
Project long_matter()
{
    Project project{.name = QStringLiteral("搬家到新办公室")};
    project.personnel.append(Personnel{.name = QStringLiteral("李四"), .id = QStringLiteral("p-li")});
    for (int i = 1; i <= 120; ++i) {
        // Numbers are zero-padded to three digits, so i = 7 gives 任务007. Every 7th task gets a
        // deadline whose day is i % 28 + 1 (for i = 7, day 8), and every 3rd task is completed.
        Task task{.name = QStringLiteral("任务%1").arg(i, 3, 10, QLatin1Char('0')),
                  .deadline
                  = i % 7 == 0 ? QStringLiteral("2027-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')) : QString(),
                  .completed = i % 3 == 0};
        // Every 11th task gets a long name that wraps, making its block taller than the rest.
        if (i % 11 == 0)
            task.name += QStringLiteral("：把档案柜里的旧文件按年份装箱，贴上标签，写明存放位置和负责人，"
                                        "搬运前拍照留底，以免到新办公室后找不到");
        // A task gets i % 4 materials, from 0 to 3. For example, task 7 gets ids m7-0 to m7-2 with
        // quantities 2, 3 and 4.
        for (int j = 0; j < i % 4; ++j) {
            const QString id = QStringLiteral("m%1-%2").arg(i).arg(j);
            project.materials.append(Material{.name = QStringLiteral("料%1-%2").arg(i).arg(j),
                                              .quantity = j + 2,
                                              .unit = QStringLiteral("箱"),
                                              .id = id});
            task.material_ids.append(id);
        }
        // Every 5th task is also tied to the one person.
        if (i % 5 == 0)
            task.personnel_ids.append(QStringLiteral("p-li"));
        project.tasks.append(task);
    }
    return project;
}

// The lines under a task of the long matter, as they print.
QStringList tie_lines(const Project &project, const Task &task)
{
    // Rebuilds the expected text under a task. The person line comes first when any person is
    // tied, since long_matter has just one. Then one line lists the tied materials in tie order,
    // each as name, ×quantity and unit, joined by 、.
    QStringList lines;
    if (!task.personnel_ids.isEmpty())
        lines << QStringLiteral("人员：李四");
    QStringList materials;
    for (const QString &id : task.material_ids)
        for (const Material &m : project.materials)
            if (m.id == id)
                materials << QStringLiteral("%1 ×%2 %3").arg(m.name).arg(m.quantity).arg(m.unit);
    if (!materials.isEmpty())
        lines << QStringLiteral("物品：") + materials.join(QStringLiteral("、"));
    return lines;
}

QStringList entries_in(const QString &folder)
{
    // Hidden and system entries are included, so a leftover temporary file would show up in
    // comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// What the user met of the export: the name proposed in the file dialog, which is accepted as
// proposed, and, when `then_a_box`, the message box that follows.
struct ExportSeen {
    // The full path selected in the file dialog at the moment it was accepted.
    QString proposed;
    // Stays empty unless a box was expected and a QMessageBox came.
    QString box; // "title|text"
};

// Queues an answer for the next modal window. A file dialog is accepted with its proposed name,
// and any other window is closed. The shared_ptr lets the caller read what was seen after the
// handler has run.
std::shared_ptr<ExportSeen> accept_proposed_file(bool then_a_box = false)
{
    auto seen = std::make_shared<ExportSeen>();
    answer_next_modal([seen, then_a_box](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog) {
            window->close();
            return;
        }
        seen->proposed = dialog->selectedFiles().value(0);
        // The box answer is queued only when a box is expected, so the next modal after the dialog
        // is read and closed.
        if (then_a_box)
            answer_next_modal([seen](QWidget *box_window) {
                if (qobject_cast<QMessageBox *>(box_window))
                    seen->box = message_text(box_window);
                box_window->close();
            });
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, as the Save button calls it
    });
    return seen;
}

// Through the window, as the platform delivers a key, so the toolkit looks for a shortcut. The window
// is made active again first, as a window manager does when a dialog closes (the offscreen one does not).
void press_keys(QWidget *window, const QKeySequence &keys)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A focus widget must exist before the key is sent.
    QVERIFY(QApplication::focusWidget());
    QTest::keySequence(window->windowHandle(), keys);
}

} // namespace

// Takes what the program hands to the desktop to open, instead of the desktop.
class DesktopStandIn : public QObject
{
    Q_OBJECT

public:
    // Every URL handed over for the file scheme while the handler is registered, in the order
    // received.
    QList<QUrl> opened;

public slots:
    // The slot name must match the "open" given to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

// The cases run in declaration order after initTestCase, and all of them share the temporary home
// it sets up.
class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void every_entry_prints_in_order();
    void the_font_is_embedded();
    void a_long_matter_flows_over_pages_without_cutting_a_task();
    void a_passed_deadline_prints_red_by_the_cards_rule_data();
    void a_passed_deadline_prints_red_by_the_cards_rule();
    void an_export_over_a_file_keeps_its_mode_and_owner_data();
    void an_export_over_a_file_keeps_its_mode_and_owner();
    void the_proposed_name_is_fit_for_a_file_data();
    void the_proposed_name_is_fit_for_a_file();
    void failed_export_leaves_nothing_behind_data();
    void failed_export_leaves_nothing_behind();
    void the_detail_page_prints_and_exports_the_matter_shown();
    void a_failed_export_says_why();
    void the_list_menu_exports_that_matter();
    void an_export_is_told_with_ways_to_open_it();
    void the_preview_has_the_flat_look_and_shows_its_zoom_whole();

private:
    // The folder where exports are proposed. Cases that export there remove their file again, so
    // the next case finds the folder empty.
    QString documents() const { return _home.filePath(QStringLiteral("Documents")); }

    // Lives as long as the test object, so every case sees the same home, and it is deleted at the
    // end.
    QTemporaryDir _home;
};

void TestPrint::initTestCase()
{
    // Checked first, because every later path is built under it.
    QVERIFY(_home.isValid());
    // The export proposes a file in the documents folder: the test's own.
    qputenv("HOME", QFile::encodeName(_home.path()));
    // The config home is also placed inside, so configuration resolves under the temporary home
    // rather than the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_home.path() + QStringLiteral("/.config")));
    QVERIFY(QDir(_home.path()).mkpath(QStringLiteral("Documents")));
}

void TestPrint::every_entry_prints_in_order()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trip.pdf"));
    const ExportResult result = export_pdf(trip(), path, TODAY);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = pdf_pages(path);
    // The trip fixture fits on one page.
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    // The name as typed, not as markup; stale ids (gone0001) leave no trace; a tie named twice
    // prints twice, as the task card shows it.
    const QString missing = first_out_of_order(page, {"<b>周末露营</b>",
                                                      "打印日期：2026-12-16",
                                                      "任务进度: 2/3 (66%)",
                                                      "任务清单",
                                                      "买票",
                                                      "截止：2000-01-01",
                                                      "人员：张三",
                                                      "物品：矿泉水 ×3 箱、矿泉水 ×3 箱",
                                                      "订营地",
                                                      "物品：矿泉水 ×3 箱",
                                                      "工具：帐篷 ×1 顶",
                                                      "收拾行李",
                                                      "其他：护照",
                                                      "人员清单",
                                                      "张三",
                                                      "物品清单",
                                                      "矿泉水 ×3 箱",
                                                      "零食 ×2\n",
                                                      "工具清单",
                                                      "帐篷 ×1 顶",
                                                      "其他清单",
                                                      "护照",
                                                      "第 1 页 / 共 1 页"});
    // On failure the message names the first needle not found in order and dumps the page. The
    // needle ending in a newline requires that item, which has no unit, to end its line right
    // after the quantity.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing or out of order: %1\n%2").arg(missing, page)));
    // Checked over the whole page, not only between the needles.
    QVERIFY(!page.contains(QStringLiteral("gone")));
}

void TestPrint::the_font_is_embedded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trip.pdf"));
    QVERIFY(export_pdf(trip(), path, TODAY).ok);
    // pdffonts prints two header lines, dropped by mid(2). Each remaining non-blank line describes
    // one font.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
    // At least one font must be listed, so the loop below cannot pass with nothing to check.
    QVERIFY(!fonts.join(QString()).trimmed().isEmpty());
    for (const QString &font : fonts) {
        if (font.trimmed().isEmpty())
            continue;
        // Every font listed must be Noto Sans CJK.
        QVERIFY2(font.contains(QStringLiteral("NotoSansCJK")), qPrintable(font));
        // Columns: name, type, encoding, emb, sub, uni, object, id.
        const QStringList columns = font.simplified().split(QLatin1Char(' '));
        // The emb column is counted from the end, fifth from last. Font names and types can
        // contain spaces and split into several words, but the last five columns do not.
        QVERIFY2(columns.size() >= 8 && columns[columns.size() - 5] == u"yes", qPrintable(font));
    }
}

void TestPrint::a_long_matter_flows_over_pages_without_cutting_a_task()
{
    const Project project = long_matter();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    const ExportResult result = export_pdf(project, path, TODAY);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = pdf_pages(path);
    const auto count = pages.size();
    // 120 tasks of varied height need at least four pages.
    QVERIFY2(count >= 4, qPrintable(QString::number(count)));
    // pdfinfo's page count must equal the number of form-feed parts, so the split neither lost nor
    // gained a page.
    QVERIFY(
        run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(count))));
    for (qsizetype i = 0; i < count; ++i) {
        // Footers are compared without spaces. For example, page 2 of 5 reads 第2页/共5页.
        const QString footer = QStringLiteral("第%1页/共%2页").arg(i + 1).arg(count);
        const QStringList lines = pages[i].trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.last().trimmed(), footer);
        // A heading never ends a page: it goes over with what it heads.
        const QString above_footer = lines.size() >= 2 ? lines[lines.size() - 2].trimmed() : QString();
        QVERIFY2(!above_footer.endsWith(QStringLiteral("清单")), qPrintable(above_footer));
    }

    // Every task on one page with all its tied items, and the tasks in their order.
    QStringList task_names;
    // The search starts on the previous task's page, so a task can never be found on a page before
    // its predecessor.
    qsizetype page_of_previous = 0;
    for (const Task &task : project.tasks) {
        const QString first_words = task.name.left(8); // a long name wraps after these
        qsizetype on = -1;
        for (qsizetype i = page_of_previous; i < count && on < 0; ++i)
            if (pages[i].contains(first_words))
                on = i;
        QVERIFY2(on >= 0, qPrintable(task.name));
        // Every tie line must sit on the same page as the task's name, so a page break never
        // separates a task from its items.
        for (const QString &line : tie_lines(project, task))
            QVERIFY2(pages[on].contains(without_spaces(line)),
                     qPrintable(QStringLiteral("%1: %2 not on page %3").arg(task.name.left(6), line).arg(on + 1)));
        page_of_previous = on;
        task_names << first_words;
    }
    // The pages are joined with form feeds so the order check runs across page boundaries.
    QVERIFY(first_out_of_order(pages.join(QLatin1Char('\f')), task_names).isEmpty());
    // The deadline of a task that is not done stands on its name's line.
    QVERIFY(pages.join(QString()).contains(QStringLiteral("任务007截止：2027-01-08")));
}

void TestPrint::a_passed_deadline_prints_red_by_the_cards_rule_data()
{
    QTest::addColumn<QString>("deadline");
    QTest::addColumn<bool>("red");
    // Extended, basic and week-date ISO forms must all be read as dates. Free text is no date and
    // never prints red.
    QTest::newRow("calendar date passed") << "2020-01-01" << true;
    QTest::newRow("basic calendar date passed") << "20200101" << true;
    QTest::newRow("week date passed") << "2020-W01-3" << true;
    QTest::newRow("date to come") << "2999-01-01" << false;
    QTest::newRow("no date") << "下周五" << false;
}

// A deadline that the task card shows red prints red (and bold), whichever ISO form it is in.
void TestPrint::a_passed_deadline_prints_red_by_the_cards_rule()
{
    QFETCH(QString, deadline);
    QFETCH(bool, red);
    // The card's rule is checked first, so the PDF is judged against the same answer the card
    // gives.
    QCOMPARE(deadline_passed(deadline, false, TODAY), red); // the card's rule
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deadline.pdf"));
    const Project project{.name = QStringLiteral("截止"),
                          .tasks = {Task{.name = QStringLiteral("交表"), .deadline = deadline}}};
    QVERIFY(export_pdf(project, path, TODAY).ok);
    // Renders the page at 60 dpi. -singlefile writes page.png without a page-number suffix.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                     QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))});
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    // Counts strongly red pixels; greys and dark text fall outside the thresholds. Any such pixel
    // counts as red print.
    int reddish = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            reddish += c.red() > 150 && c.green() < 110 && c.blue() < 110;
        }
    QCOMPARE(reddish > 0, red);
}

void TestPrint::an_export_over_a_file_keeps_its_mode_and_owner_data()
{
    QTest::addColumn<QString>("there");  // what stands at the chosen name
    QTest::addColumn<int>("old_mode");   // of the file there, or of the file a link there names
    QTest::addColumn<int>("umask");      // the exporter's
    QTest::addColumn<int>("mode");       // of the export
    QTest::addColumn<bool>("old_owner"); // whether the export keeps the old file's owner and group
    // A file already there keeps its mode whatever the umask, and keeps owner and group 65534.
    // Nothing there gives 0666 & ~027 = 0640. A link gives 0666 & ~022 = 0644, owned by the
    // exporter.
    QTest::newRow("another user's private file") << "file" << 0600 << 022 << 0600 << true;
    QTest::newRow("a shared file, a strict umask") << "file" << 0664 << 077 << 0664 << true;
    QTest::newRow("nothing: a new document") << "nothing" << 0 << 027 << 0640 << false;
    // The link gives way; what it names is neither written nor a model for the new file.
    QTest::newRow("a link to a private file") << "link" << 0600 << 022 << 0644 << false;
}

void TestPrint::an_export_over_a_file_keeps_its_mode_and_owner()
{
    QFETCH(QString, there);
    QFETCH(int, old_mode);
    QFETCH(int, umask);
    QFETCH(int, mode);
    QFETCH(bool, old_owner);
    if (::geteuid() != 0)
        QSKIP("giving a file to another user takes root");

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("清单.pdf"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QByteArray older = "%PDF-1.4 someone else's";
    // In the link case the file is written at victim and target becomes a symlink to it. Otherwise
    // the file sits at target itself.
    const QByteArray path = QFile::encodeName(there == u"link" ? victim : target);
    if (there != u"nothing") {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        // Mode and owner are set after writing. chown to 65534 gives the file a different uid and
        // gid from the root running the test.
        QCOMPARE(::chmod(path.constData(), mode_t(old_mode)), 0);
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    }
    if (there == u"link")
        QVERIFY(QFile::link(victim, target));

    // The umask is process-wide, so it is restored as soon as the export returns.
    const mode_t saved_umask = ::umask(mode_t(umask));
    const ExportResult result = export_pdf(trip(), target, TODAY);
    ::umask(saved_umask);
    QVERIFY2(result.ok, qPrintable(result.error));

    struct stat made {};
    // lstat, not stat, so a symlink still standing at target would fail S_ISREG.
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &made), 0);
    QVERIFY(S_ISREG(made.st_mode));
    // Only the permission bits are compared; the file-type bits are masked off.
    QCOMPARE(int(made.st_mode & 07777), mode);
    QCOMPARE(made.st_uid, old_owner ? uid_t(65534) : ::geteuid());
    QCOMPARE(made.st_gid, old_owner ? gid_t(65534) : ::getegid());
    QVERIFY(read_file(target).startsWith("%PDF-"));
    QVERIFY(read_file(target) != older);
    // No temporary file is left beside the export. In the link case, victim still stands as well.
    QCOMPARE(entries_in(dir.path()),
             there == u"link" ? (QStringList{"victim", "清单.pdf"}) : QStringList{QStringLiteral("清单.pdf")});
    if (there == u"link") {
        // The file the link named keeps its bytes and its mode, so the export replaced the link
        // rather than writing through it.
        QCOMPARE(read_file(victim), older);
        struct stat named {};
        QCOMPARE(::stat(QFile::encodeName(victim).constData(), &named), 0);
        QCOMPARE(int(named.st_mode & 07777), old_mode);
    }
}

void TestPrint::the_proposed_name_is_fit_for_a_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // Slashes and the markup's angle brackets each become _, so </b> becomes __b_.
    QTest::newRow("markup and slashes") << "<b>周末/露营</b>"
                                        << "_b_周末_露营__b_.pdf";
    QTest::newRow("a tab and a line break inside") << "清单\t第一\n页"
                                                   << "清单_第一_页.pdf";
    // C0 controls, DEL and U+0085 each become _. Tabs and line breaks inside a name do too, while
    // blanks at either end are trimmed. A leading dot gets a fixed prefix, and a name that trims
    // to nothing gives the prefix alone.
    QTest::newRow("every control character") << QStringLiteral("a\001b\037c\177d\u0085e") << "a_b_c_d_e.pdf";
    QTest::newRow("blank around") << " \t露营\n "
                                  << "露营.pdf";
    QTest::newRow("hidden") << ".露营"
                            << "待办事情.露营.pdf";
    QTest::newRow("nothing but blanks") << "\t\n"
                                        << "待办事情.pdf";
}

void TestPrint::the_proposed_name_is_fit_for_a_file()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(pdf_file_name(name), file);
}

void TestPrint::failed_export_leaves_nothing_behind_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named"); // the path that the message names
    // `named` is relative to the temporary base and is the path the error must quote: the folder
    // when it is read-only, the missing folder itself, and otherwise the target file.
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "out";
    QTest::newRow("missing folder") << "missing folder"
                                    << "out/gone";
    QTest::newRow("disk fills up while writing") << "disk full"
                                                 << "out/old.pdf";
    QTest::newRow("a folder under the chosen name") << "name is a folder"
                                                    << "out/old.pdf";
}

void TestPrint::failed_export_leaves_nothing_behind()
{
    QFETCH(QString, fault);
    QFETCH(QString, named);

    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    // An older export under the chosen name, which a failed one must leave as it was.
    QString target = folder + QStringLiteral("/old.pdf");
    const QByteArray older = "%PDF-1.4 an older export";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    // The target moves into a folder that does not exist. The old file stays where it was but is
    // no longer the target.
    if (fault == u"missing folder")
        target = folder + QStringLiteral("/gone/new.pdf");
    // The old file is replaced by a non-empty folder of the same name, so the export finds a
    // directory where it would write.
    if (fault == u"name is a folder") {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    // Taken after setup, so the later comparison sees only what the export added or removed.
    const QStringList before = entries_in(folder);

    ExportResult result;
    if (fault == u"read-only folder") {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        // Held only around the export call, so the permission restore below runs outside it.
        AsUnprivileged nobody(base.path());
        result = export_pdf(long_matter(), target, TODAY);
    } else if (fault == u"disk full") {
        // 16 × 1024 = 16384 bytes, so the write stops partway, as it would on a full disk.
        FileSizeLimit limit(16 * 1024); // the long matter's PDF is far larger
        result = export_pdf(long_matter(), target, TODAY);
    } else {
        result = export_pdf(long_matter(), target, TODAY);
    }
    // Restored on every path, so the temporary folder can be cleaned up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(!result.ok);
    // The path appears in corner brackets. For example, the missing-folder case must quote
    // base/out/gone.
    QVERIFY2(result.error.contains(QStringLiteral("「%1」").arg(base.filePath(named))), qPrintable(result.error));
    // The system's reason, in brackets after what failed.
    QVERIFY2(result.error.contains(QRegularExpression(QStringLiteral("（[^（）]+）$"))), qPrintable(result.error));
    // The folder lists exactly what it did before: nothing new, nothing temporary, nothing
    // removed.
    QCOMPARE(entries_in(folder), before);
    // In the other two cases the old export still stands at the target and must keep its bytes.
    if (fault != u"name is a folder" && fault != u"missing folder")
        QCOMPARE(read_file(target), older);
}

void TestPrint::the_detail_page_prints_and_exports_the_matter_shown()
{
    TempStore store;
    store.write_fixture(QStringLiteral("detail_trip.json"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Selecting the fixture's first project switches the stack to the detail page.
    window.list_page->project_selected(QStringLiteral("00000001"));
    QCOMPARE(window.stack->currentWidget(), window.detail_page);

    // Two small buttons in the top bar, before the clock.
    auto *print_button = window.detail_page->findChild<QPushButton *>(QStringLiteral("printBtn"));
    auto *export_button = window.detail_page->findChild<QPushButton *>(QStringLiteral("exportPdfBtn"));
    QVERIFY(print_button && export_button);
    QCOMPARE(print_button->text(), QStringLiteral("打印…"));
    QCOMPARE(export_button->text(), QStringLiteral("导出 PDF…"));
    // Left to right: print, export, then the clock.
    QVERIFY(print_button->x() < export_button->x());
    QVERIFY(export_button->x() < window.detail_page->clock->x());

    // Ctrl+P: the preview, of this matter's one page.
    int preview_pages = -1;
    // Reads the preview's page count, then closes the dialog so the modal run started by the
    // shortcut returns.
    answer_next_modal([&preview_pages](QWidget *dialog) {
        if (qobject_cast<QPrintPreviewDialog *>(dialog))
            if (auto *preview = dialog->findChild<QPrintPreviewWidget *>())
                preview_pages = preview->pageCount();
        dialog->close();
    });
    press_keys(&window, QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(preview_pages, 1);

    // Ctrl+Shift+E: the matter's name, made fit for a file name, in the documents folder.
    const auto seen = accept_proposed_file();
    press_keys(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // The fixture's name has markup, so the proposed file name is its converted form.
    const QString expected = documents() + QStringLiteral("/_b_周末露营__b_.pdf");
    QCOMPARE(seen->proposed, expected);
    QVERIFY(QFile::exists(expected));
    // The PDF opens with the name as typed, tags included.
    QVERIFY(pdf_pages(expected).value(0).startsWith(QStringLiteral("<b>周末露营</b>\n")));
    // Only this one file is in documents. It is removed right after, so later cases start from an
    // empty folder.
    QCOMPARE(entries_in(documents()), QStringList{QFileInfo(expected).fileName()});
    QVERIFY(QFile::remove(expected));

    // The buttons do the same.
    const auto clicked = accept_proposed_file();
    QTest::mouseClick(export_button, Qt::LeftButton);
    QCOMPARE(clicked->proposed, expected);
    QVERIFY(QFile::remove(expected));
}

void TestPrint::a_failed_export_says_why()
{
    TempStore store;
    store.write_fixture(QStringLiteral("detail_trip.json"));
    ProjectDetailWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.load_project(QStringLiteral("00000001"));

    QVERIFY(QFile::setPermissions(documents(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                   | QFileDevice::ExeOther));
    std::shared_ptr<ExportSeen> seen;
    {
        // Both the queued answer and the click happen inside this scope, so the export runs within
        // it.
        AsUnprivileged nobody(_home.path());
        seen = accept_proposed_file(true);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("exportPdfBtn")), Qt::LeftButton);
    }
    // Restores owner write permission so later cases can export to documents again.
    QFile::setPermissions(documents(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The title and the start of the text are compared up to the opening bracket. The system's
    // reason that follows varies, so it is left out.
    QVERIFY2(seen->box.startsWith(QStringLiteral("提示|导出 PDF 失败：无法在文件夹「%1」中写入（").arg(documents())),
             qPrintable(seen->box));
    // Documents stays empty after the failure.
    QCOMPARE(entries_in(documents()), QStringList());
}

void TestPrint::the_list_menu_exports_that_matter()
{
    TempStore store;
    store.write_fixture(QStringLiteral("detail_trip.json"));
    ProjectListWidget page;
    page.resize(800, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The card of the fixture's second project.
    ProjectCard *other = card_of(page, QStringLiteral("00000002"));
    QVERIFY(other);

    std::shared_ptr<ExportSeen> seen;
    QStringList entries;
    // The card's context menu is modal as well. The answer records its entries, queues the file
    // dialog's answer, then clicks the export entry at its centre.
    answer_next_modal([&](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        QVERIFY(menu);
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->text();
        seen = accept_proposed_file();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(export_action(menu)).center());
    });
    right_press(other);

    // Separators are skipped, so this is every action of the menu, in order.
    QCOMPARE(entries, (QStringList{"删除", "标记完成", "重命名", "导出 PDF…", "复制为新事情…", "归档"}));
    QVERIFY(seen);
    const QString expected = documents() + QStringLiteral("/另一件事.pdf");
    QCOMPARE(seen->proposed, expected);
    const QStringList pages = pdf_pages(expected);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().startsWith(QStringLiteral("另一件事\n")));
    // A project with no tasks prints 0/0 and 0%, compared without spaces.
    QVERIFY(pages.first().contains(QStringLiteral("任务进度:0/0(0%)")));
    QVERIFY(QFile::remove(expected));
}

void TestPrint::an_export_is_told_with_ways_to_open_it()
{
    TempStore store;
    store.write_fixture(QStringLiteral("detail_trip.json"));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    DesktopStandIn desktop;
    // Routes file: URLs to desktop.open. The scope guard unregisters it on every exit, so later
    // cases reach the real handler again.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    NoticeBar *notice = window.notice_bar;

    // The notice names the file and offers it and its folder to the desktop.
    const auto told = [&](const QString &file) {
        QVERIFY(notice->isVisible());
        QCOMPARE(notice_text(notice), QStringLiteral("已导出：") + file);
        QVERIFY(notice_button(notice)->isVisible());
        QCOMPARE(notice_button(notice)->text(), QStringLiteral("打开"));
        QVERIFY(notice_second_button(notice)->isVisible());
        QCOMPARE(notice_second_button(notice)->text(), QStringLiteral("打开所在文件夹"));
        // The folder button sits to the right of the open button.
        QVERIFY(notice_second_button(notice)->x() > notice_button(notice)->x());
        desktop.opened.clear();
        QTest::mouseClick(notice_button(notice), Qt::LeftButton);
        QTest::mouseClick(notice_second_button(notice), Qt::LeftButton);
        // Open hands over the file's URL, then the folder button hands over the documents folder's
        // URL, in click order.
        QCOMPARE(desktop.opened, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl::fromLocalFile(documents())}));
        // Removed so the next export proposes the same name into an empty folder.
        QVERIFY(QFile::remove(file));
    };

    // From the list's card menu.
    ProjectCard *card = card_of(*window.list_page, QStringLiteral("00000002"));
    QVERIFY(card);
    answer_next_modal([&](QWidget *menu_window) {
        auto *menu = qobject_cast<QMenu *>(menu_window);
        QVERIFY(menu);
        accept_proposed_file();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(export_action(menu)).center());
    });
    right_press(card);
    told(documents() + QStringLiteral("/另一件事.pdf"));
    // A failing QVERIFY inside the lambda returns only from the lambda, so the failure is checked
    // here before going on.
    if (QTest::currentTestFailed())
        return;

    // From the detail page; a cancelled export tells nothing.
    notice->dismiss();
    window.list_page->project_selected(QStringLiteral("00000001"));
    // Closing the file dialog cancels the export, and the notice must stay hidden.
    answer_next_modal([](QWidget *dialog) { dialog->close(); });
    press_keys(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QVERIFY(!notice->isVisible());
    accept_proposed_file();
    press_keys(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    told(documents() + QStringLiteral("/_b_周末露营__b_.pdf"));
    if (QTest::currentTestFailed())
        return;

    // The next notice shows one button again, as notices did before.
    notice->show_notice(QStringLiteral("已删除「x」"), true);
    // After a two-button notice, an ordinary notice must hide the second button again.
    QVERIFY(notice_button(notice)->isVisible());
    QVERIFY(!notice_second_button(notice)->isVisible());
}

void TestPrint::the_preview_has_the_flat_look_and_shows_its_zoom_whole()
{
    AppStyle style;
    TempStore store;
    store.write_fixture(QStringLiteral("detail_trip.json"));
    ProjectDetailWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.load_project(QStringLiteral("00000001"));

    bool looked = false;
    answer_next_modal([&looked](QWidget *dialog) {
        // The close runs on every exit from the lambda, including a failing QVERIFY, so the
        // preview's modal run always returns.
        const auto close = qScopeGuard([dialog] { dialog->close(); });
        auto *toolbar = dialog->findChild<QToolBar *>();
        QVERIFY(toolbar);
        // Every button shows, none behind the toolbar's "»".
        auto *more = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        // The extension button is either absent or hidden only when every action fits on the
        // toolbar.
        QVERIFY(!more || !more->isVisible());

        // Line icons in the text colour, not the toolkit's glossy pictures.
        int icons = 0;
        for (QAction *action : toolbar->actions()) {
            if (action->icon().isNull())
                continue;
            ++icons;
            // Each icon is rendered at 24×24. Every pixel at least half opaque must be within 3 of
            // the expected colour in each channel.
            const QImage image = action->icon().pixmap(QSize(24, 24)).toImage();
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() < 128)
                        continue;
                    ++drawn;
                    QVERIFY2(std::abs(pixel.red() - 0x2C) <= 3 && std::abs(pixel.green() - 0x3E) <= 3
                                 && std::abs(pixel.blue() - 0x50) <= 3,
                             qPrintable(action->text() + QLatin1Char(' ') + pixel.name()));
                }
            // More than ten drawn pixels, so a blank or nearly blank icon fails.
            QVERIFY2(drawn > 10, qPrintable(action->text()));
        }
        // Exactly 15 actions carry an icon.
        QCOMPARE(icons, 15);

        // The zoom's text whole, at any zoom the buttons reach (each click zooms by a tenth).
        auto *zoom = toolbar->findChild<QComboBox *>();
        QVERIFY(zoom && zoom->lineEdit());
        QLineEdit *edit = zoom->lineEdit();
        QAbstractButton *zoom_in = nullptr;
        QAbstractButton *zoom_out = nullptr;
        for (QAction *action : toolbar->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(toolbar->widgetForAction(action));
            // Matched by the English or the Chinese text, so the check holds under either
            // translation.
            if (action->text() == u"Zoom in" || action->text() == u"放大")
                zoom_in = button;
            if (action->text() == u"Zoom out" || action->text() == u"缩小")
                zoom_out = button;
        }
        QVERIFY(zoom_in && zoom_out);
        QStringList seen;
        // 60 zoom-ins come first, then 90 zoom-outs that go back past the start down to the
        // smallest zoom. The text is checked after every click.
        for (int click = 0; click < 150; ++click) {
            (click < 60 ? zoom_in : zoom_out)->click();
            // Lets the combo box's text update before it is measured.
            QCoreApplication::processEvents();
            const QString text = edit->text();
            seen << text;
            // Where a line edit draws its text: its contents rectangle less its margins, less 2 px a side.
            QStyleOptionFrame panel;
            panel.initFrom(edit);
            panel.rect = edit->rect();
            panel.lineWidth
                = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
            const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
            // For example, 80 px of contents with no text margins leaves 80 - 4 = 76 px for the
            // text.
            const int room = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
            const int needed = edit->fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= room,
                     qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(text).arg(needed).arg(room)));
        }
        // Down to a few per cent, up past ten thousand.
        QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [](const QString &t) { return t.size() >= 8; }),
                 qPrintable(seen.join(u' ')));
        // After the zoom-outs, the last text is at most four characters long.
        QVERIFY2(seen.last().size() <= 4, qPrintable(seen.last()));
        looked = true;
    });
    // The print button opens the preview modally, so the queued answer runs during this click.
    // `looked` is set only if that answer reached its end.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("printBtn")), Qt::LeftButton);
    QVERIFY(looked);
}

// Creates the application and runs every private slot, starting with initTestCase.
QTEST_MAIN(TestPrint)
#include "test_print.moc"
