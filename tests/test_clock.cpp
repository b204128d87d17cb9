// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/clock.h"

#include <QDateTime>
#include <QTest>

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void shows_the_local_time_from_construction()
    {
        // The two readings bracket the construction, so the text the clock shows must fall between
        // them.
        const QDateTime before = QDateTime::currentDateTime();
        ClockWidget clock;
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(clock.objectName(), QStringLiteral("clock"));
        const QString text = clock.text();
        // The format yyyy-MM-dd HH:mm:ss gives 4+1+2+1+2+1+2+1+2+1+2 = 19 characters, so a shorter
        // hour or a missing pad would fail here first.
        QCOMPARE(text.size(), 19);
        const QDateTime shown = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(shown.isValid(), qPrintable(text));
        // Local wall clock to the second: between the two readings, truncated.
        QVERIFY2(shown >= before.addMSecs(-before.time().msec()) && shown <= after, qPrintable(text));
        QCOMPARE(text, shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); // zero-padded, 24-hour
    }

    void keeps_ticking()
    {
        ClockWidget clock;
        const QString first = clock.text();
        // Waiting 2.5 seconds covers more than one whole second, so a clock that updates with the
        // seconds must change its text within it.
        QTRY_VERIFY_WITH_TIMEOUT(clock.text() != first, 2500);
        const QDateTime shown = QDateTime::fromString(clock.text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Allows one second, because the text and the current time are read at different moments
        // that may fall either side of a second boundary.
        QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 1);
    }
};

// The widget under test needs a full application object, unlike the command-line tests, which need
// no GUI application of their own.
QTEST_MAIN(TestClock)
#include "test_clock.moc"
