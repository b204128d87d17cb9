// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"

#include "document/project_document.h"
#include "pages/archive_page.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "pages/save_feedback.h"
#include "store/json_store.h"
#include "store/machine_state.h"
#include "store/save_failure_text.h"
#include "store/settings_file.h"
#include "tray_icon.h"
#include "widgets/keys_dialog.h"
#include "widgets/merge_notes_dialog.h"
#include "widgets/message_text.h"
#include "widgets/notice_bar.h"
#include "widgets/overview_button.h"
#include "widgets/unsaved_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A save says nothing unless it runs longer than this; a quit that waits for saves, longer than QUIT_NOTE_MS.
constexpr int SLOW_SAVE_MS = 1000;
constexpr int QUIT_NOTE_MS = 300;

QString saving_text()
{
    return QStringLiteral("正在保存…");
}

// Room for the frame that the window manager puts around the window, which is not known before the
// window is shown: a title bar above it, borders at its sides.
constexpr QSize FRAME_ROOM(16, 48);

// The window moved onto `available` where it sticks out of it, and made smaller where it is larger,
// so that it lies wholly on it with its frame. A window is moved by its frame's corner.
QRect kept_on(const QRect &available, QRect window)
{
    const QSize room = available.size() - FRAME_ROOM;
    window.setSize(window.size().boundedTo(room));
    window.moveLeft(std::clamp(window.left(), available.left(), available.left() + room.width() - window.width()));
    window.moveTop(std::clamp(window.top(), available.top(), available.top() + room.height() - window.height()));
    return window;
}

// Tells where an export went, in the window's notice: "已导出：<file>", with "打开" and "打开所在文件夹",
// which hand the file and its folder to the desktop.
void show_exported_notice(NoticeBar *notice_bar, const QString &file)
{
    const QFileInfo written(file);
    const auto open = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    notice_bar->show_notice_with(
        QStringLiteral("已导出：%1").arg(QDir::toNativeSeparators(written.absoluteFilePath())), QStringLiteral("打开"),
        [open, path = written.absoluteFilePath()] { open(path); }, QStringLiteral("打开所在文件夹"),
        [open, folder = written.absolutePath()] { open(folder); });
}

} // namespace

