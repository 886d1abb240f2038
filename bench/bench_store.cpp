// The store's steady work at scale: one loop tick, one mount-table refresh, one save,
// each over 500 lines (and 500 mounted volumes).

#include "../tests/Store/FakeServices.h"

#include <QTest>

class bench_store : public QObject
{
    Q_OBJECT

    static constexpr int Lines = 500;

    // The fixture supplies the fake clock, probe, mount table and stale check, and the one store
    // made in initTestCase serves every benchmark.
    StoreFixture m_fixture;
    std::unique_ptr<ShareStore> m_store;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("QUILLMERE_REDUCE_MOTION", "0");
        // The huge probe interval keeps the timed ticks from probing again.
        StoreSettings(m_fixture.settingsFile()).setProbeInterval(1e9);
        QList<ShareSpec> shares;
        QList<MountedVolume> volumes;
        QHash<QString, double> answers;
        for (int i = 0; i < Lines; ++i) {
            // With i % 50 there are 50 distinct hosts, each shared by 10 lines.
            const QString host = QStringLiteral("server-%1.local").arg(i % 50);
            const ShareSpec spec = makeShare(QStringLiteral("Line %1").arg(i), host, QStringLiteral("share-%1").arg(i));
            shares.append(spec);
            volumes.append(volumeFor(spec, QStringLiteral("/media/share-%1").arg(i)));
            answers.insert(host, 2.0);
        }
        m_fixture.probe->answers = answers;
        m_fixture.mountTable->volumes = volumes;
        m_store = m_fixture.started();
        m_store->setShares(shares);
        m_store->refreshMounts();
        m_fixture.clock->advance(0); // the first pass probes once; then only ticks
        // Every pending stale check is answered healthy, so all 500 lines count as connected.
        while (!m_fixture.staleCheck->calls.isEmpty())
            m_fixture.staleCheck->answer(VolumeHealth::healthy(1000, 500));
        QCOMPARE(m_store->connectedCount(), Lines);
    }

    void tick()
    {
        QBENCHMARK {
            m_fixture.clock->advance(2);
        }
        // Still 50 probes, one per host from the first pass, so the timed ticks started none.
        QCOMPARE(m_fixture.probe->started, 50);
    }

    void refreshMounts()
    {
        QBENCHMARK {
            m_store->refreshMounts();
        }
        // Every mounted volume belongs to a line, so none is left over as another volume.
        QCOMPARE(m_store->otherVolumes().size(), 0);
    }

    void saveLines()
    {
        QBENCHMARK {
            m_store->setProfiles(m_store->profiles());
        }
    }
};

QTEST_GUILESS_MAIN(bench_store)
#include "bench_store.moc"
