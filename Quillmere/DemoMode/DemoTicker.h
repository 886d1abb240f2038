#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class ShareStore;

// Keeps the demo's latency figures moving: every 450 ms after the previous pass, one made-up
// sample per server (through its first line), except for the servers kept quiet.
class DemoTicker : public QObject
{
public:
    static constexpr int period = 450; // ms between the end of a pass and the next

    explicit DemoTicker(ShareStore &store, QObject *parent = nullptr);

    // The first pass runs at the next turn of the event loop, with pass number 1.
    void start();
    void cancel();
    bool isRunning() const { return m_timer.isActive(); }

    // One pass numbered `t`: one sample per server key, skipping the keys in `quiet` when
    // given (a quiet server does not count towards the others' phases).
    static void pass(ShareStore &store, int t, const QSet<QString> *quiet);
    // The demo servers' usual latency in milliseconds, chosen by the host's beginning.
    static double baseLatency(const QString &host);
    // The sample of the `n`-th server of pass `t`.
    static double sample(double base, int n, int t);

private:
    void tick();

    ShareStore &m_store;
    QTimer m_timer;
    int m_t = 1;
};
