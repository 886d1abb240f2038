#pragma once

#include "AddressParts.h"

#include <QList>
#include <QWidget>

class PartCell;

// The parsed address in five labelled cells on a panel: protocol, server, port, share and user.
class PartsStrip : public QWidget
{
    Q_OBJECT

public:
    explicit PartsStrip(QWidget *parent = nullptr);

    void setCells(const QList<AddressParts::Cell> &cells);
    const QList<AddressParts::Cell> &cells() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<AddressParts::Cell> m_cells;
    QList<PartCell *> m_views;
};

// One cell: its label as a kicker over its value, with a divider on its trailing edge.
class PartCell : public QWidget
{
    Q_OBJECT

public:
    explicit PartCell(QWidget *parent = nullptr);

    void setCell(const AddressParts::Cell &cell);
    const AddressParts::Cell &cell() const { return m_cell; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont valueFont();

    AddressParts::Cell m_cell;
    class QVariantAnimation *m_fade;
    double m_valueOpacity = 1.0;
};
