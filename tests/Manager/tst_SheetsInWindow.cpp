// Sheets lie inside their window, over its dimmed content, as a user meets them: never a
// window of their own (a compositor would place that anywhere), with the keyboard focus
// while open and the rest of the window out of reach, the focus back where it was after.
#include "ManagerTesting.h"
#include "Patience.h"

#include <Confirmation.h>
#include <ManagerView.h>
#include <ManagerWindow.h>
#include <OnboardingView.h>
#include <SheetHost.h>
#include <ShareEditor.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

struct SheetsFixture
{
    StoreFixture store;
    std::unique_ptr<ShareStore> shares = store.make();
    // The guide would open by itself on a first run, in the middle of a test.
    bool guideSeen = (shares->settings().setDidShowWelcome(true), true);
    std::unique_ptr<ManagerWindow> window = std::make_unique<ManagerWindow>(*shares, store.settingsFile());

    void showActive()
    {
        window->present(std::nullopt, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    QDialog *sheet() const { return window->sheets()->current(); }
};

// Whether the keyboard focus lies in `widget` or one of its children.
bool focusIn(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

QString focusName()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(focus->metaObject()->className()),
                                                   focus->objectName())
                 : QStringLiteral("nothing");
}

// The first control of the window's content that takes the focus by Tab.
QWidget *firstControl(QWidget *content)
{
    for (QWidget *widget : content->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

int visibleWindows()
{
    int shown = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        shown += widget->isVisible() ? 1 : 0;
    return shown;
}

// The window's corner, far from any sheet: how bright it is drawn.
int cornerGray(QWidget *window)
{
    const QImage image = window->grab().toImage();
    return qGray(image.pixel(4, image.height() - 4));
}

// A host window with a sheet of a fixed size.
QDialog *fixedSheet(QWidget *parent, QSize size)
{
    auto *dialog = new QDialog(parent);
    dialog->setFixedSize(size);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLineEdit(dialog));
    layout->addStretch();
    return dialog;
}

} // namespace

class tst_SheetsInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each sheet of the manager: inside the window, centred over its dimmed content, with
    // the focus; Escape closes it as the dialog's Cancel would, and the focus goes back to
    // the control that had it.
    void aSheetLiesInsideItsWindow_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addRow("editor") << QStringLiteral("editor");
        QTest::addRow("guide") << QStringLiteral("welcome");
        QTest::addRow("confirmation") << QStringLiteral("confirmation");
    }

    void aSheetLiesInsideItsWindow()
    {
        QFETCH(QString, sheet);
        SheetsFixture f;
        f.showActive();
        QWidget *control = firstControl(f.window->view());
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        const int undimmed = cornerGray(f.window.get());
        bool confirmed = false;

        if (sheet == QLatin1String("welcome"))
            f.shares->setShowWelcome(true);
        else if (sheet == QLatin1String("confirmation"))
            Confirmation{QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"), QStringLiteral("Cancel")}
                .present(f.window.get(), f.shares.get(), [&confirmed] { confirmed = true; });
        else
            f.shares->setEditor(ShareEditorRequest::make(std::nullopt));
        QPointer<QDialog> dialog = f.sheet();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience::ms);

        QVERIFY2(!dialog->isWindow(), "the sheet is a window of its own");
        QCOMPARE(dialog->window(), f.window.get());
        QCOMPARE(visibleWindows(), 1);
        const QRect onWindow(dialog->mapTo(f.window.get(), QPoint(0, 0)), dialog->size());
        QVERIFY2(f.window->rect().contains(onWindow), qPrintable(QStringLiteral("sheet at %1,%2 %3x%4 in %5x%6")
                                                                     .arg(onWindow.x())
                                                                     .arg(onWindow.y())
                                                                     .arg(onWindow.width())
                                                                     .arg(onWindow.height())
                                                                     .arg(f.window->width())
                                                                     .arg(f.window->height())));
        const QPoint offCentre = onWindow.center() - f.window->rect().center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("sheet off the window's centre by %1,%2").arg(offCentre.x()).arg(offCentre.y())));
        const int dimmed = cornerGray(f.window.get());
        QVERIFY2(dimmed < undimmed - 20,
                 qPrintable(QStringLiteral("the content behind is drawn at %1, before at %2").arg(dimmed).arg(undimmed)));
        QVERIFY2(focusIn(dialog), qPrintable(focusName()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, Patience::ms);
        QVERIFY(!f.sheet());
        QVERIFY(!f.shares->editor());
        QVERIFY(!f.shares->showWelcome());
        QVERIFY(!confirmed);
        QVERIFY2(control->hasFocus(), qPrintable(focusName()));
        QCOMPARE(cornerGray(f.window.get()), undimmed);
    }

    // As under a modal dialog: Tab stays in the sheet, the window's menu keys and its
    // content do nothing until the sheet closes.
    void theRestOfTheWindowWaits()
    {
        SheetsFixture f;
        f.showActive();
        f.shares->setPage(ManagerPage::shares);
        f.shares->setEditor(ShareEditorRequest::make(std::nullopt));
        QPointer<QDialog> dialog = f.sheet();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(dialog), Patience::ms);

        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(focusIn(dialog), qPrintable(QStringLiteral("Tab %1 went to %2").arg(press + 1).arg(focusName())));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(f.shares->page(), ManagerPage::shares);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(4, f.window->height() - 4));
        QVERIFY(dialog);
        QVERIFY2(focusIn(dialog), qPrintable(focusName()));

        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, Patience::ms);
        QTest::keyClick(f.window.get(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(f.shares->page(), ManagerPage::profiles);
    }

    // One sheet at a time: the guide asked for while a confirmation is open waits, then
    // takes the confirmation's place in the window and the focus with it.
    void aSecondSheetWaitsItsTurn()
    {
        SheetsFixture f;
        f.showActive();
        QMessageBox *box = Confirmation{QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"),
                                        QStringLiteral("Cancel")}
                               .present(f.window.get(), f.shares.get(), [] {});
        QVERIFY(box);
        f.shares->setShowWelcome(true);
        QCOMPARE(f.sheet(), box);
        int shown = 0;
        for (const QDialog *dialog : f.window->findChildren<QDialog *>())
            shown += dialog->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<OnboardingView *>(f.sheet()), Patience::ms);
        QPointer<QDialog> guide = f.sheet();
        QTRY_VERIFY_WITH_TIMEOUT(guide->isVisible(), Patience::ms);
        QVERIFY(!guide->isWindow());
        QCOMPARE(visibleWindows(), 1);
        QVERIFY2(focusIn(guide), qPrintable(focusName()));
    }

    // A launcher's hand-over while a sheet is open and another window has the focus: the
    // window comes forward with the focus in the sheet, so Escape reaches it.
    void theHandOverFocusesTheOpenSheet()
    {
        SheetsFixture f;
        f.showActive();
        f.shares->setEditor(ShareEditorRequest::make(std::nullopt));
        QPointer<QDialog> dialog = f.sheet();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(dialog), Patience::ms);

        QWidget other;
        other.setFocusPolicy(Qt::StrongFocus);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.setFocus();

        f.window->present(std::nullopt, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(focusIn(dialog), qPrintable(focusName()), Patience::ms);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, Patience::ms);
        QVERIFY(!f.shares->editor());
    }

    // A window too small for its sheet grows to fit it as far as it may; past that the
    // sheet keeps its size and scrolls, so every part of it can still be reached.
    void aSmallWindowGrowsOrScrolls_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QSize>("maximumSize");
        QTest::addColumn<bool>("grows");
        const QSize any(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::addRow("grows") << QSize(400, 300) << any << true;
        QTest::addRow("scrolls at its largest") << QSize(400, 300) << QSize(500, 320) << false;
    }

    void aSmallWindowGrowsOrScrolls()
    {
        QFETCH(QSize, windowSize);
        QFETCH(QSize, maximumSize);
        QFETCH(bool, grows);
        const QSize sheetSize(740, 520);
        QWidget window;
        window.setMaximumSize(maximumSize);
        window.resize(windowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SheetHost *host = SheetHost::of(&window);
        host->present({QStringLiteral("editor"), [&](QWidget *parent) { return fixedSheet(parent, sheetSize); }, {}});
        QPointer<QDialog> dialog = host->current();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience::ms);
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->size(), sheetSize);

        const auto sheetOnWindow = [&] { return QRect(dialog->mapTo(&window, QPoint(0, 0)), dialog->size()); };
        const auto where = [&] {
            const QRect sheet = sheetOnWindow();
            return QStringLiteral("sheet at %1,%2 %3x%4 in a window of %5x%6")
                .arg(sheet.x())
                .arg(sheet.y())
                .arg(sheet.width())
                .arg(sheet.height())
                .arg(window.width())
                .arg(window.height());
        };
        if (grows) {
            QTRY_VERIFY2_WITH_TIMEOUT(window.rect().contains(sheetOnWindow()), qPrintable(where()), Patience::ms);
            return;
        }
        QCOMPARE(window.size(), maximumSize);
        // Too small to show it whole: both ends of the sheet are within reach by scrolling.
        QScrollArea *scroll = nullptr;
        for (QWidget *up = dialog->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea *>(up);
        QVERIFY2(scroll, "the sheet does not scroll");
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(window.rect().contains(QRect(sheetOnWindow().topLeft(), QSize(1, 1))));
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY2(window.rect().contains(QRect(sheetOnWindow().bottomRight(), QSize(1, 1))), qPrintable(where()));
        dialog->reject();
    }
};

QTEST_MAIN(tst_SheetsInWindow)
#include "tst_SheetsInWindow.moc"
