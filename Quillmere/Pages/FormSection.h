#pragma once

#include <QWidget>

class QVBoxLayout;
class ThemedLabel;

// One section of a grouped settings form: its name as a kicker over a rounded panel whose
// rows are parted by hairlines.
class FormSection : public QWidget
{
    Q_OBJECT

public:
    explicit FormSection(const QString &title, QWidget *parent = nullptr);

    // A row with `label` at the leading edge and `control` at the trailing edge.
    ThemedLabel *addRow(const QString &label, QWidget *control);
    // A row made of `content` alone.
    void addRow(QWidget *content);
    // A caption in the form's small type, wrapped.
    ThemedLabel *addCaption(const QString &text);

    // The caption type of the form.
    static QFont captionFont();

private:
    QWidget *m_panel;
    QVBoxLayout *m_rows;
};
