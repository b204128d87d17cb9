// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into a Qt program by the start-up benchmark: ends the process as soon as its first
// top-level window has been painted, so the parent can time exec-to-first-paint from outside
// without the program under test knowing.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The process's own high-water mark, on stdout for the benchmark that started it.
void report_peak()
{
    char buffer[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer - 1);
    if (n <= 0)
        return;
    buffer[n] = '\0';
    if (const char *line = std::strstr(buffer, "VmHWM:")) {
        const std::string text = "PEAK\t" + std::to_string(std::atol(line + 6)) + "\n";
        [[maybe_unused]] const ssize_t w = ::write(1, text.data(), text.size());
    }
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            _seen = true;
            // Queued: runs once the whole window has been painted and flushed; with a settling time,
            // that much later (for the peak memory of what the program does after its first paint).
            const int settle_ms = std::atoi(qgetenv("FIRST_PAINT_PROBE_SETTLE_MS").constData());
            QTimer::singleShot(std::max(settle_ms, 0), qApp, [] {
                report_peak();
                ::_exit(0);
            });
        }
        return false;
    }

private:
    bool _seen = false;
};

void install()
{
    qApp->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
