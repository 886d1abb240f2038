/*
 * Runs a private dbus-daemon for a test. start() writes a config file into the temporary folder,
 * launches the daemon with it and reads back the address it prints. The destructor stops the
 * daemon. The config lets any user connect, own any name and send or receive every message type,
 * and it caps the pending replies per connection at the given number.
 */
#include "PrivateBus.h"
#include "Patience.h"

#include <QFile>

namespace {

// %1 becomes the temporary folder, so the socket is the file "bus" inside it. %2 becomes the limit
// on pending replies.
const char config[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>custom</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <limit name="max_replies_per_connection">%2</limit>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Waits 5 s after SIGTERM, then kills the daemon and waits again.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

bool PrivateBus::start(int pendingReplies)
{
    const QString configFile = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configFile);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(configFile);
        return false;
    }
    file.write(QString::fromLatin1(config).arg(m_dir.path(), QString::number(pendingReplies)).toUtf8());
    file.close();

    // --print-address=1 writes the address to standard output. Keeping that apart from standard
    // error lets the error text be reported on its own when no address comes.
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(Patience::ms)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // Loops until a whole line is there, since the address may arrive in pieces. Each wait gives
    // up after Patience::ms without new output.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(Patience::ms)) {
            m_error = QStringLiteral("dbus-daemon printed no address: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return false;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return true;
}
