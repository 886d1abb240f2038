#pragma once

#include <Profile.h>

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class Kicker;
class MotionValue;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class RouteDiagram;
class ShareStore;
class SideScroll;

// One route on the Routes page: its icon, name, eject option, delete and switch buttons
// over its diagram. The card is bound to its route by id: every edit replaces the route
// with that id in the store's list, wherever it stands in the list by then, and a
// republish updates the controls in place (the name field keeps its cursor while its own
// keystrokes come back).
class RoutePanel : public QWidget
{
    Q_OBJECT

public:
    RoutePanel(ShareStore *store, const QUuid &routeID, QWidget *parent = nullptr);

    QUuid routeID() const { return m_routeID; }
    bool isActive() const { return m_active; }

    // The icon choices, in menu order.
    static const QStringList &symbols();

    QToolButton *iconButton() const { return m_icon; }
    QMenu *iconMenu() const { return m_iconMenu; }
    QLineEdit *nameField() const { return m_name; }
    Kicker *activeKicker() const { return m_activeKicker; }
    QCheckBox *ejectBox() const { return m_eject; }
    QToolButton *deleteButton() const { return m_delete; }
    QPushButton *actionButton() const { return m_action; }
    RouteDiagram *diagram() const { return m_diagram; }
    SideScroll *diagramScroll() const { return m_scroll; }
    // The delete confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    // Reads the route and the active route from the store again.
    void refresh();
    // How far the active marks (kicker, bar) are shown, 0…1; they fade with the spring.
    double activeness() const;
    MotionValue *activenessValue() const { return m_activeness; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Profile> route() const;
    void write(const std::function<void(Profile &)> &change);
    void confirmDelete();
    void switchTo();

    QPointer<ShareStore> m_store;
    QUuid m_routeID;
    bool m_active = false;
    QToolButton *m_icon;
    QMenu *m_iconMenu;
    QLineEdit *m_name;
    Kicker *m_activeKicker;
    QCheckBox *m_eject;
    QToolButton *m_delete;
    QPushButton *m_action;
    RouteDiagram *m_diagram;
    SideScroll *m_scroll;
    QPointer<QMessageBox> m_confirmation;
    // 1 while the route is the active one: the kicker's and the bar's opacity.
    MotionValue *m_activeness;
    bool m_refreshed = false;
};
