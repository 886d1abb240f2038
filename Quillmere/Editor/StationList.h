#pragma once

#include "DiscoveredServer.h"

#include <ShareAddress.h>

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class BusySpinner;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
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

    QList<StationRow *> rows() const;
    StationRow *row(const QString &serverName) const;
    QString emptyText() const;
    bool isShowingSpinner() const;

Q_SIGNALS:
    void picked(const DiscoveredServer &server);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QList<DiscoveredServer> m_servers;
    std::optional<ShareAddress> m_current;
    bool m_browsing = false;
    BusySpinner *m_spinner;
    QStackedWidget *m_body;
    ThemedLabel *m_emptyText;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    QHash<QString, StationRow *> m_rows; // by DiscoveredServer::id
};

// One server: a node on the line, its name with the protocol badge, and its host.
class StationRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StationRow(QWidget *parent = nullptr);

    const DiscoveredServer &server() const { return m_server; }
    void setServer(const DiscoveredServer &server, bool last, bool picked);
    // Fades in (and, unless motion is reduced, rises 8 points) as a new station.
    void appear();
    bool isLast() const { return m_last; }
    bool isPicked() const { return m_picked; }
    // The second line: the host once resolved.
    QString hostText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiscoveredServer m_server;
    bool m_last = false;
    bool m_picked = false;
    double m_shown = 1.0; // 0 … 1 while appearing
    bool m_rises = false;
};
