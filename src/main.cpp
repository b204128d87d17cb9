// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "command_line.h"
#include "document/project_document.h"
#include "reminders/autostart.h"
#include "single_instance.h"
#include "store/data_location.h"
#include "store/json_store.h"
#include "tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace {

int refuse(const QString &why)
{
    std::fprintf(stderr, "tarnwick：%s\n", qUtf8Printable(why));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object, which needs a display.
    if (const std::optional<int> answered = answer_without_window(arguments))
        return *answered;
    use_lean_event_loop();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tarnwick.svg")));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_ID));

    // Fixed before anything reads or writes the projects file.
    const StartOptions options = read_options(QApplication::arguments());
    if (!options.error.isEmpty())
        return refuse(options.error);
    const DataDirChoice data = choose_data_dir(data_dir_inputs(options.data));
    const bool chosen = data.rule == DataDirRule::option || data.rule == DataDirRule::environment;
    if (chosen && QFileInfo::exists(data.dir) && !QFileInfo(data.dir).isDir())
        return refuse(QStringLiteral("数据文件夹「%1」不是文件夹").arg(data.dir));
    set_data_dir(data.dir);

    use_chinese_toolkit_texts(app);
    // The read-only resources lie beside the executable, or in share/tarnwick of an installed one;
    // the sheet is optional.
    const QString program_dir = QApplication::applicationDirPath();
    if (!apply_style_sheet(app, program_dir))
        apply_style_sheet(app, program_dir + QStringLiteral("/../share/tarnwick"));

    // Settled before the window reads the projects file: a second program on the same folder would
    // save its own list over the first one's changes.
    SingleInstance instance(QFileInfo(DATA_FILE()).path());
    if (instance.claim() == SingleInstance::Claim::Taken) {
        if (instance.raise_running())
            return 0;
        show_already_running(instance.data_dir());
        return 1;
    }

    // The window's close ends the program, unless it went into the tray; a message box closed while
    // the window sits there does not.
    QApplication::setQuitOnLastWindowClosed(false);
    // A large projects file: the window shows its first matters while the rest is read.
    MainWindow window(nullptr, FirstRead::first_screen);
    if (chosen)
        window.data_fixed_by
            = data.rule == DataDirRule::option ? QStringLiteral("--data") : QStringLiteral("TARNWICK_DATA_DIR");
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    instance.set_window(&window);
    // Reminders and the start's reports concern the whole list: a file still being read is
    // reminded of and told about once it is in.
    QStringList warnings = instance.warnings();
    if (!data.passed_over.isEmpty())
        warnings.prepend(
            QStringLiteral("找不到所选的数据文件夹「%1」，本次使用 %2。可以在「设置」的「数据文件夹…」中重新选择。")
                .arg(data.passed_over, data.dir));
    const auto once_read = [&window, warnings] {
        // Without a session bus or a notification service this says nothing and reminds of nothing.
        window.start_reminders(QDBusConnection::sessionBus());
        // Over the shown window: why the list is empty although there is a projects file, what the
        // start found about the data folder and later starts, and where an ended session left changes.
        QTimer::singleShot(0, &window, [&window, warnings] {
            report_unreadable_file_at_start(&window);
            show_start_warnings(&window, warnings);
            report_refuges_at_start(&window);
        });
    };
    const bool reading = window.document->reading();
    if (!reading)
        once_read();
    if (!options.hidden || !window.tray->shown())
        window.show();
    if (reading)
        QObject::connect(window.document, &ProjectDocument::reading_ended, &window, once_read,
                         Qt::SingleShotConnection);
    const int code = app.exec();
    // "数据文件夹…" chose another folder: this start lets go of its own before the next one starts.
    if (!window.next_data_dir().isEmpty()) {
        instance.release();
        if (!start_again())
            return refuse(
                QStringLiteral("无法在数据文件夹「%1」上重新启动，请手动启动 Tarnwick").arg(window.next_data_dir()));
    }
    return code;
}
