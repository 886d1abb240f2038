#pragma once

#include "DiscoveredServer.h"

#include <ShareAddress.h>

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class BusySpinner;
class MotionValue;
class QScrollArea;
class QStackedWidget;
class StationRow;
class ThemedLabel;

// The file servers found on the local network, drawn as stations on one vertical line.
// Picking one asks for its address in the address bar.
class StationList : public QWidget
{
    Q_OBJECT

public:
    explicit StationList(QWidget *parent = nullptr);

    void setServers(const QList<DiscoveredServer> &servers);
    void setBrowsing(bool browsing);
    // The address in the bar now: its server's row is marked.
    void setCurrent(const std::optional<ShareAddress> &address);
    // A picked server (by id) whose address is not known yet: its row alone is marked.
    void setAwaited(const std::optional<QString> &id);

    // The rows of the servers listed now, in order; rows still fading out are not among them.
    const QList<StationRow *> &rows() const { return m_order; }
    StationRow *row(const QString &serverName) const;
    QList<StationRow *> leavingRows() const { return m_leaving.values(); }
    QString emptyText() const;
    bool isShowingSpinner() const;

Q_SIGNALS:
    void picked(const DiscoveredServer &server);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshState();
    void replaceRows(qsizetype from, qsizetype oldEnd, qsizetype newEnd);
    void refreshRow(qsizetype index);
    void refreshMarks();
    bool isPicked(const DiscoveredServer &server) const;
    void placeRows(qsizetype from);
    void orderFocus(qsizetype from, qsizetype to);
    StationRow *takeRow(const QString &id);
    void leave(const QString &id, StationRow *row);
    void dropLeavingRows();

    QList<DiscoveredServer> m_servers;
    QList<StationRow *> m_order; // m_order[i] shows m_servers[i]
    std::optional<ShareAddress> m_current;
    std::optional<QString> m_awaited;
    bool m_browsing = false;
    BusySpinner *m_spinner;
    QStackedWidget *m_body;
    ThemedLabel *m_emptyText;
    QWidget *m_rowsHost;
    int m_rowHeight = 0;
    QHash<QString, StationRow *> m_rows;    // by DiscoveredServer::id
    QHash<QString, StationRow *> m_leaving; // rows fading out, by the id of their server
};

// One server: a node on the line, its name with the protocol badge, and its host.
class StationRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StationRow(QWidget *parent = nullptr);

    const DiscoveredServer &server() const { return m_server; }
    void setServer(const DiscoveredServer &server, bool last, bool picked);
    // Fades in (and, unless motion is reduced, rises 8 points) as a new station; also brings
    // back a row that was leaving, from where its exit had got to.
    void appear();
    // Fades out (and, unless motion is reduced, sinks 8 points), then emits left().
    void leave();
    // Ends a running entry or exit at once.
    void settle();
    bool isLeaving() const;
    // Whether the running entry or exit slides as it fades (not under reduce motion).
    bool slides() const { return m_moves; }
    // How far the row is in: 0 gone, 1 in place.
    MotionValue *presence() const { return m_presence; }
    bool isLast() const { return m_last; }
    bool isPicked() const { return m_picked; }
    // The second line: the host once resolved.
    QString hostText() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiscoveredServer m_server;
    bool m_last = false;
    bool m_picked = false;
    MotionValue *m_presence;
    bool m_moves = false; // whether the running entry or exit slides as it fades
};
