/*
 * Checks that each symbol name the interface uses maps to a drawable icon, and that an unknown
 * name yields nothing. The data function turns the list of names into one test row per name. The
 * drawing test then requires, for each name, a non-empty icon name, a non-null icon, and a 16 by
 * 16 tinted pixmap that really has something painted on it.
 */
#include <Symbols.h>

#include <QApplication>
#include <QImage>
#include <QTest>

class tst_Symbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySymbolTheViewsUseIsDrawn_data()
    {
        QTest::addColumn<QString>("symbol");
        // Symbols named by the views, the demo data, the toasts and the route icon choices.
        const char *used[] = {
            "airplane", "arrow.down", "arrow.triangle.2.circlepath", "battery.75percent", "bell", "briefcase",
            "building.2", "checkmark", "checkmark.circle.fill", "circle.grid.2x2.fill", "cup.and.saucer",
            "doc.on.doc.fill", "eject", "ellipsis", "externaldrive.badge.exclamationmark",
            "externaldrive.connected.to.line.below.fill", "film", "folder", "gearshape", "house", "info.circle",
            "laptopcomputer", "line.3.horizontal", "link", "list.bullet.below.rectangle", "lock", "lock.shield",
            "macwindow", "magnifyingglass", "plus", "point.topleft.down.to.point.bottomright.curvepath", "power",
            "slider.horizontal.3", "trash", "wifi", "xmark.circle.fill",
        };
        for (const char *symbol : used) {
            // Each row is named after its symbol, so a failure report says which name broke.
            QTest::addRow("%s", symbol) << QString::fromLatin1(symbol);
        }
    }

    void everySymbolTheViewsUseIsDrawn()
    {
        QFETCH(QString, symbol);
        // This is checked first, because when the name is missing from the table the icon check
        // below could only report an empty icon name.
        QVERIFY2(!Symbols::iconName(symbol).isEmpty(), "not in the table");
        // The failure message is the table's icon name, so a null icon points at the asset that
        // did not load.
        QVERIFY2(!Symbols::icon(symbol).isNull(), qPrintable(Symbols::iconName(symbol)));

        // Drawn as a template: every painted pixel takes the tint, and something is painted.
        const QColor tint(0xD2, 0x40, 0x3A);
        const QImage glyph = Symbols::pixmap(symbol, 16, tint).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(glyph.size(), QSize(16, 16));
        int painted = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const QRgb pixel = glyph.pixel(x, y);
                // Only fully opaque pixels must equal the tint exactly. Partly transparent edge
                // pixels are left out of the colour check but still count as painted.
                if (qAlpha(pixel) == 255) {
                    QCOMPARE(QColor(pixel).rgb(), tint.rgb());
                }
                painted += qAlpha(pixel) > 0 ? 1 : 0;
            }
        }
        // More than ten pixels with any alpha are required, so a blank or nearly blank glyph
        // fails.
        QVERIFY(painted > 10);
    }

    void anUnknownSymbolDrawsNothing()
    {
        // An unknown name must fail all three lookups (empty name, null icon, null pixmap), so a
        // caller may test whichever it holds.
        QVERIFY(Symbols::iconName(QStringLiteral("no.such.symbol")).isEmpty());
        QVERIFY(Symbols::icon(QStringLiteral("no.such.symbol")).isNull());
        QVERIFY(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    }
};

QTEST_MAIN(tst_Symbols)
#include "tst_Symbols.moc"
