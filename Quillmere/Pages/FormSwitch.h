#pragma once

#include <QAbstractButton>

// An on/off switch of a settings form. Like every button it reports a user's flip with
// clicked(); setting it from code does not.
class FormSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit FormSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
