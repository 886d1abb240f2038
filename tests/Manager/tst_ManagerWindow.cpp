// The manager window as a user drives it: menus and their keys, pages, sheets, its frame.
#include "ManagerTesting.h"
#include "Patience.h"
#include "ReduceMotionSetting.h"

#include <BoardLine.h>
#include <Confirmation.h>
#include <DemoAnchors.h>
#include <LeavingPicture.h>
#include <LinesPage.h>
#include <ManagerSidebar.h>
#include <ManagerView.h>
#include <ManagerWindow.h>
#include <MotionValue.h>
#include <PageHeader.h>
#include <PageHost.h>
#include <RoutePanel.h>
#include <SheetHost.h>
#include <SidebarRow.h>
#include <SignalLogPage.h>
#include <ToastOverlay.h>
#include <ToastView.h>

#include <QDialog>
#include <QMessageBox>
#include <QWindow>
#include <QGraphicsOpacityEffect>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace {

// A window on a store with fakes, its settings file in the fixture's folder.
struct WindowFixture
{
    // Declared first on purpose: members are built in declaration order and destroyed in reverse,
    // so the store exists before the share store made from it, and the window, which holds a
    // reference to *shares, is destroyed before either.
    StoreFixture store;
    std::unique_ptr<ShareStore> shares = store.make();
    // present's three arguments, as the tests below use them: the page to show (nullopt keeps the
    // current one), whether to ask for a new line, and a line to edit. The window reads and writes
    // its frame in the fixture's settings file.
    std::unique_ptr<ManagerWindow> window = std::make_unique<ManagerWindow>(*shares, store.settingsFile());

    void showActive()
    {
        // No page, no new line and no edit: this only shows the window. Waiting for it to become
        // active lets later key clicks reach the window's shortcuts.
        window->present(std::nullopt, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The page shown now, or the view of that type inside it.
    template<class View>
    View *shown() const
    {
        // qobject_cast matches the page widget itself. Otherwise findChild searches its
        // descendants recursively and returns the first match, or nullptr when there is none.
        QWidget *page = window->view()->pageHost()->pageView();
        if (auto *view = qobject_cast<View *>(page))
            return view;
        return page->findChild<View *>();
    }

    // Sheets as plain dialogs; `opened` records every editor built, by the line it edits.
    void recordSheets(QList<std::optional<ShareSpec>> &opened)
    {
        // The three builders are the line editor (store, line or nullopt, parent), the guide
        // (store, page index, parent) and a check for whether the guide is due, left empty here.
        // `opened` is captured by reference, so it must outlive every editor the window builds
        // afterwards.
        window->setSheetBuilders({[&opened](ShareStore &, const std::optional<ShareSpec> &spec, QWidget *parent) {
                                      opened.append(spec);
                                      return new QDialog(parent);
                                  },
                                  [](ShareStore &, int, QWidget *parent) { return new QDialog(parent); },
                                  {}});
    }

    int visibleDialogs() const
    {
        // findChildren is recursive, so dialogs nested under other widgets are counted too. Hidden
        // dialogs that still exist are not counted.
        int shown = 0;
        for (const QDialog *dialog : window->findChildren<QDialog *>())
            shown += dialog->isVisible() ? 1 : 0;
        return shown;
    }
};

// For each other window that appears, whether `window` was already there.
class AppearanceOrder : public QObject
{
public:
    // Installed on the whole application, so it sees Show events for every object, not only for
    // `window`.
    explicit AppearanceOrder(QWindow *window)
        : m_window(window)
    {
    }
    // One entry per Show of another native window. An empty list means that no other window
    // appeared while the filter was installed.
    QList<bool> windowFirst;

protected:
    // Returns false every time, so each event still reaches its target; the filter only observes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The qobject_cast keeps native windows only. A sheet drawn as a child widget of the
        // manager window has no QWindow, so it never adds an entry.
        if (event->type() == QEvent::Show && watched != m_window && qobject_cast<QWindow *>(watched))
            windowFirst.append(m_window->isVisible());
        return false;
    }

private:
    // Not owned: the window must stay alive while the filter is installed.
    QWindow *m_window;
};

// Finds the confirm button by its role rather than by its text. Returns the first button with the
// destructive role, or nullptr if the box has none.
QAbstractButton *destructiveButton(const QMessageBox *box)
{
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            return button;
    }
    return nullptr;
}

} // namespace

