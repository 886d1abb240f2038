#pragma once

#include <ManagerPage.h>

#include <QAbstractButton>

// One page's entry in the sidebar: its symbol and title, a count badge when the count is
// above 0, a highlight while selected and a wash under the pointer.
class SidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    SidebarRow(ManagerPage page, QWidget *parent = nullptr);

    ManagerPage page() const { return m_page; }
    int badge() const { return m_badge; }
    void setBadge(int count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ManagerPage m_page;
    int m_badge = 0;
    bool m_selected = false;
    bool m_hover = false;
};
