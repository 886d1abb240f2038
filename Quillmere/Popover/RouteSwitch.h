#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>

class MotionValue;
class PopoverButton;
class QAbstractButton;
class QHBoxLayout;
class ShareStore;

// The popover's route picker: a "Route" label, one chip per saved route in a shared well
// with the active chip lifted onto a panel, and a button that opens the Routes page. A tap
// on an inactive chip switches routes; the highlight slides to the new chip.
class RouteSwitch : public QWidget
{
    Q_OBJECT

public:
    RouteSwitch(ShareStore &store, std::function<void()> editRoutes, QWidget *parent = nullptr);

    // The chip of a route, by its id; nullptr when there is none.
    QAbstractButton *chip(const QUuid &route) const;
    PopoverButton *editButton() const { return m_edit; }
    // Where the highlight is drawn now, in the well's coordinates; empty with no active route.
    QRectF highlightRect() const;

private:
    class Well;
    void rebuild();
    void follow(bool animate);

    ShareStore &m_store;
    Well *m_well;
    QHBoxLayout *m_chips;
    PopoverButton *m_edit;
    QHash<QUuid, QAbstractButton *> m_chipOf;
};
