#pragma once

#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

// The few type sizes and colours the kit's views share.
namespace KitStyle {

// The system font at `size` pixels (the platform's point sizes drawn 1:1).
QFont font(qreal size, QFont::Weight weight = QFont::Normal);
inline QFont callout() { return font(12); }
inline QFont caption() { return font(10); }

// A plain-text label: outside text never turns into markup.
QLabel *label(const QString &text, const QFont &font, QWidget *parent = nullptr);
// The secondary text colour of the widget's palette.
void makeSecondary(QLabel *label);
// The brand's first colour as the highlight (progress, focus, switches).
void applyBrand(QWidget *widget);

} // namespace KitStyle
