#include "FakeServices.h"

#include "PopoverView.h"
#include "PopoverWindow.h"
#include "ToastOverlay.h"

#include <QTest>

// The popover's window: opening and closing, and the toast it hands back to the manager
// window when it closes.
class tst_PopoverWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A toast raised while the popover is open shows in the popover only; when the
    // popover closes while the toast is still current, the window's overlay shows it.
    void toastMovesToTheWindowWhenThePopoverCloses()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        QWidget manager;
        manager.resize(1080, 680);
        ToastOverlay windowToasts(&manager, *store, ToastOverlay::Edge::top, 12);
        manager.show();
        PopoverWindow popover(*store, {});
        QCOMPARE(store->popoverWindow.data(), &popover);
        popover.open(QRect(600, 0, 24, 24));
        QVERIFY(popover.isVisible());

        store->showToast(QStringLiteral("Address copied"), QStringLiteral("doc.on.doc.fill"), ToastTint::blue);
        QVERIFY(!windowToasts.card());
        const ToastOverlay *popoverToasts = popover.view()->findChild<ToastOverlay *>();
        QVERIFY(popoverToasts && popoverToasts->card());

        QTest::keyClick(&popover, Qt::Key_Escape);
        QVERIFY(!popover.isVisible());
        QVERIFY(windowToasts.card());
        QCOMPARE(windowToasts.shownToast()->text, QStringLiteral("Address copied"));
    }

    void opensBelowATopPanelAndTogglesShut()
    {
        StoreFixture fixture;
        auto store = fixture.started();
        PopoverWindow popover(*store, {});
        popover.toggle(QRect(600, 0, 24, 24));
        QVERIFY(popover.isVisible());
        QCOMPARE(popover.width(), PopoverView::Width);
        QVERIFY(popover.geometry().top() >= 24);
        popover.toggle(QRect(600, 0, 24, 24));
        QVERIFY(!popover.isVisible());
    }
};

QTEST_MAIN(tst_PopoverWindow)
#include "tst_PopoverWindow.moc"