MainWindow::MainWindow(QWidget *parent, FirstRead first_read)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tarnwick"));
    // 1024 × 720, centred, where the screen has room for it; on a smaller screen (or a larger scale
    // factor) as much as it has, and never less than 800 × 600 unless it has less.
    QRect window(QPoint(), QSize(1024, 720));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window.setSize(window.size().boundedTo(available.size() - FRAME_ROOM));
        window.moveCenter(available.center());
        window = kept_on(available, window);
    }
    setMinimumSize(QSize(800, 600).boundedTo(window.size()));
    resize(window.size());
    move(window.topLeft());

    // The one owner of the matters, read here for the first time.
    document = new ProjectDocument(this, first_read);
    connect(document, &ProjectDocument::save_reported, this, [this](const SaveResult &result) {
        // Told once the handler has unwound: it may be running inside a drag or a widget's signal.
        QTimer::singleShot(0, this, [this, result] { report_save_result(this, result); });
    });

    // The unsaved strip above the pages, for as long as a save fails.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    unsaved_bar = new UnsavedBar(central);
    column->addWidget(unsaved_bar);
    stack = new QStackedWidget(central);
    column->addWidget(stack, 1);
    setCentralWidget(central);
    connect(document, &ProjectDocument::unsaved_changed, this, [this](bool unsaved) {
        unsaved_bar->set_unsaved(unsaved, save_failure_reason(document->last_save().failure));
    });
    connect(unsaved_bar, &UnsavedBar::retry_requested, document, &ProjectDocument::retry_save);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::_on_session_ending);

    list_page = new ProjectListWidget(document, stack);
    connect(list_page, &ProjectListWidget::project_selected, this, &MainWindow::_on_project_selected);
    connect(list_page, &ProjectListWidget::project_deleted, this, &MainWindow::_on_project_deleted);
    // A row found inside a matter opens the matter at that entry.
    connect(list_page, &ProjectListWidget::entry_selected, this,
            [this](const QString &project_id, Kind kind, const QString &entry_id, int place) {
                list_page->note_opened(project_id);
                _on_project_selected(project_id);
                if (detail_page->current_project_id() == project_id)
                    detail_page->show_entry(kind, entry_id, place);
            });
    stack->addWidget(list_page);

    detail_page = new ProjectDetailWidget(document, stack);
    connect(detail_page, &ProjectDetailWidget::back_requested, this, &MainWindow::_on_back);
    stack->addWidget(detail_page);
    connect(detail_page, &ProjectDetailWidget::duplicated, this, [this](const QString &project_id) {
        list_page->note_opened(project_id);
        _on_project_selected(project_id);
    });

    archive_page = new ArchivePage(document, stack);
    stack->addWidget(archive_page);
    connect(list_page, &ProjectListWidget::archive_requested, this, [this] {
        stack->setCurrentWidget(archive_page);
        archive_page->enter();
    });
    connect(archive_page, &ArchivePage::back_requested, this, [this] {
        list_page->refresh();
        stack->setCurrentWidget(list_page);
        const QString restored = archive_page->last_restored();
        if (document->index_of(restored) >= 0) {
            list_page->note_opened(restored);
            list_page->focus_opened_project();
        } else {
            list_page->focus_archive_link();
        }
        _keep_focus_in(list_page);
    });

    overview_page = new OverviewPage(document, stack);
    stack->addWidget(overview_page);
    connect(list_page, &ProjectListWidget::overview_requested, this, &MainWindow::_open_overview);
    // From the list and from a matter's page; the other pages and the dialogs leave the key alone.
    auto *overview_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    connect(overview_key, &QShortcut::activated, this, &MainWindow::_open_overview);
    connect(overview_page, &OverviewPage::back_requested, this, &MainWindow::_leave_overview);
    connect(overview_page, &OverviewPage::task_opened, this, [this](const QString &project_id, const QString &task_id) {
        list_page->note_opened(project_id);
        _on_project_selected(project_id);
        detail_page->focus_task(task_id);
    });
    connect(overview_page, &OverviewPage::overdue_count_changed, list_page->overview_button,
            &OverviewButton::set_overdue);
    list_page->overview_button->set_overdue(overview_page->overdue_count());

    stack->setCurrentIndex(0);

    notice_bar = new NoticeBar(this);
    connect(notice_bar, &NoticeBar::undo_requested, document, &ProjectDocument::undo);
    // A notice lasts its time, or until the user's next step (whose own notices then follow).
    connect(document, &ProjectDocument::step_started, notice_bar, &NoticeBar::dismiss);
    connect(document, &ProjectDocument::notice, notice_bar, &NoticeBar::show_notice);
    // Another machine's changes merged in: what was overwritten or kept is a click away.
    connect(document, &ProjectDocument::merged, this, [this](const QString &text, const QList<MergeNote> &notes) {
        if (notes.isEmpty()) {
            notice_bar->show_notice(text, false);
            return;
        }
        notice_bar->show_notice_with(text, QStringLiteral("查看"), [this, notes] {
            auto *dialog = new MergeNotesDialog(notes, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
    });
    connect(document, &ProjectDocument::step_applied, this, &MainWindow::_on_step_applied);
    // Saves run beside the window: one that ends within a second is not worth a word.
    auto *slow_save = new QTimer(this);
    slow_save->setSingleShot(true);
    slow_save->setInterval(SLOW_SAVE_MS);
    connect(slow_save, &QTimer::timeout, this, [this] { notice_bar->set_lasting_note(saving_text()); });
    connect(document, &ProjectDocument::saving_changed, this, [this, slow_save](bool saving) {
        if (saving) {
            slow_save->start();
            return;
        }
        slow_save->stop();
        notice_bar->clear_lasting_note();
    });
    connect(list_page, &ProjectListWidget::new_project_hidden, this, [this](const QString &name) {
        notice_bar->show_notice_with(QStringLiteral("已新建「%1」，当前搜索未显示").arg(name),
                                     QStringLiteral("清除搜索"), [this] { list_page->clear_search(); });
    });
    // Done with a matter: the natural next step is to put it away.
    connect(list_page, &ProjectListWidget::all_tasks_done, this, [this](const QString &project_id, int place) {
        const Project *project = document->find_project(project_id);
        if (!project)
            return;
        notice_bar->show_notice_with(QStringLiteral("「%1」的任务已全部完成").arg(project->name),
                                     QStringLiteral("归档"),
                                     [this, project_id, place] { document->archive_project(project_id, place); });
    });
    const auto tell_export = [this](const QString &file) { show_exported_notice(notice_bar, file); };
    connect(list_page, &ProjectListWidget::pdf_exported, this, tell_export);
    connect(detail_page, &ProjectDetailWidget::pdf_exported, this, tell_export);

    const auto add_shortcut = [this](const QKeySequence &keys, void (ProjectDocument::*step)()) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, document, step);
    };
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &ProjectDocument::undo);
    add_shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &ProjectDocument::redo);
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), &ProjectDocument::redo);

    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &MainWindow::quit_program);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Slash)}) {
        auto *help = new QShortcut(keys, this);
        connect(help, &QShortcut::activated, this, [this] {
            KeysDialog dialog(this);
            dialog.exec();
        });
    }
    _restore_geometry();

    _set_up_reminders();
}

