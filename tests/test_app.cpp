#include "app.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "test_support.h"
#include "widgets/project_card.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray two_sharing_an_id()
{
    return "[\n"
           "  {\"id\": \"aaaa0001\", \"name\": \"重复甲\"},\n"
           "  {\"id\": \"bbbb0002\", \"name\": \"留下\", \"tasks\": [{\"id\": \"t1\", \"name\": \"任务\"}]},\n"
           "  {\"id\": \"aaaa0001\", \"name\": \"重复乙\"}\n"
           "]";
}

QStringList card_names(QWidget *page)
{
    flush_deferred_deletes();
    QStringList names;
    for (auto *card : page->findChildren<ProjectCard *>())
        names << card->findChild<QLabel *>(QStringLiteral("projectCardName"))->text();
    return names;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void window_settings()
    {
        TempStore store;
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarnwick"));
        QCOMPARE(window.size(), QSize(1024, 720));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2((window.frameGeometry().center() - centre).manhattanLength() <= 1,
                 qPrintable(QStringLiteral("window centre %1,%2").arg(window.frameGeometry().center().x())
                                .arg(window.frameGeometry().center().y())));
        QCOMPARE(window.stack->count(), 2);
        QCOMPARE(window.stack->widget(0), window.list_page);
        QCOMPARE(window.stack->widget(1), window.detail_page);
        QCOMPARE(window.stack->currentIndex(), 0);
        window.resize(100, 100);
        QCOMPARE(window.size(), QSize(800, 600));
    }

    void style_sheet_is_optional()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QTemporaryDir without;
        app->setStyleSheet(QString());
        QVERIFY(!apply_style_sheet(*app, without.path()));
        QCOMPARE(app->styleSheet(), QString());

        QTemporaryDir with;
        QDir(with.path()).mkpath(QStringLiteral("resources"));
        QFile sheet(with.path() + QStringLiteral("/resources/style.qss"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("QLabel#pageTitle { color: #123456; } /* 待办 */");
        sheet.close();
        QVERIFY(apply_style_sheet(*app, with.path()));
        QCOMPARE(app->styleSheet(), QStringLiteral("QLabel#pageTitle { color: #123456; } /* 待办 */"));

        // The shipped sheet parses and the window starts under it.
        TempStore store;
        QVERIFY(apply_style_sheet(*app, QStringLiteral(TARNWICK_SOURCE_DIR)));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        app->setStyleSheet(QString());
    }

    void deleting_drops_every_project_with_the_id()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        QCOMPARE(card_names(window.list_page), (QStringList{"重复甲", "留下", "重复乙"}));
        emit window.list_page->project_deleted(QStringLiteral("aaaa0001"));
        QCOMPARE(card_names(window.list_page), QStringList{"留下"});
        const QList<Project> left = load_projects();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].tasks.size(), 1);
        QCOMPARE(window.stack->currentIndex(), 0);

        // An id that is not there rewrites the same projects.
        const QByteArray before = store.read();
        emit window.list_page->project_deleted(QStringLiteral("nothere1"));
        QCOMPARE(store.read(), before);
        QCOMPARE(card_names(window.list_page), QStringList{"留下"});
    }

    void failed_delete_is_reported_and_keeps_the_column()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        QVERIFY(QDir().mkpath(store.file() + QStringLiteral(".tmp/blocker")));
        QString warning;
        answer_next_modal([&](QWidget *box) {
            warning = box->windowTitle() + QLatin1Char('|') + box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            box->close();
        });
        emit window.list_page->project_deleted(QStringLiteral("aaaa0001"));
        QVERIFY2(warning.startsWith(QStringLiteral("提示|保存失败：")), qPrintable(warning));
        QCOMPARE(store.read(), two_sharing_an_id());
        QCOMPARE(card_names(window.list_page), (QStringList{"重复甲", "留下", "重复乙"}));
    }

    void navigation_between_pages()
    {
        TempStore store;
        store.write(two_sharing_an_id());
        MainWindow window;
        window.list_page->search_edit->setText(QStringLiteral("留"));
        emit window.list_page->project_selected(QStringLiteral("bbbb0002"));
        QCOMPARE(window.stack->currentIndex(), 1);
        QCOMPARE(window.detail_page->project_name_label->text(), QStringLiteral("留下"));

        // A change made elsewhere shows after going back, under the same search text.
        QList<Project> projects = load_projects();
        projects[1].tasks[0].completed = true;
        QVERIFY(save_projects(projects).ok);
        emit window.detail_page->back_requested();
        QCOMPARE(window.stack->currentIndex(), 0);
        QCOMPARE(window.list_page->search_edit->text(), QStringLiteral("留"));
        QCOMPARE(card_names(window.list_page), QStringList{"留下"});
        auto *bar = window.list_page->findChild<ProjectCard *>()->findChild<QProgressBar *>();
        QCOMPARE(bar->value(), 100);

        // Opening another project shows its content at once.
        emit window.list_page->project_selected(QStringLiteral("aaaa0001"));
        QCOMPARE(window.detail_page->project_name_label->text(), QStringLiteral("重复甲"));
    }

    void unreadable_file_is_told_at_start_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("told");
        QTest::newRow("damaged") << QStringLiteral("damaged") << QStringLiteral("提示|数据文件无法读取：");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("提示|数据文件不是普通文件");
        QTest::newRow("sound") << QStringLiteral("sound") << QString();
        QTest::newRow("missing") << QStringLiteral("missing") << QString();
    }

    void unreadable_file_is_told_at_start()
    {
        QFETCH(QString, file);
        QFETCH(QString, told);
        TempStore store;
        const QByteArray damaged = "[{\"id\": \"aaaa0001\", \"name\": \"露营\"";
        if (file == u"damaged")
            store.write(damaged);
        else if (file == u"sound")
            store.write(two_sharing_an_id());
        else if (file == u"fifo")
            QVERIFY(QDir().mkpath(store.data_dir())
                    && ::mkfifo(QFile::encodeName(store.file()).constData(), 0600) == 0);
        MainWindow window;
        window.show();

        QString shown;
        QPointer<QTimer> answer = answer_next_modal([&](QWidget *box) {
            shown = box->windowTitle() + QLatin1Char('|')
                    + box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            box->close();
        });
        report_unreadable_file_at_start(&window);
        delete answer;

        if (told.isEmpty()) {
            QCOMPARE(shown, QString());
            return;
        }
        QVERIFY2(shown.startsWith(told) && shown.contains(store.file()), qPrintable(shown));
        if (file == u"damaged") {
            QVERIFY2(shown.contains(QStringLiteral("projects.json.damaged-<日期>-<时间>")), qPrintable(shown));
            QCOMPARE(store.read(), damaged); // told, and left as it was
        }
    }

    // Last: it changes the process's locale and translations.
    void toolkit_texts_are_chinese()
    {
        use_chinese_toolkit_texts(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(QLocale().monthName(12), QStringLiteral("十二月"));
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
