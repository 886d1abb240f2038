#pragma once

#include "Theme.h"

#include <QWidget>

// One symbol drawn at the size that sits with text of `points`, in a Theme colour.
class SymbolGlyph : public QWidget
{
    Q_OBJECT

public:
    SymbolGlyph(const QString &symbol, double points, ThemeColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_color;
};