class tst_ManagerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test-specific locations, so nothing a window writes
    // touches the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The menu bar's titles are compared in order, with '&' mnemonic markers removed, so renaming
    // or reordering a menu fails here.
    void menus()
    {
        WindowFixture f;
        QStringList titles;
        for (QAction *menu : f.window->menuBar()->actions())
            titles.append(menu->text().remove(QLatin1Char('&')));
        QCOMPARE(titles, (QStringList{QStringLiteral("Quillmere"), QStringLiteral("File"), QStringLiteral("Go"),
                                      QStringLiteral("Help")}));
        // Indexes 0 to 3 follow the title order checked just above: the application menu, File,
        // Go, Help.
        const QList<QAction *> menus = f.window->menuBar()->actions();
        QCOMPARE(menuTexts(menus.at(0)->menu()),
                 (QStringList{QStringLiteral("Check for Updates…"), QStringLiteral("-"), QStringLiteral("Settings…"),
                              QStringLiteral("-"), QStringLiteral("Quit Quillmere")}));
        QCOMPARE(menuTexts(menus.at(1)->menu()), (QStringList{QStringLiteral("New Line…"), QStringLiteral("Connect All"),
                                                             QStringLiteral("Check Servers Now")}));
        QCOMPARE(menuTexts(menus.at(2)->menu()), (QStringList{QStringLiteral("Lines"), QStringLiteral("Routes"),
                                                             QStringLiteral("Signal Log"), QStringLiteral("Settings")}));
        QCOMPARE(menuTexts(menus.at(3)->menu()), QStringList{QStringLiteral("Welcome to Quillmere…")});
        // Shortcuts are compared against portable key sequences, so "Ctrl" matches the platform's
        // primary modifier, which is Command on macOS.
        QCOMPARE(f.window->action(QStringLiteral("Settings…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
        QCOMPARE(f.window->action(QStringLiteral("Quit Quillmere"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(f.window->action(QStringLiteral("Connect All"))->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+K")));
        QCOMPARE(f.window->action(QStringLiteral("Check Servers Now"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    }

    // The two commands the application fills in are called through the hooks.
    void hooks()
    {
        // hooks() returns one shared object that every window uses. The lambdas capture locals of
        // this function, so they are cleared before the function returns; otherwise a later
        // trigger would call into dead stack variables.
        WindowFixture f;
        int updates = 0;
        int settings = 0;
        ManagerWindow::hooks() = {[&] { ++updates; }, [&] { ++settings; }};
        f.window->action(QStringLiteral("Check for Updates…"))->trigger();
        f.window->action(QStringLiteral("Settings…"))->trigger();
        QCOMPARE(updates, 1);
        QCOMPARE(settings, 1);
        // After the reset, the hooks hold empty functions, and triggering the action must not call
        // them.
        ManagerWindow::hooks() = {};
        f.window->action(QStringLiteral("Settings…"))->trigger(); // empty hooks do nothing
    }

    void ctrlDigitsSwitchPages()
    {
        WindowFixture f;
        f.showActive();
        // Listed out of numeric order so that each press moves away from the page before it:
        // Ctrl+1 to Ctrl+4 map to shares, profiles, activity and settings.
        const QList<std::pair<Qt::Key, ManagerPage>> keys = {{Qt::Key_3, ManagerPage::activity},
                                                             {Qt::Key_2, ManagerPage::profiles},
                                                             {Qt::Key_4, ManagerPage::settings},
                                                             {Qt::Key_1, ManagerPage::shares}};
        for (const auto &[key, page] : keys) {
            QTest::keyClick(f.window.get(), key, Qt::ControlModifier);
            // The store, the page host and the sidebar must all agree after each press. A binding
            // that updated only one of them would fail one of these three checks.
            QCOMPARE(f.shares->page(), page);
            QCOMPARE(f.window->view()->pageHost()->page(), page);
            QVERIFY(f.window->view()->sidebar()->row(page)->isSelected());
        }
        // A page that is not built yet shows its header.
        QTest::keyClick(f.window.get(), Qt::Key_2, Qt::ControlModifier);
        auto *header = f.window->view()->pageHost()->pageView()->findChild<PageHeader *>();
        QVERIFY(header);
        // The profiles page's header reads "Routes": what the page is called in code is not what
        // its header shows.
        QCOMPARE(header->title(), QStringLiteral("Routes"));
        // The sidebar sets the same page.
        QTest::mouseClick(f.window->view()->sidebar()->row(ManagerPage::shares), Qt::LeftButton);
        QCOMPARE(f.shares->page(), ManagerPage::shares);
        // Lines is shown as the page widget itself, not wrapped, so a direct cast on pageView
        // succeeds.
        QVERIFY(qobject_cast<LinesPage *>(f.window->view()->pageHost()->pageView()));
    }

    // Ctrl+N is bound once in the window, to "New Line…": pressed on another page it opens the
    // Lines page with a new-line request.
    void ctrlNOpensANewLineFromAnyPage()
    {
        WindowFixture f;
        f.showActive();
        int bindings = 0;
        // A bool added to an int counts 1 per match. Both QActions and QShortcuts are counted,
        // because two bindings of one key would make Qt treat the key as ambiguous and trigger
        // neither.
        for (const QAction *action : f.window->findChildren<QAction *>())
            bindings += action->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+N")));
        for (const QShortcut *shortcut : f.window->findChildren<QShortcut *>())
            bindings += shortcut->key() == QKeySequence(QStringLiteral("Ctrl+N"));
        QCOMPARE(bindings, 1);

        // Set on the store directly, so the key press starts from a page other than Lines.
        f.shares->setPage(ManagerPage::activity);
        QTest::keyClick(f.window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.shares->page(), ManagerPage::shares);
        // The share editor opens on the window for a new line; closing it clears the request.
        QVERIFY(f.shares->editor());
        QVERIFY(f.window->sheets()->current());
        QCOMPARE(f.window->sheets()->currentKind(), QStringLiteral("editor"));
        // Rejecting the dialog is how a user would close it. The request is cleared
        // asynchronously, hence the polling check.
        f.window->sheets()->current()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!f.shares->editor(), Patience::ms);

        QList<QUuid> seen;
        // Only the editor builder is given. It records the id of the store's request at build
        // time, which shows that the request is already in the store when the dialog is built.
        f.window->setSheetBuilders({[&](ShareStore &store, const std::optional<ShareSpec> &spec, QWidget *parent) {
                                        seen.append(store.editor()->id);
                                        Q_UNUSED(spec);
                                        return new QDialog(parent);
                                    },
                                    {}});
        QTest::keyClick(f.window.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(f.shares->editor());
        // One press builds exactly one editor.
        QCOMPARE(seen.size(), 1);
    }

    // A toast shown over one page stays above the page that replaces it (Ctrl+3 right after
    // saving a line), and a click on it still dismisses it.
    void toastStaysAboveTheNextPage()
    {
        WindowFixture f;
        f.showActive();
        // Adding a new line raises a toast, whose card is taken before the page changes.
        f.shares->upsert(makeShare(QStringLiteral("Projects")), std::nullopt);
        ToastView *card = f.window->view()->toasts()->card();
        QVERIFY(card);
        QTest::keyClick(f.window.get(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(f.window->view()->pageHost()->page(), ManagerPage::activity);
        // The same pointer after the change: the toast card is kept, not rebuilt for the new page.
        QCOMPARE(f.window->view()->toasts()->card(), card);

        PageHost *host = f.window->view()->pageHost();
        // cardRect is in the card's own coordinates and is mapped into the host, so childAt finds
        // whatever lies on top at that point.
        const QPoint centre = card->mapTo(host, card->cardRect().center().toPoint());
        QWidget *hit = host->childAt(centre);
        // A hit on the card or on one of its children proves that the card is stacked above the
        // new page rather than hidden under it.
        QVERIFY(hit == card || card->isAncestorOf(hit));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(host, centre));
        // The click reaches the card and clears the toast in the store.
        QVERIFY(!f.shares->toast());
    }

    // A confirmation outlives the page that asked for it: a popover button switches the page
    // behind it, and the confirmed action is still carried out.
    void confirmedActionOutlivesItsPage_data()
    {
        QTest::addColumn<QString>("raw");
        // Each row holds a page's raw name. The test dereferences fromRawValue's result, so every
        // raw value here must name a real page.
        QTest::addRow("remove a line") << QStringLiteral("shares");
        QTest::addRow("delete a route") << QStringLiteral("profiles");
        QTest::addRow("clear the log") << QStringLiteral("activity");
    }

    void confirmedActionOutlivesItsPage()
    {
        QFETCH(QString, raw);
        const ManagerPage page = *ManagerPages::fromRawValue(raw);
        WindowFixture f;
        // A unique name keeps each row's line distinct, and the same name is used below to find
        // its board line.
        const QString name = QStringLiteral("Projects ") + QUuid::createUuid().toString();
        f.shares->upsert(makeShare(name), std::nullopt);
        // A line, a route and a log event are all created, so whichever page a row picks has
        // something to remove.
        f.shares->addProfile();
        f.shares->log(ActivityEvent::Kind::info, std::nullopt, QStringLiteral("Network changed"));
        // Clears the toast raised by upsert, so the window opens without one.
        f.shares->setToast(std::nullopt);
        // The window opens straight on the row's page, so the confirmation is asked for by that
        // page's view.
        f.window->present(page, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

        QMessageBox *box = nullptr;
        // Each lambda captures the fixture by reference and is evaluated only after the confirm
        // click.
        std::function<bool()> carriedOut;
        switch (page) {
        case ManagerPage::shares:
            // A board line builds its confirmation directly. The route and log pages need a click
            // on their button first, and then hand the box over.
            box = f.shown<LinesPage>()->line(name)->confirmRemove();
            carriedOut = [&] { return f.shares->shares().isEmpty(); };
            break;
        case ManagerPage::profiles:
            QTest::mouseClick(f.shown<RoutePanel>()->deleteButton(), Qt::LeftButton);
            box = f.shown<RoutePanel>()->deleteConfirmation();
            carriedOut = [&] { return f.shares->profiles().isEmpty(); };
            break;
        default:
            QTest::mouseClick(f.shown<SignalLogPage>()->clearButton(), Qt::LeftButton);
            box = f.shown<SignalLogPage>()->clearConfirmation();
            carriedOut = [&] { return f.shares->events().isEmpty(); };
            break;
        }
        QVERIFY(box);
        // The QPointer becomes null once the asking page is destroyed. Polling on it shows that
        // the page really is gone while the box is still visible.
        QPointer<QWidget> asking = f.window->view()->pageHost()->pageView();
        f.shares->setPage(ManagerPage::settings);
        QTRY_VERIFY_WITH_TIMEOUT(!asking, Patience::ms);
        QVERIFY(box->isVisible());
        // Confirms after its page is gone, so the action must not depend on that page to run.
        QTest::mouseClick(destructiveButton(box), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(carriedOut(), Patience::ms);
    }

    // A confirmation is a sheet like the others: an editor or the guide asked for from the
    // tray while it is open waits for it, so one dialog covers the window at a time.
    void aConfirmationHoldsOffOtherSheets()
    {
        WindowFixture f;
        QList<std::optional<ShareSpec>> opened;
        // Sheet builders are swapped for plain dialogs before anything is asked for, so `opened`
        // records every editor.
        f.recordSheets(opened);
        f.shares->addProfile();
        f.window->present(ManagerPage::profiles, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QTest::mouseClick(f.shown<RoutePanel>()->deleteButton(), Qt::LeftButton);
        QPointer<QMessageBox> box = f.shown<RoutePanel>()->deleteConfirmation();
        QVERIFY(box);

        // A new-line request and the guide are both asked for while the confirmation is open.
        // Neither may build a dialog yet, and only one dialog may be visible.
        f.window->present(ManagerPage::shares, true, std::nullopt);
        f.shares->setShowWelcome(true);
        QCOMPARE(f.window->sheets()->current(), box.data());
        QVERIFY(opened.isEmpty());
        QCOMPARE(f.visibleDialogs(), 1);

        // Cancelling the confirmation lets the waiting sheets open one at a time: first the
        // editor, then the guide once the editor is rejected. The route count of 1 shows that
        // Cancel deleted nothing.
        box->reject();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(f.visibleDialogs(), 1);
        f.window->sheets()->current()->reject();
        QCOMPARE(f.window->sheets()->currentKind(), QStringLiteral("welcome"));
        QCOMPARE(f.shares->profiles().size(), 1);
    }

    // While the guide is open, "Add a Line…" and then "Edit…" on a line leave one editor to
    // open once the guide closes: the latest.
    void aNewerEditorRequestReplacesAWaitingOne()
    {
        WindowFixture f;
        QList<std::optional<ShareSpec>> opened;
        f.recordSheets(opened);
        f.showActive();
        f.shares->setShowWelcome(true);
        // The guide is the current sheet, so both editor requests below have to wait behind it.
        QDialog *welcome = f.window->sheets()->current();
        QVERIFY(welcome);

        const ShareSpec line = makeShare(QStringLiteral("Projects"));
        f.window->present(ManagerPage::shares, true, std::nullopt);
        // The edit request comes after the new-line request, and it is the one that must win.
        f.window->present(ManagerPage::shares, false, line);
        QVERIFY(opened.isEmpty());
        welcome->accept();
        // Exactly one editor opens after the guide closes, for the line from the later request.
        QCOMPARE(opened, (QList<std::optional<ShareSpec>>{line}));
        f.window->sheets()->current()->reject();
        QVERIFY(!f.window->sheets()->current());
        // Still one after the editor is rejected: the earlier new-line request was dropped, not
        // queued behind the edit.
        QCOMPARE(opened.size(), 1);
        QVERIFY(!f.shares->editor());
    }

    // A page change: the new page fades in while moving up 8 points as a picture of the old
    // one fades out under it moving 8 points down (both only fade under reduce motion),
    // frame by frame along the page spring; it ends as the page looks when built so.
    void pageTransition_data() { addReduceMotionRows(); }
    void pageTransition()
    {
        QFETCH(bool, reduce);
        // The reduce-motion value is set only while this object is in scope.
        ReduceMotionSetting motion(reduce);
        WindowFixture f;
        f.window->present(ManagerPage::shares, false, std::nullopt);
        PageHost *host = f.window->view()->pageHost();
        // The first page shown has no previous page, so no leaving picture is made.
        QVERIFY(!host->findChild<LeavingPicture *>());

        f.shares->setPage(ManagerPage::activity);
        QWidget *page = host->pageView();
        auto *picture = host->findChild<LeavingPicture *>();
        QVERIFY(picture);
        // The picture lets mouse events pass through, so clicks during the change reach the new
        // page.
        QVERIFY(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QObjectList stack = host->children();
        // Qt paints later siblings above earlier ones, so a lower child index means the picture is
        // drawn under the page.
        QVERIFY(stack.indexOf(picture) < stack.indexOf(page)); // under the new page
        QVariantAnimation *entering = host->entry()->animation();
        QVariantAnimation *leaving = picture->presence()->animation();
        QCOMPARE(entering->state(), QAbstractAnimation::Running);
        QCOMPARE(leaving->state(), QAbstractAnimation::Running);
        // 180 ms under reduce motion, otherwise whatever Motion::durationMs gives for that spring.
        // Both animations must share the duration so that they end together.
        const int duration = reduce ? 180 : Motion::durationMs(Motion::springWith(0.25, 1.0));
        QCOMPARE(entering->duration(), duration);
        QCOMPARE(leaving->duration(), duration);
        const int travel = reduce ? 0 : 8;
        // The page starts `travel` points down and rises to 0, while the picture starts in place.
        QCOMPARE(page->y(), travel);
        QCOMPARE(picture->y(), 0);

        for (int step = 1; step < 10; ++step) {
            // Steps 1 to 9 land on tenths of the duration. With 300 ms, step 3 sets both
            // animations to 90 ms, and setting the time directly applies their values with no
            // event loop.
            entering->setCurrentTime(duration * step / 10);
            leaving->setCurrentTime(duration * step / 10);
            const double in = host->entry()->value();
            const double out = picture->presence()->value();
            QVERIFY2(in > 0 && in < 1 && out > 0 && out < 1, qPrintable(QString::number(step)));
            QCOMPARE(static_cast<QGraphicsOpacityEffect *>(page->graphicsEffect())->opacity(), in);
            // The offset shrinks as the page appears. With travel 8 and in 0.5, y is lround(4.0),
            // which is 4; with in 0.9, lround(0.8) gives 1.
            QCOMPARE(page->y(), int(std::lround(travel * (1.0 - in))));
            // out falls from 1 to 0, so the picture moves down. With out 0.25 its y is
            // lround(6.0), which is 6; under reduce motion travel is 0 and nothing moves.
            QCOMPARE(picture->y(), int(std::lround(travel * (1.0 - out))));
        }
        entering->setCurrentTime(duration);
        leaving->setCurrentTime(duration);
        // Delivers pending deferred deletions first, so the absence check does not depend on the
        // event loop running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!host->findChild<LeavingPicture *>());
        QVERIFY(!page->graphicsEffect());
        // When the change ends, the opacity effect is removed and the page fills the host exactly.
        QCOMPARE(page->geometry(), host->rect());
        QVERIFY(!host->entry()->isAnimating());

        // The same page built without a change looks the same.
        ManagerWindow fresh(*f.shares, f.store.settingsFile());
        fresh.present(ManagerPage::activity, false, std::nullopt);
        fresh.resize(f.window->size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(fresh.view()->pageHost()->size(), host->size());
        // Pixel-equal grabs show that the page after a transition looks the same as one built with
        // no transition.
        QCOMPARE(page->grab().toImage(), fresh.view()->pageHost()->pageView()->grab().toImage());
    }

    // Only a real change on screen animates: the page asked for again changes nothing, a
    // change while the window is closed is simply there, and closing the window ends a change
    // under way.
    void pageChangeOnlyOnScreen()
    {
        // Motion is forced on, so any change that animates would be seen here.
        ReduceMotionSetting motion(false);
        WindowFixture f;
        f.window->present(ManagerPage::shares, false, std::nullopt);
        PageHost *host = f.window->view()->pageHost();
        QWidget *lines = host->pageView();
        f.shares->setPage(ManagerPage::shares);
        // Asking for the current page keeps the same view: no rebuild, no picture, no animation.
        QCOMPARE(host->pageView(), lines);
        QVERIFY(!host->entry()->isAnimating() && !host->findChild<LeavingPicture *>());

        f.shares->setPage(ManagerPage::profiles);
        QVERIFY(host->entry()->isAnimating() && host->findChild<LeavingPicture *>());
        // Hiding mid-change must end the animation, drop the picture and remove the page's effect.
        f.window->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!host->entry()->isAnimating());
        QVERIFY(!host->findChild<LeavingPicture *>());
        QVERIFY(!host->pageView()->graphicsEffect());

        // A change while hidden shows the new page at once, at its resting position.
        f.shares->setPage(ManagerPage::settings);
        QVERIFY(!host->entry()->isAnimating());
        QVERIFY(!host->findChild<LeavingPicture *>());
        QVERIFY(!host->pageView()->graphicsEffect());
        QCOMPARE(host->pageView()->pos(), QPoint(0, 0));
    }

    void showArguments()
    {
        WindowFixture f;
        f.window->present(ManagerPage::profiles, false, std::nullopt);
        // With no page and no flags, present keeps the page already shown and opens no editor.
        f.window->present(std::nullopt, false, std::nullopt);
        QCOMPARE(f.shares->page(), ManagerPage::profiles);
        QVERIFY(!f.shares->editor());

        const ShareSpec line = makeShare(QStringLiteral("Projects"));
        // Clears any pending request, so the editor checked below comes only from the next call.
        f.shares->setEditor(std::nullopt);
        f.window->setSheetBuilders({[](ShareStore &, const std::optional<ShareSpec> &, QWidget *parent) {
                                        return new QDialog(parent);
                                    },
                                    {}});
        f.window->present(ManagerPage::shares, true, line);
        QCOMPARE(f.shares->editor()->spec, line); // the edit wins over the new line
        const QUuid first = f.shares->editor()->id;
        // A new-line request on top of an open editor makes a new request with a fresh id, which
        // replaces the old one.
        f.window->present(ManagerPage::shares, true, std::nullopt);
        QVERIFY(f.shares->editor()->id != first);
    }

    // "New Line…" or "Edit…" while the editor holds typed input keeps that editor open and
    // in front; an untouched editor is replaced.
    void anEditorWithInputIsKept()
    {
        WindowFixture f;
        f.showActive();
        QList<std::optional<ShareSpec>> opened;
        f.window->setSheetBuilders({[&](ShareStore &, const std::optional<ShareSpec> &spec, QWidget *parent) {
                                        opened.append(spec);
                                        return new QDialog(parent);
                                    },
                                    {}});
        const ShareSpec line = makeShare(QStringLiteral("Projects"));
        // The first editor is for a new line, so opened receives nullopt.
        f.window->action(QStringLiteral("New Line…"))->trigger();
        QPointer<QDialog> editor = f.window->sheets()->current();
        QVERIFY(editor);

        f.shares->setEditor(ShareEditorRequest::make(line)); // "Edit…" on an untouched editor
        // The untouched editor is destroyed, so the QPointer goes null, and a second editor is
        // built for `line`.
        QTRY_VERIFY_WITH_TIMEOUT(!editor, Patience::ms);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), line);

        editor = f.window->sheets()->current();
        // The host decides whether to keep or replace the current dialog from this dynamic
        // property on that dialog.
        editor->setProperty(SheetHost::hasInputProperty, true);
        f.window->action(QStringLiteral("New Line…"))->trigger();
        // With input marked, the same dialog stays current and no new editor is built, so opened
        // still holds 2.
        QCOMPARE(f.window->sheets()->current(), editor.data());
        QCOMPARE(opened.size(), 2);

        editor->reject();
        QVERIFY(!f.window->sheets()->current());
        // Rejecting the kept editor clears the store's request even though that request was
        // replaced while it was open.
        QVERIFY(!f.shares->editor()); // closing the kept editor clears the request
    }

    // Every sheet is part of the window, never a window of its own that a compositor could
    // place anywhere (on Wayland: at the screen's corner, or beside the window): the editor,
    // the guide and a confirmation, asked for while the window shows or before it does, and
    // a dialog its builder made without a parent.
    void sheetsArePartOfTheWindow_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("windowShown");
        // Three sheet kinds, each asked for with the window shown and not yet shown, plus one
        // confirmation row with it shown: seven rows.
        for (const bool shown : {true, false}) {
            const char *when = shown ? "shown" : "not yet shown";
            QTest::addRow("editor, window %s", when) << QStringLiteral("editor") << shown;
            QTest::addRow("guide, window %s", when) << QStringLiteral("welcome") << shown;
            QTest::addRow("parentless dialog, window %s", when) << QStringLiteral("parentless") << shown;
        }
        QTest::addRow("confirmation") << QStringLiteral("confirmation") << true;
    }

    void sheetsArePartOfTheWindow()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, windowShown);
        WindowFixture f;
        if (sheet == QLatin1String("parentless")) {
            // The builder ignores the parent it is given; the host must still place the dialog
            // inside the window.
            f.window->setSheetBuilders({[](ShareStore &, const std::optional<ShareSpec> &, QWidget *) {
                                            return new QDialog;
                                        },
                                        {}});
        }
        // When the window is not yet shown, the sheet is asked for first and the window is
        // presented after.
        if (windowShown)
            f.showActive();
        if (sheet == QLatin1String("welcome"))
            f.shares->setShowWelcome(true);
        else if (sheet == QLatin1String("confirmation"))
            Confirmation{QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"), QStringLiteral("Cancel")}
                .present(f.window.get(), f.shares.get(), [] {});
        else
            f.shares->setEditor(ShareEditorRequest::make(std::nullopt));
        if (!windowShown)
            f.window->present(ManagerPage::shares, false, std::nullopt);
        QPointer<QDialog> dialog = f.window->sheets()->current();
        QVERIFY(dialog);
        // Opening may be deferred, so visibility is polled.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Patience::ms);
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->window(), f.window.get());
        // No window handle means that Qt created no native window for the dialog, so there is
        // nothing a compositor could place.
        QVERIFY(!dialog->windowHandle());
    }

    // A sheet asked for while the window is closed ("New Line…" from the popover, the guide)
    // opens inside the window as it shows: no other window appears, and the sheet has the
    // focus.
    void aSheetOpensInsideItsWindowAsItShows_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addRow("editor") << QStringLiteral("editor");
        QTest::addRow("guide") << QStringLiteral("welcome");
    }

    void aSheetOpensInsideItsWindowAsItShows()
    {
        QFETCH(QString, sheet);
        WindowFixture f;
        QList<std::optional<ShareSpec>> opened;
        f.recordSheets(opened);
        // Shown once and then closed, so the window has a QWindow for the filter to compare
        // against.
        f.showActive();
        // QWidget::close returns true when the close was accepted.
        QVERIFY(f.window->close());
        AppearanceOrder order(f.window->windowHandle());
        qApp->installEventFilter(&order);

        if (sheet == QLatin1String("welcome"))
            f.shares->setShowWelcome(true);
        // The editor row asks for a new line through present; the guide row set showWelcome just
        // before.
        f.window->present(ManagerPage::shares, sheet == QLatin1String("editor"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->sheets()->current() && f.window->sheets()->current()->isVisible(),
                                 Patience::ms);
        qApp->removeEventFilter(&order);
        // Empty: no native window other than the manager window was shown while the sheet opened.
        QCOMPARE(order.windowFirst, QList<bool>{});
        QDialog *current = f.window->sheets()->current();
        QCOMPARE(current->window(), f.window.get());
        // Focus may arrive after the sheet is shown, so it is polled. It counts when it is on the
        // dialog or anywhere inside it.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget()
                    && (QApplication::focusWidget() == current || current->isAncestorOf(QApplication::focusWidget())),
                    Patience::ms);
    }

    // "New Line…" from the tray while the window is closed: the sheet opens on the shown window.
    void aSheetWaitsForTheWindow()
    {
        WindowFixture f;
        QList<QWidget *> parentsShown;
        f.window->setSheetBuilders({[&](ShareStore &, const std::optional<ShareSpec> &, QWidget *parent) {
                                        // Records the parent only if it was visible when the
                                        // dialog was built, and nullptr otherwise.
                                        parentsShown.append(parent->isVisible() ? parent : nullptr);
                                        return new QDialog(parent);
                                    },
                                    {}});
        f.shares->setEditor(ShareEditorRequest::make(std::nullopt));
        // While the window is hidden, the request is held and no dialog is built.
        QVERIFY(!f.window->sheets()->current());
        f.window->present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(f.window->sheets()->current());
        // One entry, the window, shows that the editor was built once, after the window became
        // visible.
        QCOMPARE(parentsShown, QList<QWidget *>{f.window.get()});
    }

    void welcomeFromTheHelpMenu()
    {
        WindowFixture f;
        // -1 is never a valid page index, so reading 0 afterwards proves the builder ran with page
        // 0.
        int pages = -1;
        // Only the guide builder is given.
        f.window->setSheetBuilders({{}, [&](ShareStore &, int page, QWidget *parent) {
                                        pages = page;
                                        return new QDialog(parent);
                                    }});
        f.shares->setPage(ManagerPage::activity);
        f.window->action(QStringLiteral("Welcome to Quillmere…"))->trigger();
        QVERIFY(f.window->isVisible());
        // The guide opens over the current page without switching it.
        QCOMPARE(f.shares->page(), ManagerPage::activity);
        QVERIFY(f.shares->showWelcome());
        QCOMPARE(pages, 0);
        QDialog *welcome = f.window->sheets()->current();
        QVERIFY(welcome);
        welcome->accept();
        // Accepting the guide clears the store's flag.
        QVERIFY(!f.shares->showWelcome());
    }

    // A first run opens the guide by itself a moment after the window appears; not when the
    // guide is not due.
    void welcomeOpensByItselfWhenDue()
    {
        // Each pass builds its own fixture, so the two cases share no state.
        for (const bool due : {true, false}) {
            WindowFixture f;
            int asked = 0;
            // The third builder answers whether the guide is due, and counts how often it is
            // asked.
            f.window->setSheetBuilders({{}, [](ShareStore &, int, QWidget *parent) { return new QDialog(parent); },
                                        [&](ShareStore &) {
                                            ++asked;
                                            return due;
                                        }});
            f.window->present(ManagerPage::shares, false, std::nullopt);
            // Asked exactly once at present, but the guide is not raised at once: the store flag
            // is set only after the delay.
            QCOMPARE(asked, 1);
            QVERIFY(!f.shares->showWelcome());
            if (due) {
                QTRY_VERIFY_WITH_TIMEOUT(f.shares->showWelcome(), Patience::ms);
                QVERIFY(f.window->sheets()->current());
            } else {
                // Waits past the moment the guide would have opened, plus 100 ms of margin, before
                // checking that it stayed closed.
                QTest::qWait(ManagerWindow::welcomeDelayMs + 100);
                QVERIFY(!f.shares->showWelcome());
            }
        }
    }

    void anchors()
    {
        WindowFixture f;
        // The demo data supplies the lines named in the board ids below.
        f.shares->loadDemo();
        f.showActive();
        for (const char *id : {"page-shares", "page-profiles", "page-activity", "page-settings", "addLine",
                               "board-Projects", "board-Client Drop", "boardConnect-Client Drop"})
            QVERIFY2(DemoAnchors::shared().frame(QString::fromUtf8(id)), id);
    }

    void closeHidesAndShowBringsBackTheSameWindow()
    {
        WindowFixture f;
        f.window->present(ManagerPage::shares, false, std::nullopt);
        // On a fresh settings file with no saved frame, the first present uses the default size.
        // The minimum size is applied as well.
        QCOMPARE(f.window->size(), ManagerWindow::defaultSize);
        QCOMPARE(f.window->minimumSize(), ManagerWindow::minimumClientSize);
        f.shares->setPage(ManagerPage::profiles);
        QWidget *view = f.window->view();
        // Close hides the window and keeps it: the same view and the same page come back with the
        // next present.
        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());
        f.window->present(std::nullopt, false, std::nullopt);
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.window->view(), view);
        QCOMPARE(f.window->view()->pageHost()->page(), ManagerPage::profiles);
    }

    // The frame is kept on close and comes back in a new window (a new run); never in demo mode.
    void frameIsKept()
    {
        StoreFixture store;
        auto shares = store.make();
        {
            ManagerWindow window(*shares, store.settingsFile());
            window.present(ManagerPage::shares, false, std::nullopt);
            window.setGeometry(40, 60, 1000, 600);
            window.close();
        }
        // savedFrame reads the settings file directly, with no window involved.
        QCOMPARE(ManagerWindow::savedFrame(store.settingsFile()), QRect(40, 60, 1000, 600));
        {
            ManagerWindow window(*shares, store.settingsFile());
            window.present(ManagerPage::shares, false, std::nullopt);
            // The new window restores the saved geometry on its first present.
            QCOMPARE(window.geometry(), QRect(40, 60, 1000, 600));
        }

        StoreFixture demo;
        auto demoShares = demo.make();
        demoShares->loadDemo();
        ManagerWindow window(*demoShares, demo.settingsFile());
        window.present(ManagerPage::shares, false, std::nullopt);
        window.setGeometry(10, 10, 900, 600);
        window.close();
        // In demo mode the settings file is not even created.
        QVERIFY(!QFile::exists(demo.settingsFile()));
    }

    void savedFrame_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sound");
        // The stored form is four space-separated integers: x, y, width and height. Wrong count, a
        // non-number or a zero width make it unusable.
        QTest::addRow("four numbers") << QStringLiteral("1 2 900 600") << true;
        QTest::addRow("three numbers") << QStringLiteral("1 2 900") << false;
        QTest::addRow("a word") << QStringLiteral("1 2 wide 600") << false;
        QTest::addRow("no size") << QStringLiteral("1 2 0 600") << false;
    }

    void savedFrame()
    {
        QFETCH(QString, stored);
        QFETCH(bool, sound);
        StoreFixture store;
        // The temporary QSettings is destroyed at the end of the statement, and its destructor
        // writes the value to the file before savedFrame reads it.
        QSettings(store.settingsFile(), QSettings::IniFormat).setValue(ManagerWindow::frameKey, stored);
        QCOMPARE(ManagerWindow::savedFrame(store.settingsFile()).has_value(), sound);
    }

    // A frame kept from a monitor that is gone is not restored: the window opens centred,
    // at its first size. One that still lands on a screen comes back as it was.
    void savedFrameOffScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("restored");
        QTest::addRow("on the screen") << QRect(40, 60, 1000, 600) << true;
        QTest::addRow("its top edge partly on the screen") << QRect(600, 100, 1000, 600) << true;
        QTest::addRow("a monitor to the right, gone") << QRect(2600, 100, 1000, 600) << false;
        QTest::addRow("a monitor above, gone") << QRect(40, -1500, 1000, 600) << false;
        // Only 10 of the 1000 pixels of width reach x ≥ 0 (−990 + 1000), and that is not enough to
        // restore the frame.
        QTest::addRow("only a sliver on the screen") << QRect(-990, 100, 1000, 600) << false;
    }

    void savedFrameOffScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, restored);
        StoreFixture store;
        // Written in the same four-number form that savedFrame accepts.
        QSettings(store.settingsFile(), QSettings::IniFormat)
            .setValue(ManagerWindow::frameKey, QStringLiteral("%1 %2 %3 %4")
                                                   .arg(stored.x())
                                                   .arg(stored.y())
                                                   .arg(stored.width())
                                                   .arg(stored.height()));
        auto shares = store.make();
        ManagerWindow window(*shares, store.settingsFile());
        window.present(ManagerPage::shares, false, std::nullopt);
        // The expected fallback is the default size centred on the primary screen's available
        // area.
        QRect centred(QPoint(0, 0), ManagerWindow::defaultSize);
        centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
        QCOMPARE(window.geometry(), restored ? stored : centred);
    }

    // Ctrl+R asks for a pass; a second one while the first runs does not start another.
    void checkServersNow()
    {
        WindowFixture f;
        // One line exists, so a check pass has a server to probe.
        f.shares->upsert(makeShare(QStringLiteral("A")), std::nullopt);
        f.window->action(QStringLiteral("Check Servers Now"))->trigger();
        f.window->action(QStringLiteral("Check Servers Now"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(f.store.probe->started, 1, Patience::ms);
        QTest::qWait(20);
        // After the first start is seen, the short wait gives a late second start time to show up.
        QCOMPARE(f.store.probe->started, 1);
    }

    void sidebarBadge()
    {
        WindowFixture f;
        // Opened on the profiles page, so the Lines badge updates even while its page is not
        // shown.
        f.window->present(ManagerPage::profiles, false, std::nullopt);
        SidebarRow *lines = f.window->view()->sidebar()->row(ManagerPage::shares);
        QCOMPARE(lines->badge(), 0);
        f.shares->loadDemo(); // a line down and a stale one
        QCOMPARE(lines->badge(), 2);
        // Only the Lines row counts problem lines; the routes row stays at 0.
        QCOMPARE(f.window->view()->sidebar()->row(ManagerPage::profiles)->badge(), 0);
    }
};

// QTEST_MAIN provides main, creating the application object and running every private slot. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_ManagerWindow)
#include "tst_ManagerWindow.moc"
