#pragma once

#include "Motion.h"
#include "PopoverActions.h"
#include "ShareStatus.h"

#include <ReachabilityTracker.h>
#include <ShareSpec.h>

#include <QWidget>

#include <optional>

class BusySpinner;
class ControlSwap;
class LineActionButton;
class MotionValue;
class ProtoTag;
class RollingText;
class QMenu;
class ShareStore;
class SignalLine;
class ThemeText;

// One saved line in the popover: protocol, name and figure above the line with its host,
// and one round button that connects, ejects or shows progress. A right click opens the
// line's other operations. Everything is read from the store on each refresh; only the
// parts whose values changed are touched. A new status moves the whole row with the spring.
class PopoverLine : public QWidget
{
    Q_OBJECT

public:
    enum class Action { busy, eject, connect };

    PopoverLine(ShareStore &store, const ShareSpec &spec, PopoverActions actions, QWidget *parent = nullptr);

    const ShareSpec &spec() const { return m_spec; }
    void setSpec(const ShareSpec &spec);
    // Reads the line's status, its server and its runtime again.
    void refresh();
    // The hairline under the row; every row but the last has one.
    void setSeparator(bool shown);
    bool hasSeparator() const { return m_separator; }

    // The short figure: the latency of a connected (or idle, probed) line, else the status
    // caption in lower case.
    static QString figure(const ShareStatus &status, const std::optional<ReachabilityTracker> &tracker);
    static QString figure(const ShareStatus &status, const std::optional<ReachabilityTracker> &tracker,
                          const QDateTime &now);

    QString figureText() const;
    RollingText *figureLabel() const { return m_figure; }
    ProtoTag *protoTag() const { return m_tag; }
    // Whether any part of the row is on its way to a new look.
    bool isMoving() const;
    Action action() const { return m_action; }
    LineActionButton *actionButton() const;
    // The 26-point column that holds the spinner or one of the two buttons.
    ControlSwap *actionColumn() const { return m_column; }
    SignalLine *signalLine() const { return m_line; }
    // Under the line, only while another line holds this one's share.
    ThemeText *noteLabel() const { return m_note; }
    // The row's context menu for the line as it is now.
    QMenu *lineMenu(QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Reads the store; `animate` lets a swap of the action column run as an animation.
    void sync(bool animate);
    // How the column swaps its control for this change, if it animates at all.
    std::optional<MotionSpec> swapAnimation(bool hasVolume, const ShareStatus &status) const;
    void setAction(Action action, const ShareStatus &status, const MotionSpec *animation);

    ShareStore &m_store;
    ShareSpec m_spec;
    PopoverActions m_actions;
    ProtoTag *m_tag;
    ThemeText *m_name;
    RollingText *m_figure;
    SignalLine *m_line;
    ThemeText *m_host;
    ThemeText *m_note; // why the line rests, when another line holds its share
    BusySpinner *m_spinner;
    LineActionButton *m_eject;
    LineActionButton *m_connect;
    ControlSwap *m_column;
    MotionValue *m_hover;
    Action m_action = Action::connect;
    // What the column last showed: the swap animation is chosen by what changed.
    std::optional<bool> m_shownVolume;
    std::optional<ShareStatus> m_shownStatus;
    bool m_separator = false;
};
