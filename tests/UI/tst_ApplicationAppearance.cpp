// The application's look follows the desktop's preference through one switch: the palette
// of the whole application, the shared styles and every Theme colour, for windows that are
// open as well as new ones.
#include "FakeColorScheme.h"
#include "Patience.h"

#include <ApplicationAppearance.h>
#include <CheckBoxStyle.h>
#include <FocusRingStyle.h>
#include <ScrollBarStyle.h>
#include <TextFieldStyle.h>
#include <Theme.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window as the application opens them: stock controls on the application's palette.
struct Window
{
    QWidget widget;
    // Owned by `widget` through its parent, so it goes when the window does.
    QCheckBox *box = new QCheckBox(QStringLiteral("Eject on change"), &widget);

    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(new QLabel(QStringLiteral("Settings"), &widget));
        layout->addWidget(box);
        box->setChecked(true);
        widget.resize(240, 120);
        widget.show();
    }

    // One pixel near the top-left corner, inside the layout's margin, where the window's own
    // background shows.
    QColor ground() { return widget.grab().toImage().pixelColor(4, 4); }
    // Looks in the box's leftmost 24 columns, or fewer if the box is narrower, for a pixel exactly
    // equal to the theme blue for `appearance`. One exact match is enough.
    bool boxIsThemeBlue(Appearance appearance)
    {
        const QImage image = box->grab().toImage();
        const QColor blue = Theme::blue.resolve(appearance);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 24 && x < image.width(); ++x)
                if (image.pixelColor(x, y) == blue)
                    return true;
        return false;
    }
};

// The colour every window ground should have for `appearance`.
QColor paper(Appearance appearance)
{
    return Theme::paper.resolve(appearance);
}

} // namespace

class tst_ApplicationAppearance : public QObject
{
    Q_OBJECT

private:
    // This one fake desktop is handed to ApplicationAppearance once, so every test drives it. Its
    // last preference carries over into the next test, and each test sets the preference it needs
    // first.
    std::shared_ptr<FakeColorScheme> m_desktop = std::make_shared<FakeColorScheme>();

private Q_SLOTS:
    void initTestCase()
    {
        // The platform hands the application a dark palette: it decides while the desktop
        // states no preference.
        QPalette platform = QApplication::palette();
        // A dark grey Window colour. The "no preference" row of followsTheDesktop expects dark
        // because of it.
        platform.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        QApplication::setPalette(platform);
        // Called after the palette is set, so the palette in place when following starts is
        // already the dark one.
        ApplicationAppearance::follow(m_desktop);
    }

    void stylesAreTheApplications()
    {
        // The test expects a chain of styles, each the base of the one before: focus ring, check
        // box, text field, scroll bar.
        auto *style = qobject_cast<FocusRingStyle *>(QApplication::style());
        QVERIFY(style);
        auto *boxes = qobject_cast<CheckBoxStyle *>(style->baseStyle());
        QVERIFY(boxes);
        auto *fields = qobject_cast<TextFieldStyle *>(boxes->baseStyle());
        QVERIFY(fields);
        QVERIFY(qobject_cast<ScrollBarStyle *>(fields->baseStyle()));
        // Switching both ways must keep the same style object at the top, not install a new one.
        m_desktop->set(Appearance::light);
        m_desktop->set(Appearance::dark);
        QCOMPARE(QApplication::style(), style);
    }

    void followsTheDesktop_data()
    {
        QTest::addColumn<std::optional<Appearance>>("preference");
        QTest::addColumn<Appearance>("expected");
        QTest::addRow("prefers dark") << std::optional(Appearance::dark) << Appearance::dark;
        QTest::addRow("prefers light over a dark platform") << std::optional(Appearance::light) << Appearance::light;
        // With no preference, the dark platform palette from initTestCase decides.
        QTest::addRow("no preference: the platform's palette") << std::optional<Appearance>() << Appearance::dark;
    }

    void followsTheDesktop()
    {
        QFETCH(std::optional<Appearance>, preference);
        QFETCH(Appearance, expected);
        // set() calls the watcher at once, so the checks below see the switch without running the
        // event loop.
        m_desktop->set(preference);
        QCOMPARE(ApplicationAppearance::current(), expected);
        QCOMPARE(Theme::appearance(), expected);
        QCOMPARE(QApplication::palette().color(QPalette::Window), paper(expected));
        QCOMPARE(QApplication::palette().color(QPalette::Text), Theme::ink.resolve(expected));

        // Made after the switch, so it shows what new windows get.
        Window window;
        QCOMPARE(window.ground(), paper(expected));
        QVERIFY(window.boxIsThemeBlue(expected));
    }

    void openWindowsChangeWithTheDesktop()
    {
        m_desktop->set(Appearance::light);
        Window window;
        // Waits until the window is exposed, since a grab before then would not show its painted
        // ground.
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        QCOMPARE(window.ground(), paper(Appearance::light));

        m_desktop->set(Appearance::dark);
        // An open window may take its new palette only once events are handled, so this polls for
        // up to Patience::ms.
        QTRY_COMPARE_WITH_TIMEOUT(window.widget.palette().color(QPalette::Window), paper(Appearance::dark),
                                  Patience::ms);
        QCOMPARE(window.ground(), paper(Appearance::dark));
        QVERIFY(window.boxIsThemeBlue(Appearance::dark));
    }

    void aFixedAppearanceHoldsUntilReleased()
    {
        m_desktop->set(Appearance::dark);
        // The desktop says dark, but the fixed light appearance takes over at once.
        ApplicationAppearance::fix(Appearance::light);
        QCOMPARE(Theme::appearance(), Appearance::light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), paper(Appearance::light));

        // The desktop changes meanwhile: the fixed appearance stays.
        m_desktop->set(std::nullopt);
        // Two changes, to no preference and then back to dark, and neither may move the fixed
        // appearance.
        m_desktop->set(Appearance::dark);
        QCOMPARE(Theme::appearance(), Appearance::light);

        // Releasing the fix goes back to the desktop's current preference, which is dark here.
        ApplicationAppearance::fix(std::nullopt);
        QCOMPARE(Theme::appearance(), Appearance::dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), paper(Appearance::dark));
    }
};

QTEST_MAIN(tst_ApplicationAppearance)
#include "tst_ApplicationAppearance.moc"
