#include "AvahiSandbox.h"
#include "AvahiServerBrowser.h"
#include "NetworkNamespace.h"

#include <QTest>

namespace {

class NoClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::shared_ptr<ClockTimer> after(double, QObject *, std::function<void()>) override { return nullptr; }
};

} // namespace

class TestAvahiLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void publishedServicesAreListedAndResolved();

private:
    AvahiSandbox m_avahi;
};

void TestAvahiLive::initTestCase()
{
    if (!inOwnNetworkNamespace())
        QSKIP("needs network and mount namespaces of its own");
    QVERIFY2(m_avahi.start(), qPrintable(m_avahi.error()));
}

void TestAvahiLive::publishedServicesAreListedAndResolved()
{
    QVERIFY(m_avahi.publish("Quillmere Test NAS", "_smb._tcp", 4450));
    QVERIFY(m_avahi.publish("quillmere test nas", "_afpovertcp._tcp", 5480));
    AvahiServerBrowser browser(std::make_shared<NoClock>());

    browser.start();

    const QList<DiscoveredServer> both{
        {"quillmere test nas", ShareProtocol::afp, QString("quillmere-test.local"), 5480},
        {"Quillmere Test NAS", ShareProtocol::smb, QString("quillmere-test.local"), 4450}};
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), both, 20000);

    m_avahi.unpublish(0);
    QTRY_COMPARE_WITH_TIMEOUT(browser.servers(), QList{both.first()}, 20000);
    browser.stop();
}

QTEST_GUILESS_MAIN(TestAvahiLive)
#include "tst_AvahiLive.moc"
