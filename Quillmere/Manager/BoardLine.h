#pragma once

#include <LatencySample.h>
#include <LineContinuity.h>
#include <ShareSpec.h>
#include <ShareStatus.h>

#include <Motion.h>

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>

class BusySpinner;
class CapacityRule;
class ControlSwap;
class HoldToggle;
class LineActionButton;
class MotionValue;
class NumericText;
class ProtoTag;
class QAbstractButton;
class QMenu;
class QMessageBox;
class ShareStore;
class SignalLine;

// One saved share's row on the Lines board: identity (protocol badge, name, path), the
// signal line with its caption, last error and host, the figures (latency, average, free
// space) and the actions (connect, or open and eject; keep connected; more actions). A
// right click opens the same menu as the "…" button. refresh() reads the store and
// repaints only when something the row draws changed.
class BoardLine : public QWidget
{
    Q_OBJECT

public:
    // Everything the row draws, read from the store once per refresh.
    struct Values
    {
        ShareSpec spec;
        QString server; // the server's label, under the line
        ShareStatus status;
        QString caption;
        std::optional<QString> error; // shown while neither connected nor connecting
        QList<LatencySample> samples;
        std::optional<QString> stamp;
        std::optional<double> lastLatency;
        std::optional<double> averageLatency;
        bool hasVolume = false;
        bool busy = false;
        std::optional<qint64> total; // a known size: healthy, above 0, mounted
        std::optional<qint64> available;

        bool operator==(const Values &) const = default;
    };

    BoardLine(ShareStore &store, const ShareSpec &spec, QWidget *parent = nullptr);
    ~BoardLine() override;

    static Values valuesOf(const ShareStore &store, const ShareSpec &spec, const QDateTime &now);
    const Values &values() const { return m_values; }
    // Reads the line's state from the store (`spec` is the saved line, maybe edited).
    void refresh(const ShareSpec &spec);

    // The texts as drawn.
    QString pathText() const;
    QString latencyText() const;
    QString averageText() const;
    QString spaceText() const; // "3.1 TB free", "size unknown", "not mounted"
    QString spaceHelp() const; // "3.1 TB free of 8 TB" when the size is known
    QString hostText() const { return m_values.server; }

    // The row's menu, as the "…" button and a right click show it; the caller owns it.
    QMenu *buildMenu(QWidget *parent);
    // Opens the remove confirmation (a sheet of the window) and returns it; null while it
    // waits for another sheet.
    QMessageBox *confirmRemove();

    LineActionButton *connectButton() const { return m_connect; }
    LineActionButton *openButton() const { return m_open; }
    LineActionButton *ejectButton() const { return m_eject; }
    BusySpinner *spinner() const { return m_spinner; }
    // The place before the switch holding the spinner, the open and eject pair or the
    // connect button, one at a time.
    ControlSwap *mainControl() const { return m_main; }
    QWidget *mountedPair() const { return m_mountedPair; }
    // 0...1 while the caption and the error under the line cross-fade to new texts; 1 at rest.
    MotionValue *statusTextFade() const { return m_statusTextFade; }
    HoldToggle *holdToggle() const { return m_hold; }
    QAbstractButton *menuButton() const { return m_menuButton; }
    SignalLine *signalLine() const { return m_line; }
    CapacityRule *capacityRule() const { return m_capacity; }
    bool isHovered() const { return m_hover; }
    // How many times the row repainted (for the benchmarks).
    int paintCount() const { return m_paints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Geometry;
    Geometry geometry() const;
    // How the row moves to `next`, if it animates at all: a new status or a volume that
    // comes or goes moves with the spring; otherwise a running animated change carries it.
    std::optional<MotionSpec> changeAnimation(const Values &next) const;
    void apply(const MotionSpec *animation);
    void place();
    void setHover(bool hover);

    ShareStore &m_store;
    Values m_values;
    std::unique_ptr<Geometry> m_geometry; // as placed for the current size and values
    bool m_hover = false;
    int m_paints = 0;
    ProtoTag *m_tag;
    SignalLine *m_line;
    CapacityRule *m_capacity;
    NumericText *m_latency;
    BusySpinner *m_spinner;
    LineActionButton *m_connect;
    LineActionButton *m_open;
    LineActionButton *m_eject;
    QWidget *m_mountedPair;
    ControlSwap *m_main;
    MotionValue *m_statusTextFade;
    std::unique_ptr<Geometry> m_leaving; // as placed before the status texts changed, while they fade
    HoldToggle *m_hold;
    QAbstractButton *m_menuButton;
    MotionValue *m_wash; // the hover shade, 0...1
};
