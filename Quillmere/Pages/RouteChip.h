#pragma once

#include <QAbstractButton>

// One line on a route diagram's station row: a small tag with a check (on the route) or a
// plus (off it) and the line's name; clicking it puts the line on the route or takes it off.
class RouteChip : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RouteChip(QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isOn() const { return m_on; }
    void setLine(const QString &name, bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont nameFont(bool on);
    QSize measure() const;

    QString m_name;
    bool m_on = false;
    // Laid out once per name and state: a diagram asks every chip for its size on each pass.
    QSize m_size;
};
