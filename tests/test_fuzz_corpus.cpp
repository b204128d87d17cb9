// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzz/load_check.h"
#include "test_support.h"

#include <QDirIterator>
#include <QTest>

// Replays the fuzzing corpus through the real file load: seeds named good-* must load, bad-* must give
// the empty list, and every file must pass the save-then-load check and be left as it was.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void corpus_replays_cleanly()
    {
        QDirIterator it(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fuzz/corpus"), QDir::Files);
        int files = 0, good = 0, bad = 0;
        TempStore store;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            ++files;
            const bool loads = check_load_bytes(bytes);
            store.write(bytes);
            const QList<Project> loaded = load_projects();
            QCOMPARE(store.read(), bytes);
            if (loads)
                QCOMPARE(loaded, *projects_from_json(bytes));
            else
                QVERIFY(loaded.isEmpty());
            const QString name = it.fileName();
            if (name.startsWith(QStringLiteral("good-"))) {
                QVERIFY2(loads, qPrintable(name));
                ++good;
            } else if (name.startsWith(QStringLiteral("bad-"))) {
                QVERIFY2(!loads, qPrintable(name));
                ++bad;
            }
        }
        QVERIFY(good >= 3 && bad >= 10);
        qInfo("%d corpus files replayed (%d good seeds, %d bad seeds)", files, good, bad);
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "test_fuzz_corpus.moc"
