#pragma once

#include "Theme.h"

#include <QAbstractButton>

// A borderless button drawn as one symbol in a Theme colour.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, double points, ThemeColor color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_points;
    ThemeColor m_color;
};
