// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "single_instance.h"
#include "store/json_store.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    DATA_FILE(); // fixes the projects file's path before anything else runs
    use_lean_event_loop();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tarnwick.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    use_chinese_toolkit_texts(app);

    // The read-only resources lie beside the executable; the sheet is optional.
    apply_style_sheet(app, QApplication::applicationDirPath());

    // Settled before the window reads the projects file: a second program on the same folder would
    // save its own list over the first one's changes.
    SingleInstance instance(QFileInfo(DATA_FILE()).path());
    if (instance.claim() == SingleInstance::Claim::Taken) {
        if (instance.raise_running())
            return 0;
        show_already_running(instance.data_dir());
        return 1;
    }

    MainWindow window;
    instance.set_window(&window);
    window.show();
    // Over the shown window: why the list is empty although there is a projects file, what the
    // start found about the data folder and later starts, and where an ended session left changes.
    QTimer::singleShot(0, &window, [&window, &instance] {
        report_unreadable_file_at_start(&window);
        show_start_warnings(&window, instance.warnings());
        report_refuges_at_start(&window);
    });
    return app.exec();
}
