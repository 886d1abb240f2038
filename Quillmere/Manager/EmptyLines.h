#pragma once

#include <QWidget>

class QPushButton;
class ShareStore;

// What the Lines page shows while there are no lines and no volumes mounted elsewhere:
// three faint sample lines, "No lines yet", two sentences on what a line is, "Add a Line…"
// (the default button: Return opens the editor for a new line) and a hint.
class EmptyLines : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyLines(ShareStore &store, QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }

private:
    ShareStore &m_store;
    QPushButton *m_add;
};
