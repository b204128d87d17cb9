#include "print/checklist_printer.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

// The checklist is read back from the PDF with poppler's pdftotext, as a person would read the page:
// what it says, in which order, on which page.

namespace {

const QDate TODAY(2026, 12, 16);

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
    return text.remove(QLatin1Char(' '));
}

// The pages of the PDF as text, line by line, without spaces.
QStringList pdf_pages(const QString &path)
{
    const QString text =
        without_spaces(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The first of `needles` that `text` lacks after the one before it; empty when all stand in order.
QString first_out_of_order(const QString &text, const QStringList &needles)
{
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
    QFile file(QStringLiteral(TARNWICK_FIXTURES "/detail_trip.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return projects_from_json(file.readAll()).value().constFirst();
}

// 120 tasks, each tied to up to three materials of its own and some to a person, so blocks differ
// in height and a page break falls inside some task unless the layout keeps blocks whole.
Project long_matter()
{
    Project project{.name = QStringLiteral("搬家到新办公室")};
    project.personnel.append(Personnel{.name = QStringLiteral("李四"), .id = QStringLiteral("p-li")});
    for (int i = 1; i <= 120; ++i) {
        Task task{.name = QStringLiteral("任务%1").arg(i, 3, 10, QLatin1Char('0')),
                  .deadline = i % 7 == 0 ? QStringLiteral("2027-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                         : QString(),
                  .completed = i % 3 == 0};
        if (i % 11 == 0)
            task.name += QStringLiteral("：把档案柜里的旧文件按年份装箱，贴上标签，写明存放位置和负责人，"
                                        "搬运前拍照留底，以免到新办公室后找不到");
        for (int j = 0; j < i % 4; ++j) {
            const QString id = QStringLiteral("m%1-%2").arg(i).arg(j);
            project.materials.append(Material{.name = QStringLiteral("料%1-%2").arg(i).arg(j),
                                              .quantity = j + 2,
                                              .unit = QStringLiteral("箱"),
                                              .id = id});
            task.material_ids.append(id);
        }
        if (i % 5 == 0)
            task.personnel_ids.append(QStringLiteral("p-li"));
        project.tasks.append(task);
    }
    return project;
}

// The lines under a task of the long matter, as they print.
QStringList tie_lines(const Project &project, const Task &task)
{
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
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes larger than this fail with EFBIG for the lifetime of the object: a disk that fills up
// while the PDF is written.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _old_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit _saved{};
    void (*_old_handler)(int) = nullptr;
};

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void every_entry_prints_in_order();
    void the_font_is_embedded();
    void a_long_matter_flows_over_pages_without_cutting_a_task();
    void failed_export_leaves_nothing_behind_data();
    void failed_export_leaves_nothing_behind();

private:

    QTemporaryDir _home;
};

void TestPrint::every_entry_prints_in_order()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trip.pdf"));
    const ExportResult result = export_pdf(trip(), path, TODAY);
    QVERIFY2(result.ok, qPrintable(result.error));

    const QStringList pages = pdf_pages(path);
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    // The name as typed, not as markup; stale ids (gone0001) leave no trace; a tie named twice
    // prints twice, as the task card shows it.
    const QString missing = first_out_of_order(
        page, {"<b>周末露营</b>", "打印日期：2026-12-16", "任务进度: 2/3 (66%)",
               "任务清单", "买票", "截止：2000-01-01", "人员：张三", "物品：矿泉水 ×3 箱、矿泉水 ×3 箱",
               "订营地", "物品：矿泉水 ×3 箱", "工具：帐篷 ×1 顶", "收拾行李", "其他：护照",
               "人员清单", "张三", "物品清单", "矿泉水 ×3 箱", "零食 ×2\n", "工具清单", "帐篷 ×1 顶",
               "其他清单", "护照", "第 1 页 / 共 1 页"});
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing or out of order: %1\n%2").arg(missing, page)));
    QVERIFY(!page.contains(QStringLiteral("gone")));
}

void TestPrint::the_font_is_embedded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trip.pdf"));
    QVERIFY(export_pdf(trip(), path, TODAY).ok);
    const QStringList fonts = run(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
    QVERIFY(!fonts.join(QString()).trimmed().isEmpty());
    for (const QString &font : fonts) {
        if (font.trimmed().isEmpty())
            continue;
        QVERIFY2(font.contains(QStringLiteral("NotoSansCJK")), qPrintable(font));
        // Columns: name, type, encoding, emb, sub, uni, object, id.
        const QStringList columns = font.simplified().split(QLatin1Char(' '));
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
    QVERIFY2(count >= 4, qPrintable(QString::number(count)));
    QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(count))));
    for (qsizetype i = 0; i < count; ++i) {
        const QString footer = QStringLiteral("第%1页/共%2页").arg(i + 1).arg(count);
        const QStringList lines = pages[i].trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.last().trimmed(), footer);
        // A heading never ends a page: it goes over with what it heads.
        const QString above_footer = lines.size() >= 2 ? lines[lines.size() - 2].trimmed() : QString();
        QVERIFY2(!above_footer.endsWith(QStringLiteral("清单")), qPrintable(above_footer));
    }

    // Every task on one page with all its tied items, and the tasks in their order.
    QStringList task_names;
    qsizetype page_of_previous = 0;
    for (const Task &task : project.tasks) {
        const QString first_words = task.name.left(8); // a long name wraps after these
        qsizetype on = -1;
        for (qsizetype i = page_of_previous; i < count && on < 0; ++i)
            if (pages[i].contains(first_words))
                on = i;
        QVERIFY2(on >= 0, qPrintable(task.name));
        for (const QString &line : tie_lines(project, task))
            QVERIFY2(pages[on].contains(without_spaces(line)), qPrintable(QStringLiteral("%1: %2 not on page %3")
                                                              .arg(task.name.left(6), line).arg(on + 1)));
        page_of_previous = on;
        task_names << first_words;
    }
    QVERIFY(first_out_of_order(pages.join(QLatin1Char('\f')), task_names).isEmpty());
    // The deadline of a task that is not done stands on its name's line.
    QVERIFY(pages.join(QString()).contains(QStringLiteral("任务007截止：2027-01-08")));
}

void TestPrint::failed_export_leaves_nothing_behind_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named"); // the path that the message names
    QTest::newRow("read-only folder") << "read-only folder" << "out";
    QTest::newRow("missing folder") << "missing folder" << "out/gone";
    QTest::newRow("disk fills up while writing") << "disk full" << "out/old.pdf";
    QTest::newRow("a folder under the chosen name") << "name is a folder" << "out/old.pdf";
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
    if (fault == u"missing folder")
        target = folder + QStringLiteral("/gone/new.pdf");
    if (fault == u"name is a folder") {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    const QStringList before = entries_in(folder);

    ExportResult result;
    if (fault == u"read-only folder") {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        AsUnprivileged nobody(base.path());
        result = export_pdf(long_matter(), target, TODAY);
    } else if (fault == u"disk full") {
        FileSizeLimit limit(16 * 1024); // the long matter's PDF is far larger
        result = export_pdf(long_matter(), target, TODAY);
    } else {
        result = export_pdf(long_matter(), target, TODAY);
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(QStringLiteral("「%1」").arg(base.filePath(named))), qPrintable(result.error));
    // The system's reason, in brackets after what failed.
    QVERIFY2(result.error.contains(QRegularExpression(QStringLiteral("（[^（）]+）$"))), qPrintable(result.error));
    QCOMPARE(entries_in(folder), before);
    if (fault != u"name is a folder" && fault != u"missing folder")
        QCOMPARE(read_file(target), older);
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
