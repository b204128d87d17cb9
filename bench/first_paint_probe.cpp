// Preloaded into a Qt program by the start-up benchmark: ends the process as soon as its first
// top-level window has been painted, so the parent can time exec-to-first-paint from outside
// without the program under test knowing.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <unistd.h>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            _seen = true;
            // Queued: runs once the whole window has been painted and flushed.
            QMetaObject::invokeMethod(qApp, [] { ::_exit(0); }, Qt::QueuedConnection);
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
