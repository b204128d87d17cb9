// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up floor: a Qt Widgets program that shows an empty main window and nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
