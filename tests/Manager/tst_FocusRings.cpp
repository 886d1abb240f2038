// Every control a user reaches with Tab shows that it has the focus as a person would see
// it: the Tab chain of each surface is walked stop by stop, in light and in dark, and each
// stop must gain an outline that stands out at 3:1 from what was there before. Tab also
// reads the popover from the top and passes the signal log's entries by.
#include "ManagerTesting.h"
#include "Patience.h"

#include "../Editor/FakeServerBrowser.h"

#include <AddressBar.h>
#include <ApplicationAppearance.h>
#include <Confirmation.h>
#include <LogRow.h>
#include <ManagerWindow.h>
#include <OnboardingView.h>
#include <PopoverLine.h>
#include <PopoverView.h>
#include <RouteSwitch.h>
#include <ShareEditor.h>
#include <SheetHost.h>

#include <QLineEdit>
#include <QPointer>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>

#include <cmath>

namespace {

enum class Surface { lines, routes, log, settings, popover, editor, guide, guideLastPage };

// A sheet the manager window opens, each with the focus where the window puts it.
enum class Sheet { firstRun, guide, editor, confirmation };

// A store with what each surface shows: lines on two servers, two routes (one active) and
// a few log entries.
struct FocusFixture
{
    StoreFixture fixture;
    std::unique_ptr<ShareStore> store = fixture.make();

    explicit FocusFixture(int logEntries = 2)
    {
        // A first run's guide would open over the window as it shows and take the focus.
        store->settings().setDidShowWelcome(true);
        const ShareSpec projects = makeShare(QStringLiteral("Projects"), QStringLiteral("nas.local"), QStringLiteral("projects"));
        const ShareSpec media = makeShare(QStringLiteral("Media"), QStringLiteral("media.local"), QStringLiteral("media"));
        store->upsert(projects, std::nullopt);
        store->upsert(media, std::nullopt);
        store->setProfiles({Profile{QUuid::createUuid(), QStringLiteral("Office"), QStringLiteral("building.2"), {projects.id}, false},
                            Profile{QUuid::createUuid(), QStringLiteral("Home"), QStringLiteral("house"), {media.id}, true}});
        store->setActiveProfileID(store->profiles().first().id);
        for (int i = 0; i < logEntries; ++i) {
            if (i % 2 == 0)
                store->log(ActivityEvent::Kind::mounted, projects.name, QStringLiteral("Connected Projects %1").arg(i));
            else
                store->log(ActivityEvent::Kind::dropped, media.name, QStringLiteral("Lost Media %1").arg(i));
        }
    }
};

// WCAG's relative luminance of an opaque sRGB colour, and the contrast of two.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What focus did to a control's picture: the pixels that stand out at 3:1 from the same
// place unfocused (before the focus came and after it left, so that a neighbour's ring
// coming or going does not count), and whether they trace an outline: most of the edge of
// the box they fill, that box no speck. A one-pixel edge, a caret, a brighter glyph or
// bolder text does not.
struct FocusMark
{
    int marked = 0;
    int onEdge = 0;
    QRect box;
    int needed = 0;
    bool outline = false;