void MainWindow::quit_program()
{
    _quitting = true;
    close();
    _quitting = false;
}

QString settings_file()
{
    return machine_settings_file();
}

void MainWindow::_restore_geometry()
{
    const QSettings settings(settings_file(), QSettings::IniFormat);
    const QByteArray geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
    // The first start keeps the centred default.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        return;
    // A place that the screens show wholly is kept, across two of them too. Any other (a screen gone,
    // a larger scale factor, a smaller screen) goes onto the screen that shows most of it, or the
    // primary one: the toolkit brings back a window that would be lost, but may leave it larger
    // than the screen or partly off it.
    const QRect restored = QWidget::geometry();
    QRegion shown;
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 best_area = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        shown += screen->availableGeometry();
        const QRect common = screen->availableGeometry().intersected(restored);
        if (qint64(common.width()) * common.height() > best_area) {
            best_area = qint64(common.width()) * common.height();
            best = screen;
        }
    }
    if (best && !QRegion(restored).subtracted(shown).isEmpty()) {
        const QRect kept = kept_on(best->availableGeometry(), restored);
        resize(kept.size());
        move(kept.topLeft());
    }
    if (settings.value(QStringLiteral("window/maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Into the tray, unless the user quits or the session ends; a failed save goes on being retried there.
    if (!_quitting && _reminder_settings.keep_in_tray && tray->shown() && !qApp->isSavingSession()) {
        _keep_geometry();
        event->ignore();
        hide();
        return;
    }
    if (_waiting_for_saves) {
        event->ignore(); // the close already asked for goes on once the saves have ended
        return;
    }
    _wait_for_saves();
    if (!_may_close()) {
        event->ignore();
        return;
    }
    _keep_geometry();
    QMainWindow::closeEvent(event);
    emit closed();
}

void MainWindow::_keep_geometry()
{
    // Nowhere to tell a failure at quit: the next start keeps the centred default.
    (void)write_settings_file(settings_file(), {{QStringLiteral("window/geometry"), saveGeometry()},
                                                {QStringLiteral("window/maximized"), isMaximized()}});
}

void MainWindow::_wait_for_saves()
{
    if (!document->saving())
        return;
    _waiting_for_saves = true;
    QEventLoop loop;
    connect(document, &ProjectDocument::saving_changed, &loop, [&loop](bool saving) {
        if (!saving)
            loop.quit();
    });
    QTimer::singleShot(QUIT_NOTE_MS, &loop, [this] { notice_bar->set_lasting_note(saving_text()); });
    // The window is painted meanwhile, but takes no more changes: the user asked to quit.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    _waiting_for_saves = false;
}

bool MainWindow::_may_close()
{
    if (!document->has_unsaved_changes() || document->save_now())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"),
                    QStringLiteral("有修改尚未保存：%1\n\n现在关闭会丢失这些修改。")
                        .arg(save_failure_reason(document->last_save().failure)),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("unsavedCloseBox"));
    MessageText::take_place_of_label(box);
    QPushButton *retry = box.addButton(QStringLiteral("重试保存"), QMessageBox::AcceptRole);
    QPushButton *save_as = box.addButton(QStringLiteral("另存为…"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == retry)
        return document->save_now(); // a second failure is shown in the strip; the window stays
    if (box.clickedButton() == save_as)
        return _save_copy_as();
    return false;
}

bool MainWindow::_save_copy_as()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("另存为"), folder, QStringLiteral("JSON 文件 (*.json)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(
        QDir(folder).filePath(QStringLiteral("tarnwick-%1.json")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const SaveResult result = document->save_copy_as(dialog.selectedFiles().constFirst());
    if (!result.ok) {
        show_warning(this, QStringLiteral("另存失败：") + save_failure_reason(result.failure));
        return false;
    }
    return true;
}

void MainWindow::_on_session_ending(QSessionManager &manager)
{
    if (!document->has_unsaved_changes() || document->save_now())
        return;
    if (manager.allowsInteraction()) {
        const bool may_end = _may_close();
        manager.release();
        if (!may_end)
            manager.cancel();
        return;
    }
    save_to_refuge();
}

bool MainWindow::save_to_refuge()
{
    const QString path = unsaved_refuge_path();
    if (!document->save_copy_as(path).ok)
        return false;
    remember_refuge(path);
    return true;
}

void report_refuges_at_start(QWidget *parent)
{
    const QStringList refuges = take_refuges_to_tell();
    if (refuges.isEmpty())
        return;
    show_warning(parent, QStringLiteral("上次会话结束时，有修改未能保存到数据文件 %1，已另存为：\n%2")
                             .arg(DATA_FILE(), refuges.join(QLatin1Char('\n'))));
}

void MainWindow::_on_project_selected(const QString &project_id)
{
    // Loaded before it is shown, so the previous project never flashes up.
    detail_page->load_project(project_id);
    stack->setCurrentIndex(1);
    _keep_focus_in(detail_page);
}

void MainWindow::_on_back()
{
    list_page->refresh();
    stack->setCurrentIndex(0);
    list_page->focus_opened_project();
    _keep_focus_in(list_page);
}

void MainWindow::_open_overview()
{
    QWidget *from = stack->currentWidget();
    if (from != list_page && from != detail_page)
        return;
    // Every deadline of the file, not those of the first matters that a start holds while it reads on.
    document->finish_reading();
    _overview_from = from;
    stack->setCurrentWidget(overview_page);
    overview_page->enter();
}

void MainWindow::_leave_overview()
{
    // Back where it was opened: the matter's page while its matter is still there, else the list.
    if (_overview_from == detail_page && !detail_page->current_project_id().isEmpty()) {
        stack->setCurrentWidget(detail_page);
        _keep_focus_in(detail_page);
        return;
    }
    list_page->refresh();
    stack->setCurrentWidget(list_page);
    list_page->overview_button->setFocus(Qt::OtherFocusReason);
    _keep_focus_in(list_page);
}

void MainWindow::_keep_focus_in(QWidget *page)
{
    // A page shown again gives the focus back to the widget it last had it on, which may be an entry
    // of the matter shown before, already on its way out: once it is gone, the page's first control
    // takes the focus, so the page's keys keep working.
    QTimer::singleShot(0, this, [this, page] {
        QWidget *focused = QApplication::focusWidget();
        if (stack->currentWidget() != page || !isActiveWindow() || (focused && page->isAncestorOf(focused)))
            return;
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    });
}

void MainWindow::_on_project_deleted(const QString &project_id, int place)
{
    document->delete_project(project_id, place);
    list_page->refresh();
}

void MainWindow::_on_step_applied(const QString &project_id, const QString &text, bool undone)
{
    // The matter's own page already shows the step; anywhere else it is named, with its matter.
    if (stack->currentWidget() == detail_page && detail_page->current_project_id() == project_id)
        return;
    const Project *project = document->find_project(project_id);
    QString message = (undone ? QStringLiteral("已撤销：") : QStringLiteral("已重做：")) + text;
    if (project && !text.contains(project->name))
        message += QStringLiteral("（待办事情「%1」）").arg(project->name);
    notice_bar->show_notice(message, false);
}

void report_unreadable_file_at_start(QWidget *parent)
{
    // The projects file, then the archive beside it: each told once, in its own box.
    for (const auto &[report, what] : {std::pair{last_load_problem(), QStringLiteral("数据文件")},
                                       std::pair{archive_file().last_problem(), QStringLiteral("归档文件")}}) {
        QString text;
        switch (report.problem) {
        case LoadProblem::none: continue;
        case LoadProblem::damaged:
            text = QStringLiteral("%3无法读取：\n%1\n\n文件保持原样；%4，它会被另存为 "
                                  "%2.damaged-<日期>-<时间>，再写入新的数据。")
                       .arg(report.path, QFileInfo(report.path).fileName(), what,
                            what == u"数据文件" ? QStringLiteral("第一次修改时")
                                                : QStringLiteral("下次归档、恢复或永久删除时"));
            break;
        case LoadProblem::not_regular:
            text = QStringLiteral("%2不是普通文件，无法读取：\n%1\n\n程序不会向它写入任何内容，修改无法保存，"
                                  "直到它被移走。")
                       .arg(report.path, what);
            break;
        }
        show_warning(parent, text);
    }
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
