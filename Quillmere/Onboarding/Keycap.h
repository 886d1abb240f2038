#pragma once

#include <QWidget>

// A key cap label: the keys of a shortcut in a small rounded box.
class Keycap : public QWidget
{
    Q_OBJECT

public:
    explicit Keycap(const QString &keys, QWidget *parent = nullptr);

    QString keys() const { return m_keys; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont font();

    QString m_keys;
};