    QString describe() const
    {
        return QStringLiteral("%1 pixels at 3:1, %2 of them on the edge of %3x%4 where %5 would trace it")
            .arg(marked)
            .arg(onEdge)
            .arg(box.width())
            .arg(box.height())
            .arg(needed);
    }
};

FocusMark judge(const QImage &before, const QImage &focused, const QImage &after, QSize control)
{
    const QImage b = before.convertToFormat(QImage::Format_RGB32);
    const QImage f = focused.convertToFormat(QImage::Format_RGB32);
    const QImage a = after.convertToFormat(QImage::Format_RGB32);
    FocusMark mark;
    if (b.size() != f.size() || a.size() != f.size())
        return mark;
    QList<QPoint> points;
    for (int y = 0; y < f.height(); ++y) {
        for (int x = 0; x < f.width(); ++x) {
            const QRgb now = f.pixel(x, y);
            if (contrast(now, b.pixel(x, y)) >= 3.0 && contrast(now, a.pixel(x, y)) >= 3.0)
                points.append(QPoint(x, y));
        }
    }
    mark.marked = int(points.size());
    for (const QPoint &point : std::as_const(points))
        mark.box |= QRect(point, QSize(1, 1));
    // A ring's corners are rounded: its pixels stand a little inside the box there.
    constexpr int band = 4;
    const QRect inner = mark.box.adjusted(band, band, -band, -band);
    for (const QPoint &point : std::as_const(points)) {
        if (!inner.contains(point))
            ++mark.onEdge;
    }
    mark.needed = int(std::ceil(0.75 * 2 * (mark.box.width() + mark.box.height())));
    const bool speck = mark.box.width() < std::min(12, control.width()) || mark.box.height() < std::min(12, control.height());
    mark.outline = mark.marked > 0 && !speck && mark.onEdge >= mark.needed;
    return mark;
}

// What a user sees of `control` and just around it, as its parent draws it: a ring the
// parent draws round a child (the editor's address bar round its field) counts as well as
// one the control draws itself.
constexpr int lookMargin = 12;

QImage look(QWidget *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return control->grab().toImage();
    const QRect area = control->geometry().adjusted(-lookMargin, -lookMargin, lookMargin, lookMargin) & parent->rect();
    return parent->grab(area).toImage();
}

QString describe(const QWidget *control)
{
    QString name = QString::fromLatin1(control->metaObject()->className());
    if (auto *button = qobject_cast<const QAbstractButton *>(control); button && control->style() != QApplication::style())
        name += QStringLiteral(" (%1)").arg(QString::fromLatin1(control->style()->metaObject()->className()));
    if (!control->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(control->accessibleName());
    else if (auto *button = qobject_cast<const QAbstractButton *>(control); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    else if (!control->objectName().isEmpty())
        name += QStringLiteral(" #%1").arg(control->objectName());
    if (const QWidget *parent = control->parentWidget())
        name += QStringLiteral(" in %1").arg(QString::fromLatin1(parent->metaObject()->className()));
    return name;
}

void tab()
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Tab);
}

// The stops Tab visits once round, from wherever the focus starts.
QList<QPointer<QWidget>> walk()
{
    QList<QPointer<QWidget>> chain;
    for (int stops = 0; stops < 300; ++stops) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return {};
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now)
            return {};
        if (chain.contains(now))
            break;
        chain.append(now);
    }
    // The focus is back on a stop it passed: the round starts there (the stops before it
    // led in from where the window put the focus first).
    return chain.mid(chain.indexOf(QApplication::focusWidget()));
}

// One of the surfaces, shown and active.
struct Shown
{
    std::unique_ptr<ManagerWindow> manager;
    std::unique_ptr<PopoverView> popover;
    std::unique_ptr<ShareEditor> editor;
    std::unique_ptr<OnboardingView> guide;
    QWidget *root = nullptr;

    Shown(FocusFixture &f, Surface surface)
    {
        switch (surface) {
        case Surface::lines:
        case Surface::routes:
        case Surface::log:
        case Surface::settings: {
            const ManagerPage page = surface == Surface::lines    ? ManagerPage::shares
                                     : surface == Surface::routes ? ManagerPage::profiles
                                     : surface == Surface::log    ? ManagerPage::activity
                                                                  : ManagerPage::settings;
            manager = std::make_unique<ManagerWindow>(*f.store, f.fixture.settingsFile());
            manager->present(page, false, std::nullopt);
            root = manager.get();
            break;
        }
        case Surface::popover:
            popover = std::make_unique<PopoverView>(*f.store, PopoverActions{});
            popover->show();
            root = popover.get();
            break;
        case Surface::editor:
            editor = std::make_unique<ShareEditor>(*f.store, std::nullopt, nullptr, std::make_unique<FakeServerBrowser>());
            editor->show();
            root = editor.get();
            break;
        case Surface::guide:
        case Surface::guideLastPage:
            guide = std::make_unique<OnboardingView>(*f.store, surface == Surface::guide ? 0 : 3);
            guide->show();
            root = guide.get();
            break;
        }
    }
};

