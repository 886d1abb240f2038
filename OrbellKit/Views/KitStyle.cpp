/*
 * Builds the kit's shared fonts and plain-text labels and adjusts palettes; each helper changes
 * only the font or widget it makes or is handed.
 */
#include "KitStyle.h"

#include "BrandStore.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace KitStyle {

QFont font(qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // Pixels become points at the screen's logical DPI: at 96 dpi a size of 12 gives 9 points,
    // which draws 12 pixels tall. Without a primary screen, 96 dpi is assumed.
    font.setPointSizeF(size * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

QLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void makeSecondary(QLabel *label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

void applyBrand(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Highlight, BrandStore::colors().value(0));
    widget->setPalette(palette);
}

} // namespace KitStyle
