// The editor's nearby list against a real avahi-daemon, in a network namespace of the
// test's own: a published SMB service shows as a station, and picking it fills the bar.
#include "../Services/AvahiSandbox.h"
#include "Patience.h"
#include "../Services/NetworkNamespace.h"
#include "../Store/FakeServices.h"

#include "AddressBar.h"
#include "AvahiServerBrowser.h"
#include "CoreServices.h"
#include "DemoAnchors.h"
#include "ShareEditor.h"
#include "StationList.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

class TestEditorNearbyLive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void publishedServerFillsTheAddress();

private:
    AvahiSandbox m_avahi;
};

void TestEditorNearbyLive::initTestCase()
{
    if (!inOwnNetworkNamespace())
        QSKIP("needs network and mount namespaces of its own");
    QVERIFY2(m_avahi.start(), qPrintable(m_avahi.error()));
}

void TestEditorNearbyLive::publishedServerFillsTheAddress()
{
    QVERIFY(m_avahi.publish("Quillmere Test NAS", "_smb._tcp", 4450));

    StoreFixture fixture;
    auto store = fixture.make();
    ShareEditor editor(*store, std::nullopt, nullptr,
                       std::make_unique<AvahiServerBrowser>(std::make_shared<SystemClock>()));
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QTest::keyClicks(editor.addressBar()->field(), QStringLiteral("smb://ann@old/Media"));

    QTRY_VERIFY_WITH_TIMEOUT(editor.stations()->row(QStringLiteral("Quillmere Test NAS")), Patience::ms);
    StationRow *row = editor.stations()->row(QStringLiteral("Quillmere Test NAS"));
    QTRY_COMPARE_WITH_TIMEOUT(row->hostText(), QStringLiteral("quillmere-test.local"), Patience::ms);
    QVERIFY(DemoAnchors::shared().frame(QStringLiteral("station-Quillmere Test NAS")).has_value());

    // The pick asks avahi afresh where the server lives, and writes that.
    QTest::mouseClick(row, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(editor.addressBar()->text(), QStringLiteral("smb://ann@quillmere-test.local:4450/Media"),
                              20000);
    QVERIFY(row->isPicked());
    QCOMPARE(QApplication::focusWidget(), editor.addressBar()->field());

    editor.reject();
}

QTEST_MAIN(TestEditorNearbyLive)
#include "tst_EditorNearbyLive.moc"
