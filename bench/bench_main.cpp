// SPDX-License-Identifier: GPL-3.0-or-later

// Times every user action of Tarnwick from 10 to 10,000 matters and prints one table of median
// times and peak resident memory.
//
//   tarnwick_bench --app DIR [--quick] [--sizes 10,20,...] [--only PREFIX]
//
// DIR is an installed app folder (tarnwick + resources/). Every measurement runs in a child
// process of its own, so that the peak resident memory shown is that measurement's alone.

#include "app.h"
#include "document/project_document.h"
#include "fixtures.h"
#include "pages/archive_page.h"
#include "pages/overview_page.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "store/codec.h"
#include "store/json_store.h"
#include "sync/merge.h"
#include "widgets/due_task_row.h"
#include "widgets/inline_editor.h"
#include "widgets/overview_button.h"
#include "widgets/pill.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

bool quick = false; // fewer repetitions, for a smoke run

// ---- child side: one measurement ---------------------------------------------------------

QByteArray read_all(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Prints the median aggregate of every benchmark as one machine-readable line for the driver.
class RowReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &) override { return true; }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find('/'));
            const double ms = run.GetAdjustedRealTime(); // the unit is ms throughout
            const auto handler = run.counters.find("handler_ms");
            std::printf("ROW\t%s\t%.6f\t%.6f\n", name.c_str(), ms,
                        handler == run.counters.end() ? -1.0 : double(handler->second.value));
            if (const auto durable = run.counters.find("durable_ms"); durable != run.counters.end())
                std::printf("ROW\t%s, until the file has it\t%.6f\t-1\n", name.c_str(), double(durable->second.value));
            std::fflush(stdout);
        }
    }
};

int repetitions(int size)
{
    if (quick)
        return 3;
    return size >= 10000 ? 5 : size >= 1000 ? 9 : 15;
}

