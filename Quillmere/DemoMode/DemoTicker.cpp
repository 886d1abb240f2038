/*
 * Runs one pass at a time on a single-shot timer that is started again at the end of each pass, so
 * passes never overlap and the period counts from a pass's end. cancel() only stops that timer. A
 * pass walks the store's lines and reports one made-up latency per server key through demoProbe.
 */
#include "DemoTicker.h"

#include "DemoMode.h"
#include "ShareStore.h"

#include <cmath>

DemoTicker::DemoTicker(ShareStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DemoTicker::tick);
}

void DemoTicker::start()
{
    m_timer.start(0);
}

void DemoTicker::cancel()
{
    m_timer.stop();
}

void DemoTicker::tick()
{
    // The pass number goes up by one on each tick, starting from 1.
    pass(m_store, m_t++, &DemoMode::quiet);
    m_timer.start(period);
}

double DemoTicker::baseLatency(const QString &host)
{
    // The beginnings of the demo data's hosts: the studio NAS on the local network, the
    // office file server, and the archive's address in 10.0.0.0/8.
    if (host.startsWith(QLatin1String("studio")))
        return 2.4;
    if (host.startsWith(QLatin1String("fs01")))
        return 36;
    if (host.startsWith(QLatin1String("10.")))
        return 5.6;
    return 80;
}

double DemoTicker::sample(double base, int n, int t)
{
    // The factor stays between 0.5 and 1.5, so the 0.5 ms floor matters only for bases under 1.
    // Example: base 2.4, n 1, t 0 gives 2.4 × (1 + 0.35 × 0.841 + 0.15) ≈ 3.47.
    return std::max(0.5, base * (1 + 0.35 * std::sin(n + 0.8 * t) + 0.15 * std::cos(1.7 * t)));
}

void DemoTicker::pass(ShareStore &store, int t, const QSet<QString> *quiet)
{
    QSet<QString> seen;
    const QList<ShareSpec> lines = store.shares();
    for (const ShareSpec &line : lines) {
        const QString key = line.serverKey();
        // The first line of each server key gives the sample; because the key is inserted before
        // sampling, n is the 1-based position among the counted servers.
        if (seen.contains(key) || (quiet && quiet->contains(key)))
            continue;
        seen.insert(key);
        store.demoProbe(line, sample(baseLatency(line.host), int(seen.size()), t));
    }
}
