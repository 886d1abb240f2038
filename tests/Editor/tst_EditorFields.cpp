// The editor's text fields read as fields in either appearance before the user reaches
// them: their border stands out from the sheet at least as WCAG asks of a control (3:1).
#include "../Store/FakeServices.h"
#include "FakeServerBrowser.h"

#include "AddressBar.h"
#include "ApplicationAppearance.h"
#include "ShareEditor.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(Appearance)

namespace {

double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace

class tst_EditorFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanupTestCase() { ApplicationAppearance::fix(std::nullopt); }

    void fieldsStandOutFromTheSheet_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::addRow("light") << Appearance::light;
        QTest::addRow("dark") << Appearance::dark;
    }
    void fieldsStandOutFromTheSheet()
    {
        QFETCH(Appearance, appearance);
        ApplicationAppearance::fix(appearance);
        StoreFixture fixture;
        auto store = fixture.make();
        ShareEditor editor(*store, std::nullopt, nullptr, std::make_unique<FakeServerBrowser>());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClicks(editor.addressBar()->field(), QStringLiteral("smb://ann@nas.local/team"));
        editor.addressBar()->field()->setFocus();

        for (QLineEdit *field : {editor.nameField(), editor.passwordField()}) {
            QVERIFY(field->isVisible());
            QVERIFY(!field->hasFocus());
            // The sheet just left of the field, and the field's left border at its middle.
            const QPoint middle(0, field->height() / 2);
            const QImage around = field->parentWidget()->grab(QRect(field->mapToParent(middle) - QPoint(3, 0), QSize(4, 1))).toImage();
            const QColor sheet = around.pixelColor(0, 0);
            const QColor border = around.pixelColor(3, 0);
            QVERIFY2(contrast(border, sheet) >= 3.0,
                     qPrintable(QStringLiteral("%1 against %2: %3:1").arg(border.name(), sheet.name()).arg(contrast(border, sheet), 0, 'f', 2)));
        }
    }
};

QTEST_MAIN(tst_EditorFields)
#include "tst_EditorFields.moc"
