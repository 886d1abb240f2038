#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;

// The field the address is typed or pasted into: a link symbol, the monospaced field and,
// while there is text, a button that clears it. While the field has the focus the well
// shows the focus ring every field shows. Return is left to the dialog's default button.
class AddressBar : public QWidget
{
    Q_OBJECT

public:
    explicit AddressBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QAbstractButton *clearButton() const { return m_clear; }
    QString text() const;
    // Replaces the text as a program does: no textEdited().
    void setText(const QString &text);

Q_SIGNALS:
    // The user changed the text: typing, pasting or the clear button.
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncClearButton();

    QLineEdit *m_field;
    QAbstractButton *m_clear;
};
