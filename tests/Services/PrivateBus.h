#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own, on a socket in a temporary folder, stopped when this
// object goes away. Any connection may own any name and send anything, as the test's
// stand-ins for desktop services need.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // False, with the reason in error(), when no daemon could be started. The daemon refuses
    // a connection's calls past `pendingReplies` awaiting their answer, as the system bus does.
    bool start(int pendingReplies = 128);
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
