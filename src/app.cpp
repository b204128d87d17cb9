#include "app.h"

#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "pages/save_feedback.h"
#include "store/json_store.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QScreen>
#include <QStackedWidget>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(1024, 720);
    setMinimumSize(800, 600);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    stack = new QStackedWidget(this);
    setCentralWidget(stack);

    list_page = new ProjectListWidget(stack);
    connect(list_page, &ProjectListWidget::project_selected, this, &MainWindow::_on_project_selected);
    connect(list_page, &ProjectListWidget::project_deleted, this, &MainWindow::_on_project_deleted);
    stack->addWidget(list_page);

    detail_page = new ProjectDetailWidget(stack);
    connect(detail_page, &ProjectDetailWidget::back_requested, this, &MainWindow::_on_back);
    stack->addWidget(detail_page);

    stack->setCurrentIndex(0);
}

void MainWindow::_on_project_selected(const QString &project_id)
{
    // Loaded before it is shown, so the previous project never flashes up.
    detail_page->load_project(project_id);
    stack->setCurrentIndex(1);
}

void MainWindow::_on_back()
{
    list_page->refresh();
    stack->setCurrentIndex(0);
}

void MainWindow::_on_project_deleted(const QString &project_id)
{
    QList<Project> projects = load_projects();
    projects.removeIf([&](const Project &project) { return project.id == project_id; });
    // A failed save leaves file and column as they were.
    if (save_and_report(this, projects))
        list_page->refresh();
}

void report_unreadable_file_at_start(QWidget *parent)
{
    const LoadReport report = last_load_problem();
    QString text;
    switch (report.problem) {
    case LoadProblem::none:
        return;
    case LoadProblem::damaged:
        text = QStringLiteral("数据文件无法读取：\n%1\n\n文件保持原样；第一次修改时，它会被另存为 "
                              "%2.damaged-<日期>-<时间>，再写入新的数据。")
                   .arg(report.path, QFileInfo(report.path).fileName());
        break;
    case LoadProblem::not_regular:
        text = QStringLiteral("数据文件不是普通文件，无法读取：\n%1\n\n程序不会向它写入任何内容，修改无法保存，"
                              "直到它被移走。")
                   .arg(report.path);
        break;
    }
    QMessageBox::warning(parent, QStringLiteral("提示"), text);
}

bool apply_style_sheet(QApplication &app, const QString &resource_dir)
{
    QFile sheet(resource_dir + QStringLiteral("/resources/style.qss"));
    if (!sheet.open(QIODevice::ReadOnly))
        return false;
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

void use_lean_event_loop()
{
    // Every new widget posts an event, and the GLib loop makes a system call to wake itself for
    // each one, while Qt's own loop wakes once until it runs: a page rebuild posts hundreds.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}

void use_chinese_toolkit_texts(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}