bool activate(Shown &shown)
{
    shown.root->activateWindow();
    if (!QTest::qWaitForWindowActive(shown.root))
        return false;
    if (shown.editor)
        QTest::keyClicks(shown.editor->addressBar()->field(), QStringLiteral("smb://ann@nas.local/team"));
    if (!QApplication::focusWidget())
        QTest::keyClick(shown.root, Qt::Key_Tab);
    return QApplication::focusWidget() != nullptr;
}

// Whether `control` is of `kind`: its class, its button style, its accessible name or a
// button's text.
bool isKind(const QWidget *control, const QString &kind)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return control->inherits(kind.toLatin1().constData())
           || (button && (control->style()->inherits(kind.toLatin1().constData()) || button->text() == kind))
           || control->accessibleName() == kind;
}

} // namespace

Q_DECLARE_METATYPE(Surface)
Q_DECLARE_METATYPE(Sheet)

class tst_FocusRings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Rings and borders take their focused look at once.
        qputenv("QUILLMERE_REDUCE_MOTION", "1");
        // A steady caret: a text field looks the same on every grab.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    void cleanupTestCase() { ApplicationAppearance::fix(std::nullopt); }

    // Each surface in each appearance; `kinds` are the controls it must have among its
    // stops, so that none drops out of the walk unseen.
    void everyTabStopShowsFocus_data()
    {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<Appearance>("appearance");
        QTest::addColumn<QStringList>("kinds");
        const QList<std::tuple<const char *, Surface, QStringList>> surfaces = {
            {"lines", Surface::lines,
             {QStringLiteral("SidebarRow"), QStringLiteral("QuietButtonStyle"), QStringLiteral("PrimaryButtonStyle"),
              QStringLiteral("HoldToggle"), QStringLiteral("More actions")}},
            {"routes", Surface::routes,
             {QStringLiteral("RouteChip"), QStringLiteral("QCheckBox"), QStringLiteral("QLineEdit")}},
            {"log", Surface::log, {QStringLiteral("TabStrip"), QStringLiteral("QuietButtonStyle")}},
            {"settings", Surface::settings,
             {QStringLiteral("FormSwitch"), QStringLiteral("QToolButton"), QStringLiteral("QComboBox"), QStringLiteral("QPushButton")}},
            {"popover", Surface::popover,
             {QStringLiteral("PopoverButton"), QStringLiteral("LineActionButton"), QStringLiteral("Office")}},
            {"editor", Surface::editor,
             {QStringLiteral("Address"), QStringLiteral("QLineEdit"), QStringLiteral("QCheckBox"),
              QStringLiteral("PrimaryButtonStyle"), QStringLiteral("QuietButtonStyle")}},
            {"guide", Surface::guide, {QStringLiteral("Skip"), QStringLiteral("Continue")}},
            {"guide, last page", Surface::guideLastPage,
             {QStringLiteral("Check Notifications"), QStringLiteral("Back"), QStringLiteral("Done")}}};
        for (const auto &[name, surface, kinds] : surfaces) {
            QTest::addRow("%s, light", name) << surface << Appearance::light << kinds;
            QTest::addRow("%s, dark", name) << surface << Appearance::dark << kinds;
        }
    }

    void everyTabStopShowsFocus()
    {
        QFETCH(Surface, surface);
        QFETCH(Appearance, appearance);
        QFETCH(QStringList, kinds);
        ApplicationAppearance::fix(appearance);
        FocusFixture f;
        Shown shown(f, surface);
        QVERIFY(activate(shown));

        QList<QPointer<QWidget>> chain = walk();
        QVERIFY2(chain.size() > 1, "Tab found no round of stops");
        for (const QString &kind : std::as_const(kinds)) {
            const bool present = std::any_of(chain.cbegin(), chain.cend(),
                                             [&](const QPointer<QWidget> &stop) { return stop && isKind(stop, kind); });
            QVERIFY2(present, qPrintable(QStringLiteral("no stop of kind %1").arg(kind)));
        }

        // The focus stands on the round's first stop: each stop is seen before the focus
        // comes to it, with it, and after it has gone on.
        chain.append(chain.takeFirst());
        QStringList unmarked;
        for (const QPointer<QWidget> &control : std::as_const(chain)) {
            QVERIFY(control);
            const QImage before = look(control);
            tab();
            QVERIFY2(QApplication::focusWidget() == control,
                     qPrintable(describe(QApplication::focusWidget()) + QStringLiteral(" instead of ") + describe(control)));
            QCoreApplication::processEvents();
            const QImage focused = look(control);
            tab();
            QCoreApplication::processEvents();
            const QImage after = look(control);
            QWidget *next = QApplication::focusWidget();
            QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(QApplication::focusWidget() == control,
                     qPrintable(QStringLiteral("Shift+Tab from %1 went to %2, not back to %3")
                                    .arg(describe(next), describe(QApplication::focusWidget()), describe(control))));
            const FocusMark mark = judge(before, focused, after, control->size());
            if (!mark.outline)
                unmarked.append(describe(control) + QStringLiteral(": ") + mark.describe());
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no visible focus:\n  ") + unmarked.join(QStringLiteral("\n  "))));
    }

    // A sheet opens with the focus on a control of its own (a field, a default button, the
    // guide's way forward) before any key is pressed: that control shows it as it would had
    // Tab brought the focus there, for Return or Space already acts on it.
    void theFocusASheetOpensWithShows_data()
    {
        QTest::addColumn<Sheet>("sheet");
        QTest::addColumn<Appearance>("appearance");
        const QList<std::pair<const char *, Sheet>> sheets = {{"first run's guide", Sheet::firstRun},
                                                              {"guide from the menu", Sheet::guide},
                                                              {"editor", Sheet::editor},
                                                              {"confirmation", Sheet::confirmation}};
        for (const auto &[name, sheet] : sheets) {
            QTest::addRow("%s, light", name) << sheet << Appearance::light;
            QTest::addRow("%s, dark", name) << sheet << Appearance::dark;
        }
    }

    void theFocusASheetOpensWithShows()
    {
        QFETCH(Sheet, sheet);
        QFETCH(Appearance, appearance);
        ApplicationAppearance::fix(appearance);
        FocusFixture f;
        if (sheet == Sheet::firstRun)
            f.store->settings().setDidShowWelcome(false);
        ManagerWindow manager(*f.store, f.fixture.settingsFile());
        manager.present(ManagerPage::shares, false, std::nullopt);
        QVERIFY(QTest::qWaitForWindowActive(&manager));
        switch (sheet) {
        case Sheet::firstRun:
            break;
        case Sheet::guide:
            f.store->setShowWelcome(true);
            break;
        case Sheet::editor:
            f.store->setEditor(ShareEditorRequest::make(std::nullopt));
            break;
        case Sheet::confirmation:
            Confirmation{QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"), QStringLiteral("Cancel")}.present(
                &manager, f.store.get(), [] {});
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(manager.sheets()->current() && manager.sheets()->current()->isAncestorOf(QApplication::focusWidget()),
                                 Patience::ms);
        QCoreApplication::processEvents();

        QWidget *control = QApplication::focusWidget();
        const QImage focused = look(control);
        control->clearFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = look(control);
        const FocusMark mark = judge(unfocused, focused, unfocused, control->size());
        QVERIFY2(mark.outline, qPrintable(QStringLiteral("no visible focus on ") + describe(control) + QStringLiteral(": ")
                                          + mark.describe()));
    }

    // The judge itself, on pictures made to measure: a ring passes, and what the issue's
    // controls showed does not.
    void judgeSeesOutlines_data()
    {
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("mark");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("outline");
        const QColor accent(0x2F80ED);
        QTest::addRow("2 px ring at 3.9:1") << QColor(Qt::white) << accent << 2.0 << true << true;
        QTest::addRow("ring of the accent at three fifths") << QColor(0xEEF2F6) << QColor(0x86B0EE) << 2.0 << true << false;
        QTest::addRow("one pixel of a side") << QColor(Qt::white) << QColor(Qt::black) << 1.0 << false << false;
        QTest::addRow("white at three quarters on the accent") << accent << QColor(0xCBDFFA) << 2.0 << true << false;
    }

    void judgeSeesOutlines()
    {
        QFETCH(QColor, ground);
        QFETCH(QColor, mark);
        QFETCH(double, width);
        QFETCH(bool, whole);
        QFETCH(bool, outline);
        QImage plain(60, 24, QImage::Format_RGB32);
        plain.fill(ground);
        QImage focused = plain;
        QPainter painter(&focused);
        if (whole) {
            painter.setPen(QPen(mark, width));
            painter.drawRect(QRectF(width / 2, width / 2, 60 - width, 24 - width));
        } else {
            painter.fillRect(QRect(0, 0, 1, 1), mark);
        }
        painter.end();
        const FocusMark seen = judge(plain, focused, plain, plain.size());
        QVERIFY2(seen.outline == outline, qPrintable(seen.describe()));
    }

    // Tab reads the popover from the top: the window button, the route chips and then the
    // button that edits them, each line's buttons line by line, then the footer.
    void popoverTabFollowsReadingOrder()
    {
        ApplicationAppearance::fix(Appearance::light);
        FocusFixture f;
        Shown shown(f, Surface::popover);
        QVERIFY(activate(shown));
        PopoverView &popover = *shown.popover;

        QList<QWidget *> expected{popover.windowButton()};
        auto *routes = popover.findChild<RouteSwitch *>();
        QVERIFY(routes);
        for (const Profile &route : f.store->profiles())
            expected.append(routes->chip(route.id));
        QAbstractButton *edit = nullptr;
        for (QAbstractButton *button : routes->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == QStringLiteral("Edit routes") || button->toolTip() == QStringLiteral("Edit routes"))
                edit = button;
        }
        QVERIFY(edit);
        expected.append(edit);
        for (PopoverLine *line : popover.lines()) {
            QList<QWidget *> buttons;
            for (QWidget *child : line->findChildren<QWidget *>()) {
                if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(&popover))
                    buttons.append(child);
            }
            std::sort(buttons.begin(), buttons.end(), [&](QWidget *a, QWidget *b) {
                const QPoint pa = a->mapTo(line, QPoint());
                const QPoint pb = b->mapTo(line, QPoint());
                return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
            });
            QVERIFY(!buttons.isEmpty());
            expected += buttons;
        }
        for (const QString &label : {QStringLiteral("Add"), QStringLiteral("Connect All"), QStringLiteral("Signal log"),
                                     QStringLiteral("Settings, updates and quit")})
            expected.append(popover.footerButton(label));
        QVERIFY(!expected.contains(nullptr));

        popover.windowButton()->setFocus(Qt::TabFocusReason);
        QStringList walked{describe(popover.windowButton())};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            tab();
            walked.append(describe(QApplication::focusWidget()));
        }
        QStringList wanted;
        for (QWidget *stop : std::as_const(expected))
            wanted.append(describe(stop));
        QCOMPARE(walked, wanted);
        tab();
        QCOMPARE(QApplication::focusWidget(), popover.windowButton());
    }

    // The Address field wears the ring the editor's other fields wear, and it stands at 3:1
    // from the well it encloses and from the sheet around it: a border that only turns a
    // lighter blue passes the judge above yet fades into the well.
    void addressFieldShowsTheFieldsRing_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::addRow("light") << Appearance::light;
        QTest::addRow("dark") << Appearance::dark;
    }

    void addressFieldShowsTheFieldsRing()
    {
        QFETCH(Appearance, appearance);
        ApplicationAppearance::fix(appearance);
        FocusFixture f;
        Shown shown(f, Surface::editor);
        QVERIFY(activate(shown));
        QLineEdit *address = shown.editor->addressBar()->field();
        QLineEdit *name = nullptr;
        for (QLineEdit *field : shown.editor->findChildren<QLineEdit *>()) {
            if (field->accessibleName() == QStringLiteral("Name"))
                name = field;
        }
        QVERIFY(name);
        // A field's ring along the middle of its top edge, as its parent shows it: the ring's
        // colour one pixel in, the fill just inside the ring and the sheet just outside.
        struct Edge
        {
            QRgb ring, fill, around;
        };
        const auto edge = [](QWidget *box, QWidget *field) {
            field->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage picture = look(box).convertToFormat(QImage::Format_RGB32);
            const QRect shown = box->geometry().adjusted(-lookMargin, -lookMargin, lookMargin, lookMargin)
                                & box->parentWidget()->rect();
            const QPoint top = box->geometry().topLeft() - shown.topLeft() + QPoint(box->width() / 2, 0);
            const auto at = [&](QPoint point) { return picture.valid(point) ? picture.pixel(point) : QRgb(0); };
            return Edge{at(top + QPoint(0, 1)), at(top + QPoint(0, 4)), at(top - QPoint(0, 3))};
        };
        const Edge named = edge(name, name);
        const Edge addressed = edge(shown.editor->addressBar(), address);
        const auto text = [](QRgb rgb) { return QColor(rgb).name(); };
        QVERIFY2(contrast(addressed.ring, named.ring) < 1.1,
                 qPrintable(text(addressed.ring) + QStringLiteral(" where the Name field shows ") + text(named.ring)));
        QVERIFY2(contrast(addressed.ring, addressed.fill) >= 3.0,
                 qPrintable(QStringLiteral("%1 on the well's %2: %3:1")
                                .arg(text(addressed.ring), text(addressed.fill))
                                .arg(contrast(addressed.ring, addressed.fill), 0, 'f', 2)));
        QVERIFY2(contrast(addressed.ring, addressed.around) >= 3.0,
                 qPrintable(QStringLiteral("%1 on the sheet's %2: %3:1")
                                .arg(text(addressed.ring), text(addressed.around))
                                .arg(contrast(addressed.ring, addressed.around), 0, 'f', 2)));
    }

    // The Signal Log with a long log: Tab goes round the page without a stop per entry.
    void signalLogTabPassesEntries()
    {
        ApplicationAppearance::fix(Appearance::light);
        constexpr int entries = 40;
        FocusFixture f(entries);
        Shown shown(f, Surface::log);
        QVERIFY(activate(shown));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.manager->findChildren<LogRow *>().isEmpty(), Patience::ms);
        const QList<QPointer<QWidget>> chain = walk();
        QVERIFY2(chain.size() > 1, "Tab found no round of stops");
        QStringList inRows;
        for (const QPointer<QWidget> &stop : chain) {
            for (QWidget *up = stop; up; up = up->parentWidget()) {
                if (qobject_cast<LogRow *>(up)) {
                    inRows.append(describe(stop));
                    break;
                }
            }
        }
        QVERIFY2(inRows.isEmpty(), qPrintable(QStringLiteral("%1 of %2 stops are log entries: %3")
                                                  .arg(inRows.size())
                                                  .arg(chain.size())
                                                  .arg(inRows.mid(0, 3).join(QStringLiteral("; ")))));
    }
};

QTEST_MAIN(tst_FocusRings)
#include "tst_FocusRings.moc"
