#include "SizedVolumes.h"

#include <QTest>

// A file service that could not reach the share answers without the volume's sizes: no
// answer of a volume whose service gave them before, an answer of one whose never does.
class tst_SizedVolumes : public QObject
{
    Q_OBJECT

    using Sizes = std::optional<SizedVolumes::Sizes>;

private Q_SLOTS:
    void judge_data()
    {
        QTest::addColumn<QString>("earlierPath"); // empty: no earlier answer
        QTest::addColumn<bool>("earlierSized");
        QTest::addColumn<bool>("nowSized");
        QTest::addColumn<VolumeHealth>("verdict");
        const VolumeHealth sized = VolumeHealth::healthy(1000, 400);
        QTest::addRow("sizes given") << QString() << false << true << sized;
        QTest::addRow("sizes given again") << "/media/team" << true << true << sized;
        QTest::addRow("never given (a service that does not know them)")
            << "/media/team" << false << false << VolumeHealth::healthy(0, 0);
        QTest::addRow("first answer without them") << QString() << false << false << VolumeHealth::healthy(0, 0);
        QTest::addRow("given before, now missing") << "/media/team" << true << false << VolumeHealth::failed(60);
        QTest::addRow("given before for another volume")
            << "/media/other" << true << false << VolumeHealth::healthy(0, 0);
    }

    void judge()
    {
        QFETCH(QString, earlierPath);
        QFETCH(bool, earlierSized);
        QFETCH(bool, nowSized);
        QFETCH(VolumeHealth, verdict);
        SizedVolumes volumes;
        const SizedVolumes::Sizes sizes{1000, 400};
        if (!earlierPath.isEmpty())
            volumes.judge(earlierPath, earlierSized ? Sizes(sizes) : std::nullopt);
        QCOMPARE(volumes.judge(QStringLiteral("/media/team"), nowSized ? Sizes(sizes) : std::nullopt), verdict);
    }
};

QTEST_GUILESS_MAIN(tst_SizedVolumes)
#include "tst_SizedVolumes.moc"