void run_benchmarks()
{
    RowReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// A store action timed by Google Benchmark's own loop.
void add_plain(const char *name, int size, std::function<void()> body)
{
    benchmark::RegisterBenchmark(name,
                                 [body](benchmark::State &state) {
                                     for (auto _ : state)
                                         body();
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(quick ? 0.05 : 0.2)
        ->Repetitions(repetitions(size));
}

// Counts the paint events that reach widgets, to know when a rebuilt page has been painted.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            ++paints;
        return false;
    }
};

PaintCounter *paint_counter = nullptr;

// What the event loop does after a handler has returned, until it would go idle: the deferred
// deletions of the replaced widgets, showing, laying out and painting the new ones. Says when (on
// `timer`) the last paint ended: what the page does after that, between the user's events
// (building ahead of the scroll), is not part of the user's wait.
qint64 settle_until_painted(const QElapsedTimer &timer)
{
    qint64 painted_ns = -1;
    const auto run = [&](auto events) {
        const int before = paint_counter->paints;
        events();
        if (paint_counter->paints != before)
            painted_ns = timer.nsecsElapsed();
    };
    // Posted events, layouts and paints among them, come before the timers of the same turn.
    const auto turn = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run([] { QCoreApplication::sendPostedEvents(); });
        run([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    };
    const int before = paint_counter->paints;
    for (int round = 0; round < 1000; ++round) {
        turn();
        // Nothing is left once a round after the first paint paints nothing more.
        const int painted = paint_counter->paints;
        turn();
        if (painted > before && paint_counter->paints == painted)
            break;
    }
    return painted_ns;
}

void settle()
{
    QElapsedTimer unused;
    unused.start();
    settle_until_painted(unused);
}

// Set by a handler that runs a modal dialog: the moment of the user's event (the dialog's OK),
// from which the action is timed instead of from the handler's start.
QElapsedTimer *action_timer = nullptr;
qint64 user_event_ns = -1;
// Set by a handler: time inside it that is not the action's own (a save another part of the program
// will take off the user's wait), left out of both figures.
qint64 excluded_ns = 0;

// A GUI action: `prepare` (untimed) then `handler`, timed on its own and together with the
// event loop until the page is laid out and painted.
void add_gui(const char *name, int size, std::function<void()> prepare, std::function<void()> handler,
             bool then_settle = true)
{
    benchmark::RegisterBenchmark(name,
                                 [prepare, handler, then_settle](benchmark::State &state) {
                                     for (auto _ : state) {
                                         prepare();
                                         QElapsedTimer timer;
                                         action_timer = &timer;
                                         user_event_ns = -1;
                                         excluded_ns = 0;
                                         timer.start();
                                         handler();
                                         const qint64 start_ns = std::max<qint64>(user_event_ns, 0) + excluded_ns;
                                         const qint64 handler_ns = timer.nsecsElapsed() - start_ns;
                                         if (then_settle)
                                             settle();
                                         const qint64 total_ns = timer.nsecsElapsed() - start_ns;
                                         state.SetIterationTime(double(total_ns) / 1e9);
                                         state.counters["handler_ms"] = double(handler_ns) / 1e6;
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions(size));
}

// A change that the window shows, timed until painted as add_gui does, and also until the file has
// it: until the save's outcome has reached the window and nothing is left unsaved (the same moment
// as the paint where the save runs in the handler). The save before each one has ended, untimed.
void add_change(const char *name, int size, ProjectDocument *document, std::function<void()> prepare,
                std::function<void()> handler)
{
    benchmark::RegisterBenchmark(name,
                                 [document, prepare, handler](benchmark::State &state) {
                                     for (auto _ : state) {
                                         while (document->has_unsaved_changes()) {
                                             QCoreApplication::processEvents(QEventLoop::AllEvents);
                                             QThread::usleep(50);
                                         }
                                         prepare();
                                         QElapsedTimer timer;
                                         timer.start();
                                         handler();
                                         const qint64 handler_ns = timer.nsecsElapsed();
                                         settle();
                                         const qint64 painted_ns = timer.nsecsElapsed();
                                         // Not WaitForMoreEvents: that call would go on waiting after
                                         // delivering the outcome, until the next event of any kind.
                                         while (document->has_unsaved_changes()) {
                                             QCoreApplication::processEvents(QEventLoop::AllEvents);
                                             QThread::usleep(50);
                                         }
                                         state.SetIterationTime(double(painted_ns) / 1e9);
                                         state.counters["handler_ms"] = double(handler_ns) / 1e6;
                                         state.counters["durable_ms"] = double(timer.nsecsElapsed()) / 1e6;
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions(size));
}

// A tick of a task's check box, and a drop of a personnel pill on a task card (a drag brings it
// over the card untimed: entering and moving come before the drop), on the cards that `cards` gives
// in turn.
void add_tick_and_drop(const char *tick_name, const char *drop_name, int size, std::function<QList<TaskCard *>()> cards,
                       const Project &matter)
{
    static int turn = 0;
    static TaskCard *target = nullptr;
    add_gui(
        tick_name, size,
        [cards] {
            const QList<TaskCard *> all = cards();
            target = all[turn++ % all.size()];
        },
        [] { target->checkbox->toggle(); });
    static std::unique_ptr<QMimeData> mime;
    add_gui(
        drop_name, size,
        [cards, matter] {
            const QList<TaskCard *> all = cards();
            target = all[turn++ % all.size()];
            const Personnel &item = matter.personnel[(turn * 7 + 3) % matter.personnel.size()];
            mime = make_pill_mime_data(item.id, QStringLiteral("personnel"));
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            if (!enter.isAccepted())
                qFatal("the task card refused the drag");
        },
        [] {
            QDropEvent drop(QPointF(target->rect().center()), Qt::MoveAction, mime.get(), Qt::LeftButton,
                            Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
        });
}

void child_store(const QString &kind, int size, const QString &fixture, const QString &work)
{
    QByteArray bytes = read_all(fixture);
    set_base_dir(work);
    write_file(DATA_FILE(), bytes);
    // The store's own figures must not count a copy of the file that only the benchmark holds.
    if (kind == u"load" || kind == u"save")
        bytes = QByteArray();
    static QList<Project> held;
    static nlohmann::ordered_json document;

    if (kind == u"load") {
        add_plain("load_projects", size, [] { benchmark::DoNotOptimize(load_projects()); });
    } else if (kind == u"save") {
        held = load_projects();
        add_plain("save_projects", size, [] {
            if (!save_projects(held).ok)
                qFatal("save failed");
        });
    } else if (kind == u"merge") {
        // Two machines' versions of the file, changed apart: one renamed every tenth matter and ticked
        // a task in each, the other added a matter, moved one, deleted one and renamed every tenth too.
        static QList<Project> base;
        static QList<MergeVersion> versions;
        base = load_projects();
        QList<Project> ours = base;
        QList<Project> theirs = base;
        for (int i = 0; i < ours.size(); ++i) {
            if (i % 10 == 0) {
                ours[i].name += QStringLiteral("（这里）");
                theirs[i].name += QStringLiteral("（那里）");
            }
            if (!ours[i].tasks.isEmpty())
                ours[i].tasks[0].completed = !ours[i].tasks[0].completed;
        }
        theirs.append(Project{.name = QStringLiteral("新事情"), .id = QStringLiteral("fffffff0")});
        if (theirs.size() > 3) {
            theirs.move(1, theirs.size() - 1);
            theirs.removeAt(2);
        }
        versions = {{ours, 2000, QStringLiteral("projects.json")},
                    {theirs, 1000, QStringLiteral("projects.sync-conflict-20261218-093000-ABCDEF1.json")}};
        add_plain("merge_versions", size, [] { benchmark::DoNotOptimize(merge_versions(base, versions)); });
    } else if (kind == u"parse") {
        add_plain("floor: json parse", size,
                  [bytes] { benchmark::DoNotOptimize(nlohmann::json::parse(bytes.cbegin(), bytes.cend())); });
    } else if (kind == u"dump") {
        document = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend());
        if (document.dump(2) != bytes.toStdString())
            qFatal("the library's dump differs from the fixture");
        add_plain("floor: json dump(2)", size, [] {
            benchmark::DoNotOptimize(document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        });
    } else if (kind == u"fsync") {
        const QByteArray path = QFile::encodeName(work + QStringLiteral("/floor.json"));
        add_plain("floor: write+fsync", size, [bytes, path] {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const char *data = bytes.constData();
            qsizetype left = bytes.size();
            while (left > 0) {
                const ssize_t n = ::write(fd, data, size_t(left));
                if (n <= 0)
                    qFatal("write failed");
                data += n;
                left -= n;
            }
            if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0)
                qFatal("fsync failed");
        });
    } else {
        qFatal("unknown store measurement");
    }
    run_benchmarks();
}

// The real window with the installed style sheet, shown offscreen and painted once.
MainWindow *open_window(QApplication &app, const QString &app_dir)
{
    apply_style_sheet(app, app_dir);
    paint_counter = new PaintCounter;
    app.installEventFilter(paint_counter);
    auto *window = new MainWindow;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("window not exposed");
    settle();
    return window;
}

void child_list(QApplication &app, const QString &kind, int size, const QString &fixture, const QString &work,
                const QString &app_dir)
{
    set_base_dir(work);
    write_file(DATA_FILE(), read_all(fixture));
    MainWindow *window = open_window(app, app_dir);
    ProjectListWidget *list = window->list_page;

    if (kind == u"refresh") {
        add_gui(
            "list: refresh", size, [] {}, [list] { list->refresh(); });
    } else if (kind == u"search") {
        // Typing one character that leaves a part of the matters, then deleting it again, which
        // brings back all of them: the two kinds of keystroke.
        static bool typed = false;
        auto key = [list](bool type) {
            if (type)
                QTest::sendKeyEvent(QTest::Click, list->search_edit, Qt::Key_unknown, QStringLiteral("会"),
                                    Qt::NoModifier);
            else
                QTest::keyClick(list->search_edit, Qt::Key_Backspace);
        };
        add_gui(
            "list: search, type a char", size,
            [key] {
                if (typed) {
                    key(false);
                    settle();
                }
            },
            [key] {
                key(true);
                typed = true;
            });
        add_gui(
            "list: search, delete the char", size,
            [key] {
                if (!typed) {
                    key(true);
                    settle();
                }
            },
            [key] {
                key(false);
                typed = false;
            });
    } else if (kind == u"archive") {
        // The first matter put away from the list (its card menu's own call), and taken back on the
        // archive page by its "恢复": each until the page shown is laid out and painted.
        ProjectDocument *document = window->document;
        const QString id = document->projects().first().id;
        const auto show = [window](QWidget *page) {
            window->stack->setCurrentWidget(page);
            settle();
        };
        add_gui(
            "list: archive a matter", size,
            [document, id, window, show] {
                if (document->projects().first().id != id) {
                    document->restore_project(id);
                    document->move_project(id, int(document->projects().size()) - 1, 0);
                }
                show(window->list_page);
            },
            [document, id] { document->archive_project(id, 0); });
        add_gui(
            "list: restore a matter", size,
            [document, id, window, show] {
                if (document->archived().isEmpty()) {
                    document->move_project(id, int(document->projects().size()) - 1, 0);
                    document->archive_project(id, 0);
                }
                show(window->archive_page);
            },
            [window] { window->archive_page->findChild<QPushButton *>(QStringLiteral("restoreBtn"))->click(); });
    } else if (kind == u"inside") {
        // A search that finds no matter by its name but thousands of entries inside them (帐篷, a tool
        // of five matters in eight): from "帐" to "帐篷" and back, the rows of "在事情中找到" in view.
        static bool narrowed = false;
        auto key = [list](bool type) {
            if (type)
                QTest::sendKeyEvent(QTest::Click, list->search_edit, Qt::Key_unknown, QStringLiteral("篷"),
                                    Qt::NoModifier);
            else
                QTest::keyClick(list->search_edit, Qt::Key_Backspace);
        };
        list->search_edit->setText(QStringLiteral("帐"));
        settle();
        add_gui(
            "list: search inside, type a char", size,
            [key] {
                if (narrowed) {
                    key(false);
                    settle();
                }
            },
            [key] {
                key(true);
                narrowed = true;
            });
        add_gui(
            "list: search inside, delete a char", size,
            [key] {
                if (!narrowed) {
                    key(true);
                    settle();
                }
            },
            [key] {
                key(false);
                narrowed = false;
            });
    } else if (kind == u"scroll") {
        // From top to bottom in steps of half a page, as a dragged scroll bar or a fast wheel
        // moves: each step until the column is laid out and painted.
        QScrollBar *bar = list->findChild<QScrollArea *>(QStringLiteral("projectScroll"))->verticalScrollBar();
        std::vector<double> steps;
        const int step = std::max(bar->pageStep() / 2, 1);
        for (int value = 0; value < bar->maximum();) {
            value = std::min(value + step, bar->maximum());
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            settle();
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (steps.empty())
            qFatal("nothing to scroll");
        std::sort(steps.begin(), steps.end());
        std::printf("ROW\tlist: scroll half a page (median)\t%.6f\t-1\n", steps[steps.size() / 2]);
        std::printf("ROW\tlist: scroll to the end, worst step\t%.6f\t-1\n", steps.back());
        std::fflush(stdout);
        return;
    } else {
        qFatal("unknown list measurement");
    }
    run_benchmarks();
}

void child_detail(QApplication &app, int tasks, const QString &fixture, const QString &work, const QString &app_dir)
{
    set_base_dir(work);
    write_file(DATA_FILE(), read_all(fixture));
    MainWindow *window = open_window(app, app_dir);
    ProjectDetailWidget *page = window->detail_page;
    const QList<Project> projects = load_projects();
    const Project matter = projects.first();
    window->stack->setCurrentIndex(1);
    page->load_project(matter.id);
    settle();

    // The cards on show (a replaced one may wait for its deferred deletion).
    auto cards = [page] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page->findChildren<TaskCard *>();
    };
    static int turn = 0;
    static TaskCard *target = nullptr;

    add_gui(
        "detail: load_project", tasks, [] {}, [page, id = matter.id] { page->load_project(id); });
    add_tick_and_drop("detail: toggle a task", "detail: drop an item", tasks, cards, matter);
    // Untying: a press on the first tie pill of a card that has one (tied untimed first).
    static QLabel *tie_label = nullptr;
    static std::unique_ptr<QMimeData> mime;
    add_gui(
        "detail: untie an item", tasks,
        [cards, matter, page] {
            const QList<TaskCard *> all = cards();
            target = all[turn++ % all.size()];
            if (target->findChildren<QLabel *>(QStringLiteral("assocPill")).isEmpty()) {
                const Personnel &item = matter.personnel[turn % matter.personnel.size()];
                mime = make_pill_mime_data(item.id, QStringLiteral("personnel"));
                const QPoint at = target->rect().center();
                QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &enter);
                QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(target, &drop);
                settle();
                const QString task_id = target->task_id;
                for (TaskCard *card : page->findChildren<TaskCard *>())
                    if (card->task_id == task_id && card->isVisible())
                        target = card;
            }
            tie_label = target->findChildren<QLabel *>(QStringLiteral("assocPill")).value(0);
            if (!tie_label)
                qFatal("no tie to untie");
        },
        [] { QTest::mousePress(tie_label, Qt::LeftButton); });

    // Adding a task through the dialog, timed from its OK.
    add_gui(
        "detail: add a task", tasks, [] {},
        [page] {
            QTimer::singleShot(0, page, [] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    qFatal("no add-task dialog");
                dialog->findChild<QLineEdit *>()->setText(QStringLiteral("新任务"));
                user_event_ns = action_timer->nsecsElapsed();
                dialog->accept();
            });
            for (QPushButton *button : page->findChildren<QPushButton *>(QStringLiteral("sectionAddBtn"))) {
                button->click(); // the first one is the task list's
                break;
            }
        });

    // Deleting a task; the matter is read back from the fixture (untimed) when half of it is gone.
    add_gui(
        "detail: delete a task", tasks,
        [cards, page, fixture, matter] {
            if (cards().size() < std::max<qsizetype>(matter.tasks.size() / 2, 1)) {
                write_file(DATA_FILE(), read_all(fixture));
                page->load_project(matter.id);
                settle();
            }
            const QList<TaskCard *> all = cards();
            target = all[turn++ % all.size()];
        },
        [] { target->del_btn->click(); });
    run_benchmarks();
}

// A change in a file of `size` matters, on the first matter's page: a tick of a task, and a new
// name for the matter typed into its name editor and taken by Enter.
void child_change(QApplication &app, int size, const QString &fixture, const QString &work, const QString &app_dir)
{
    set_base_dir(work);
    write_file(DATA_FILE(), read_all(fixture));
    MainWindow *window = open_window(app, app_dir);
    ProjectDetailWidget *page = window->detail_page;
    ProjectDocument *document = window->document;
    const QString id = document->projects().constFirst().id;
    window->stack->setCurrentIndex(1);
    page->load_project(id);
    settle();
    static int turn = 0;
    static TaskCard *target = nullptr;
    static InlineNameEditor *editor = nullptr;
    // The save alone, of the same list in the same process, to a file beside the projects file (which
    // it leaves alone, so the document meets no change from outside): what a change's save costs.
    add_plain("change: the save alone", size, [document, path = work + QStringLiteral("/alone.json")] {
        if (!save_projects_as(document->projects(), path).ok)
            qFatal("save failed");
    });
    add_change(
        "change: tick a task", size, document,
        [page] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QList<TaskCard *> cards = page->findChildren<TaskCard *>();
            target = cards[turn++ % cards.size()];
        },
        [] { target->checkbox->toggle(); });
    add_change(
        "change: rename the matter", size, document,
        [page] {
            QTest::mouseDClick(page->project_name_label, Qt::LeftButton);
            settle();
            editor = page->findChild<InlineNameEditor *>();
            if (!editor)
                qFatal("no name editor");
            editor->setText(QStringLiteral("改名 %1").arg(++turn));
        },
        [] { QTest::keyClick(editor, Qt::Key_Return); });
    run_benchmarks();
}

// A large matter: opening it (from another one), a tick and a drop on cards in view, and scrolling
// the whole page from top to bottom, one step at a time, each step until painted.
void child_large(QApplication &app, const QString &fixture, const QString &work, const QString &app_dir)
{
    // The view options it chooses go into settings of its own, not the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work + QStringLiteral("/config")));
    set_base_dir(work);
    write_file(DATA_FILE(), read_all(fixture));
    MainWindow *window = open_window(app, app_dir);
    ProjectDetailWidget *page = window->detail_page;
    const QList<Project> projects = load_projects();
    const Project matter = projects.first();
    const QString other = projects.at(1).id;
    window->stack->setCurrentIndex(1);
    page->load_project(matter.id);
    settle();
    const int size = int(matter.tasks.size());
    const int fixed_runs = quick ? 2 : 3; // a median needs two at least

    add_gui(
        "detail: open", size,
        [page, other] {
            page->load_project(other);
            settle();
        },
        [page, id = matter.id] { page->load_project(id); });

    // The cards that show in the view now.
    auto cards_in_view = [page] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<TaskCard *> shown;
        for (TaskCard *card : page->findChildren<TaskCard *>())
            if (!card->visibleRegion().isEmpty())
                shown.append(card);
        return shown;
    };
    if (size > 0)
        add_tick_and_drop("detail: tick a task", "detail: drop an item", size, cards_in_view, matter);
    // A task in view moved one place down by Alt+↓ on its card (the focus goes with it), and back up
    // untimed before the next run.
    static QPointer<TaskCard> moving;
    add_gui(
        "detail: move a task", size,
        [cards_in_view] {
            if (moving) {
                QTest::keyClick(moving, Qt::Key_Up, Qt::AltModifier);
                settle();
            } else {
                // The topmost: moved down it stays in view, and so keeps its card.
                const QList<TaskCard *> shown = cards_in_view();
                moving = *std::min_element(shown.begin(), shown.end(),
                                           [](TaskCard *a, TaskCard *b) { return a->y() < b->y(); });
            }
        },
        [] { QTest::keyClick(moving, Qt::Key_Down, Qt::AltModifier); });
    // A view option in the task section's menu (half the tasks are done), chosen and chosen again.
    for (SectionWidget *section : page->findChildren<SectionWidget *>()) {
        if (section->section_type != u"task")
            continue;
        const auto toggle = [size](const char *name, QAction *action, bool on) {
            add_gui(
                name, size,
                [action, on] {
                    if (action->isChecked() == on) {
                        action->trigger();
                        settle();
                    }
                },
                [action] { action->trigger(); });
        };
        toggle("detail: toggle hide done", section->hide_done_action, true);
        toggle("detail: toggle hide done, back", section->hide_done_action, false);
        toggle("detail: toggle sort by deadline", section->by_deadline_action, true);
        toggle("detail: toggle sort, back", section->by_deadline_action, false);
    }
    // The filter (Ctrl+F): one character that narrows every section (预, two task names in fifteen),
    // and the Backspace that shows everything again.
    {
        static bool filtered = false;
        auto key = [page](bool type) {
            if (type)
                QTest::sendKeyEvent(QTest::Click, page->filter_edit, Qt::Key_unknown, QStringLiteral("预"),
                                    Qt::NoModifier);
            else
                QTest::keyClick(page->filter_edit, Qt::Key_Backspace);
        };
        page->filter_edit->show();
        add_gui(
            "detail: filter, type a char", size,
            [key] {
                if (filtered) {
                    key(false);
                    settle();
                }
            },
            [key] {
                key(true);
                filtered = true;
            });
        add_gui(
            "detail: filter, delete the char", size,
            [key] {
                if (!filtered) {
                    key(true);
                    settle();
                }
            },
            [key] {
                key(false);
                filtered = false;
            });
    }
    // The worst step of a scroll from the top of the page to its bottom, each step until painted:
    // by turns of the wheel (three lines each), and by pages (Page Down).
    const auto scroll_through = [page, fixed_runs](const char *name, bool by_pages) {
        benchmark::RegisterBenchmark(
            name,
            [page, by_pages](benchmark::State &state) {
                for (auto _ : state) {
                    QScrollBar *bar = page->scroll->verticalScrollBar();
                    bar->setValue(0);
                    settle();
                    const int step = by_pages ? bar->pageStep() : QApplication::wheelScrollLines() * bar->singleStep();
                    qint64 worst = 0;
                    qint64 worst_after = 0;
                    qint64 steps = 0;
                    while (bar->value() < bar->maximum()) {
                        QElapsedTimer timer;
                        timer.start();
                        bar->setValue(bar->value() + step);
                        const qint64 painted = settle_until_painted(timer);
                        if (painted < 0)
                            qFatal("a scroll step painted nothing");
                        worst = std::max(worst, painted);
                        // The page's own work after the paint, until it goes idle: one turn of it
                        // is how long a key pressed meanwhile can wait.
                        // TARNWICK_BENCH_NO_REST leaves it out: steps as fast as the page paints them.
                        const int rest = qEnvironmentVariableIsEmpty("TARNWICK_BENCH_NO_REST") ? 1000 : 0;
                        for (int turns = 0; turns < rest; ++turns) {
                            QElapsedTimer one;
                            one.start();
                            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                            QCoreApplication::processEvents(QEventLoop::AllEvents);
                            worst_after = std::max(worst_after, one.nsecsElapsed());
                            if (one.nsecsElapsed() < 200'000)
                                break; // idle
                        }
                        ++steps;
                    }
                    state.SetIterationTime(double(worst) / 1e9);
                    state.counters["handler_ms"] = double(worst_after) / 1e6; // here: the longest turn after a paint
                    if (!qEnvironmentVariableIsEmpty("TARNWICK_BENCH_STEPS"))
                        std::fprintf(stderr, "%lld steps\n", static_cast<long long>(steps));
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(fixed_runs);
    };
    // A page with a widget for every entry scrolls for many minutes at these sizes: left out on request.
    if (qEnvironmentVariableIsEmpty("TARNWICK_BENCH_NO_SCROLL")) {
        scroll_through("detail: scroll by wheel turns, worst", false);
        scroll_through("detail: scroll by pages, worst", true);
    }
    run_benchmarks();
}

// The page of deadlines over the list's fixture (every matter has three open tasks with a deadline):
// opening it from the list's button, and a tick of a row in view, with the save and without it.
void child_overview(QApplication &app, int size, const QString &fixture, const QString &work, const QString &app_dir)
{
    set_base_dir(work);
    write_file(DATA_FILE(), read_all(fixture));
    MainWindow *window = open_window(app, app_dir);
    OverviewPage *page = window->overview_page;
    const auto show_list = [window, page] {
        if (window->stack->currentWidget() != window->list_page) {
            page->findChild<QPushButton *>(QStringLiteral("backBtn"))->click();
            settle();
        }
    };
    const auto show_page = [window, page] {
        if (window->stack->currentWidget() != page) {
            window->list_page->overview_button->click();
            settle();
        }
    };
    add_gui("overview: open", size, show_list, [window] { window->list_page->overview_button->click(); });

    // The step's signals end with the matter's; the save comes after them.
    static qint64 signalled_ns = -1;
    QObject::connect(window->document, &ProjectDocument::project_changed, [] {
        if (action_timer)
            signalled_ns = action_timer->nsecsElapsed();
    });
    static DueTaskRow *target = nullptr;
    const auto pick = [show_page, page] {
        show_page();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        target = nullptr;
        for (DueTaskRow *row : page->findChildren<DueTaskRow *>())
            if (!row->visibleRegion().isEmpty() && (!target || row->y() < target->y()))
                target = row;
        if (!target)
            qFatal("no row in view");
    };
    add_gui("overview: tick a task", size, pick, [] { target->checkbox->click(); });
    add_gui("overview: tick, without the save", size, pick, [] {
        signalled_ns = -1;
        target->checkbox->click();
        if (signalled_ns < 0)
            qFatal("the tick changed nothing");
        excluded_ns = action_timer->nsecsElapsed() - signalled_ns;
    });
    run_benchmarks();
}

// The high-water mark of this process's own memory. Not the rusage of a waited child: a child
// started by vfork-and-exec inherits the parent's high-water mark from before the exec.
void print_peak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("PEAK\t%ld\n", std::atol(line.mid(6).trimmed().constData()));
    std::fflush(stdout);
}

int child_main(int argc, char **argv)
{
    // --child KIND SIZE FIXTURE WORKDIR APPDIR
    quick = !qEnvironmentVariableIsEmpty("TARNWICK_BENCH_QUICK");
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const int size = std::atoi(argv[3]);
    const QString fixture = QString::fromLocal8Bit(argv[4]);
    const QString work = QString::fromLocal8Bit(argv[5]);
    const QString app_dir = QString::fromLocal8Bit(argv[6]);
    int bench_argc = 1;
    char *bench_argv[] = {argv[0], nullptr};
    benchmark::Initialize(&bench_argc, bench_argv);

    if (kind == u"load" || kind == u"save" || kind == u"parse" || kind == u"dump" || kind == u"fsync"
        || kind == u"merge") {
        QCoreApplication app(argc, argv);
        child_store(kind, size, fixture, work);
        print_peak();
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    use_lean_event_loop(); // as the program starts
    QApplication app(argc, argv);
    if (kind == u"refresh" || kind == u"search" || kind == u"inside" || kind == u"scroll" || kind == u"archive")
        child_list(app, kind, size, fixture, work, app_dir);
    else if (kind == u"detail")
        child_detail(app, size, fixture, work, app_dir);
    else if (kind == u"large")
        child_large(app, fixture, work, app_dir);
    else if (kind == u"overview")
        child_overview(app, size, fixture, work, app_dir);
    else if (kind == u"change")
        child_change(app, size, fixture, work, app_dir);
    else
        qFatal("unknown measurement");
    print_peak();
    ::_exit(0); // the widgets' teardown is not what is measured
}

// ---- driver side ------------------------------------------------------------------------

struct ChildResult {
    std::string out;
    double wall_ms = 0;
    long peak_kib = 0;
    int status = 0;
};

ChildResult spawn(const std::vector<std::string> &args, const std::vector<std::string> &extra_env)
{
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; ++e)
        env_strings.emplace_back(*e);
    for (const std::string &e : extra_env)
        env_strings.push_back(e);
    std::vector<char *> env, argv;
    for (std::string &e : env_strings)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args_copy = args;
    for (std::string &a : args_copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fd[2];
    if (::pipe(pipe_fd) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[1]);

    ChildResult result;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0)
        qFatal("cannot start %s", argv[0]);
    ::close(pipe_fd[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fd[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    ::close(pipe_fd[0]);
    ::waitpid(pid, &result.status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    result.wall_ms = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    if (const size_t at = result.out.find("PEAK\t"); at != std::string::npos)
        result.peak_kib = std::atol(result.out.c_str() + at + 5);
    return result;
}

struct Row {
    std::string action;
    std::string size;
    double median_ms = -1;
    double handler_ms = -1;
    double peak_mib = -1;
    std::string note;
};

std::vector<Row> rows;

void print_row(const Row &r)
{
    auto num = [](double v) {
        char text[32];
        if (v < 0)
            return std::string("");
        std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : v >= 1 ? "%.2f" : "%.3f", v);
        return std::string(text);
    };
    std::printf("| %-34s | %-22s | %10s | %10s | %8s | %s\n", r.action.c_str(), r.size.c_str(),
                num(r.median_ms).c_str(), num(r.handler_ms).c_str(), num(r.peak_mib).c_str(), r.note.c_str());
    std::fflush(stdout);
}

void run_child(const std::string &self, const std::string &kind, int size, const QString &fixture,
               const QString &work_root, const QString &app_dir, const std::string &size_label)
{
    const QString work = work_root + QStringLiteral("/%1-%2").arg(QString::fromStdString(kind)).arg(size);
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const ChildResult r = spawn(
        {self, "--child", kind, std::to_string(size), fixture.toStdString(), work.toStdString(), app_dir.toStdString()},
        // The measuring process repeats as few times as the driver was asked to.
        {quick ? "TARNWICK_BENCH_QUICK=1" : "TARNWICK_BENCH_QUICK="});
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
        std::fprintf(stderr, "measurement %s %d failed (status %d)\n", kind.c_str(), size, r.status);
    size_t pos = 0;
    while ((pos = r.out.find("ROW\t", pos)) != std::string::npos) {
        const size_t end = r.out.find('\n', pos);
        const std::string line = r.out.substr(pos + 4, end - pos - 4);
        pos = end;
        Row row;
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        row.action = line.substr(0, a);
        row.median_ms = std::stod(line.substr(a + 1, b - a - 1));
        row.handler_ms = std::stod(line.substr(b + 1));
        row.size = size_label;
        row.peak_mib = double(r.peak_kib) / 1024.0;
        rows.push_back(row);
        print_row(row);
    }
    QDir(work).removeRecursively();
}

// Start-up: exec to the first painted window, measured from outside with a preloaded probe. Several
// programs (this build and another one's) run in turns, one run of each per round, so that a
// change of the machine's load weighs on all alike. `settle_ms` > 0: the probe waits that long after
// the first paint before it takes the peak memory (a file read on after the paint is in by then);
// the time is then not a figure.
void startup(const std::vector<std::pair<std::string, std::string>> &programs, const std::string &size_label,
             const std::string &probe, int runs, int settle_ms = 0)
{
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "LD_PRELOAD=" + probe};
    if (settle_ms > 0)
        env.push_back("FIRST_PAINT_PROBE_SETTLE_MS=" + std::to_string(settle_ms));
    for (const auto &[action, program] : programs)
        spawn({program}, env); // warms the page cache and font caches
    std::vector<std::vector<double>> times(programs.size());
    std::vector<long> peaks(programs.size(), 0);
    for (int i = 0; i < runs; ++i) {
        for (size_t p = 0; p < programs.size(); ++p) {
            const ChildResult r = spawn({programs[p].second}, env);
            if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
                std::fprintf(stderr, "%s did not reach its first paint (status %d)\n", programs[p].second.c_str(),
                             r.status);
            times[p].push_back(r.wall_ms);
            peaks[p] = std::max(peaks[p], r.peak_kib);
        }
    }
    for (size_t p = 0; p < programs.size(); ++p) {
        std::sort(times[p].begin(), times[p].end());
        Row row{.action = programs[p].first,
                .size = size_label,
                .median_ms = settle_ms > 0 ? -1 : times[p][times[p].size() / 2],
                .peak_mib = double(peaks[p]) / 1024};
        rows.push_back(row);
        print_row(row);
    }
}

std::string machine_line()
{
    std::string cpu = "unknown CPU";
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = line.mid(line.indexOf(':') + 2).toStdString();
                break;
            }
    }
    utsname u{};
    ::uname(&u);
    const long mem_mib = long(sysconf(_SC_PHYS_PAGES)) * long(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
    return cpu + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + std::to_string(mem_mib) + " MiB, "
           + u.sysname + " " + u.release + ", Qt " + qVersion();
}

int driver_main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString app_dir;
    QString only;
    QString fixtures_only; // for profiling one measurement: tarnwick_bench --child KIND SIZE FILE WORKDIR APPDIR
    QString before_dir;    // another build's app folder, started in turns with this one's
    std::vector<int> sizes{10, 20, 100, 1000, 10000};
    std::vector<int> detail_sizes{10, 100, 500};
    std::vector<int> large_items; // empty: all

    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--app" && i + 1 < args.size())
            app_dir = QDir(args[++i]).absolutePath();
        else if (args[i] == u"--quick")
            quick = true;
        else if (args[i] == u"--before" && i + 1 < args.size())
            before_dir = QDir(args[++i]).absolutePath();
        else if (args[i] == u"--large-items" && i + 1 < args.size()) {
            for (const QString &s : args[++i].split(u','))
                large_items.push_back(s.toInt());
        } else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == u"--write-fixtures" && i + 1 < args.size())
            fixtures_only = args[++i];
        else if (args[i] == u"--sizes" && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &s : args[++i].split(u','))
                sizes.push_back(s.toInt());
        } else {
            std::fprintf(stderr,
                         "usage: %s --app DIR [--before DIR] [--quick] [--sizes 10,20,...] [--only PREFIX]\n"
                         "       %s --write-fixtures DIR [--sizes 10,20,...]\n",
                         argv[0], argv[0]);
            return 2;
        }
    }
    if (!fixtures_only.isEmpty()) {
        for (int size : sizes)
            write_file(fixtures_only + QStringLiteral("/fixture-%1.json").arg(size),
                       projects_to_json(make_matters(size)));
        for (int tasks : {100, 500})
            write_file(fixtures_only + QStringLiteral("/detail-%1.json").arg(tasks),
                       projects_to_json(make_matters_with_large_first(20, tasks, tasks)));
        for (const auto &[tasks, items] : {std::pair{5000, 5000}, std::pair{1000, 100000}})
            write_file(fixtures_only + QStringLiteral("/large-%1.json").arg(items),
                       projects_to_json(make_matters_with_large_first(20, tasks, items)));
        return 0;
    }
    if (app_dir.isEmpty() || !QFileInfo::exists(app_dir + QStringLiteral("/tarnwick"))) {
        std::fprintf(stderr, "--app must name an installed app folder (with tarnwick in it)\n");
        return 2;
    }
    const std::string self = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath().toStdString();
    const QString bin_dir = QCoreApplication::applicationDirPath();
    const std::string probe = (bin_dir + QStringLiteral("/libfirst_paint_probe.so")).toStdString();
    const std::string empty_window = (bin_dir + QStringLiteral("/empty_window")).toStdString();
    auto wanted = [&](const char *group) { return only.isEmpty() || QString::fromLatin1(group).startsWith(only); };

    // Beside the build, on the disk the app's data would be on (fsync costs differ on tmpfs).
    QTemporaryDir work_dir(bin_dir + QStringLiteral("/bench-work-XXXXXX"));
    const QString work = work_dir.path();

    const time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
    std::printf("Tarnwick benchmark, %s\nMachine: %s\nBuild: %s\n\n", date, machine_line().c_str(),
                TARNWICK_BUILD_TYPE);
    std::printf("| %-34s | %-22s | %10s | %10s | %8s |\n", "action", "size", "median ms", "handler ms", "peak MiB");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(24, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(10, '-').c_str());

    std::map<int, QString> list_fixtures;
    std::map<int, qint64> file_sizes;
    for (int size : sizes) {
        const QString path = work + QStringLiteral("/fixture-%1.json").arg(size);
        const QByteArray bytes = projects_to_json(make_matters(size));
        write_file(path, bytes);
        list_fixtures[size] = path;
        file_sizes[size] = bytes.size();
    }
    auto label = [&](int size) {
        return std::to_string(size) + " matters (" + std::to_string((file_sizes[size] + 512) / 1024) + " KiB)";
    };

    if (wanted("store")) {
        for (int size : sizes)
            for (const char *kind : {"load", "parse", "save", "dump", "fsync", "merge"})
                run_child(self, kind, size, list_fixtures[size], work, app_dir, label(size));
    }
    if (wanted("list")) {
        for (int size : sizes)
            for (const char *kind : {"refresh", "search", "inside", "scroll", "archive"})
                run_child(self, kind, size, list_fixtures[size], work, app_dir, label(size));
    }
    if (wanted("overview")) {
        for (int size : sizes)
            run_child(self, "overview", size, list_fixtures[size], work, app_dir, label(size));
    }
    if (wanted("change")) {
        for (int size : sizes)
            run_child(self, "change", size, list_fixtures[size], work, app_dir, label(size));
    }
    if (wanted("detail")) {
        for (int tasks : detail_sizes) {
            // 10 tasks is the standard matter (30 entries) among 20: the typical size.
            const QList<Project> projects
                = tasks == 10 ? make_matters(20) : make_matters_with_large_first(20, tasks, tasks);
            const QString path = work + QStringLiteral("/detail-%1.json").arg(tasks);
            write_file(path, projects_to_json(projects));
            const Project &first = projects.first();
            const std::string size_label = std::to_string(first.tasks.size()) + " tasks, "
                                           + std::to_string(first.personnel.size() * 2 + first.materials.size() * 2)
                                           + " items";
            run_child(self, "detail", tasks, path, work, app_dir, size_label);
        }
    }
    if (wanted("large")) {
        // Matters far past the typical size: 5,000 tasks with 5,000 items, and 100,000 items (with
        // 1,000 tasks). The list of the same file, shown alone, is the memory baseline of the page.
        for (const auto &[tasks, items] : {std::pair{5000, 5000}, std::pair{1000, 100000}}) {
            if (!large_items.empty() && std::find(large_items.begin(), large_items.end(), items) == large_items.end())
                continue;
            const QString path = work + QStringLiteral("/large-%1.json").arg(items);
            write_file(path, projects_to_json(make_matters_with_large_first(20, tasks, items)));
            const std::string size_label = std::to_string(tasks) + " tasks, " + std::to_string(items) + " items";
            run_child(self, "refresh", items, path, work, app_dir, "list of that file");
            run_child(self, "large", items, path, work, app_dir, size_label);
        }
    }
    if (wanted("startup")) {
        const int runs = quick ? 3 : 11;
        startup({{"start-up: empty QMainWindow (floor)", empty_window}}, "-", probe, runs);
        // A copy of an app folder: the program keeps its data beside itself.
        const auto app_copy = [&](const QString &from, const QString &name, int size) {
            const QString folder = work + QStringLiteral("/%1-%2").arg(name).arg(size);
            QDir().mkpath(folder + QStringLiteral("/resources"));
            QFile::copy(from + QStringLiteral("/tarnwick"), folder + QStringLiteral("/tarnwick"));
            QFile::copy(from + QStringLiteral("/resources/style.qss"), folder + QStringLiteral("/resources/style.qss"));
            write_file(folder + QStringLiteral("/data/projects.json"), read_all(list_fixtures[size]));
            return (folder + QStringLiteral("/tarnwick")).toStdString();
        };
        for (int size : {20, 100, 10000}) {
            if (!list_fixtures.count(size))
                continue;
            std::vector<std::pair<std::string, std::string>> programs{
                {"start-up: tarnwick to first paint", app_copy(app_dir, QStringLiteral("app"), size)}};
            if (!before_dir.isEmpty())
                programs.push_back(
                    {"start-up: --before, to first paint", app_copy(before_dir, QStringLiteral("before"), size)});
            startup(programs, label(size), probe, size >= 10000 ? (quick ? 1 : 5) : runs);
            // The peak once a file read on after the first paint is in: 3 s are well past its end.
            if (size >= 10000) {
                programs[0].first = "start-up: tarnwick, peak at 3 s";
                if (programs.size() > 1)
                    programs[1].first = "start-up: --before, peak at 3 s";
                startup(programs, label(size), probe, quick ? 1 : 3, 3000);
            }
        }
    }
    std::printf("\nmedian ms: the action and the event loop until the page is laid out and painted "
                "(start-up: exec to the first painted window);\nhandler ms: the handler's return alone; "
                "peak MiB: the measuring process's peak resident memory.\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 7 && std::strcmp(argv[1], "--child") == 0)
        return child_main(argc, argv);
    return driver_main(argc, argv);
}
