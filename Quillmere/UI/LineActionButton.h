#pragma once

#include "Theme.h"

#include <QAbstractButton>

// The small symbol button of a line row (connect, eject, …): 24 × 22 points, outlined,
// with a faint wash under the pointer.
class LineActionButton : public QAbstractButton
{
    Q_OBJECT

public:
    LineActionButton(const QString &symbol, const QString &help, bool prominent, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QString help() const { return m_help; }
    void setHelp(const QString &help);
    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void drawLook(QPainter *painter, Appearance appearance, bool focused) const;

    QString m_symbol;
    QString m_help;
    bool m_prominent;
    bool m_hover = false;
};
