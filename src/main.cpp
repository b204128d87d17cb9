#include "app.h"
#include "store/json_store.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    DATA_FILE(); // fixes the projects file's path before anything else runs

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));

    // The read-only resources lie beside the executable; the sheet is optional.
    apply_style_sheet(app, QApplication::applicationDirPath());

    MainWindow window;
    window.show();
    return app.exec();
}
