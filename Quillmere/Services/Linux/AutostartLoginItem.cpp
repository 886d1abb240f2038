/*
 * Writes, removes and reads back an autostart desktop entry named after the app id, in the folder
 * given. set(true) creates the folder and writes a minimal entry through QSaveFile, its Exec value
 * quoted per argument and then string-escaped. set(false) deletes the file. Both return nullopt on
 * success, or a sentence naming the path and the reason. isEnabled reads the entry back and counts
 * a missing or unreadable file as off.
 */
#include "AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Characters that make the desktop read an argument differently unless it is quoted.
const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString quoteArgument(const QString &argument)
{
    QString quoted;
    // An empty argument is quoted so it survives as an argument: an empty string becomes "".
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c))
            needsQuotes = true;
        // Inside double quotes these four take a backslash: a$b becomes "a\$b", quoted because $
        // is reserved.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        // Field codes are expanded inside quotes too.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    // For example, /opt/My App becomes "/opt/My App", and a plain path stays bare.
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

// The escapes of every string value in a desktop entry, undone before the quoting above.
QString escapeString(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        // The backslashes added while quoting are doubled again here: "a\$b" is written to the
        // file as "a\\$b".
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString failure(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 “%2”: %3.").arg(what, path, reason);
}

} // namespace

AutostartLoginItem::AutostartLoginItem(const QString &appId, const QStringList &command,
                                       const QString &autostartFolder)
    : m_appId(appId)
    , m_command(command)
    , m_folder(autostartFolder)
{
}

QString AutostartLoginItem::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString AutostartLoginItem::entryPath() const
{
    return m_folder + QLatin1Char('/') + m_appId + QStringLiteral(".desktop");
}

QString AutostartLoginItem::execValue(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quoteArgument(argument);
    return escapeString(quoted.join(QLatin1Char(' ')));
}

std::optional<QString> AutostartLoginItem::set(bool on)
{
    const QString path = entryPath();
    if (!on) {
        QFile entry(path);
        // A missing entry already means off, so it counts as success.
        if (!entry.exists() || entry.remove())
            return std::nullopt;
        return failure(QStringLiteral("Couldn’t remove"), path, entry.errorString());
    }

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        return QStringLiteral("Couldn’t create the folder “%1”.").arg(m_folder);
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("Couldn’t write"), path, entry.errorString());
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillmere\nExec=")
        + execValue(m_command) + QLatin1Char('\n');
    entry.write(text.toUtf8());
    // commit puts the new file in place only on success; on failure the previous entry stays as it
    // was.
    if (!entry.commit())
        return failure(QStringLiteral("Couldn’t write"), path, entry.errorString());
    return std::nullopt;
}

bool AutostartLoginItem::isEnabled() const
{
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Group headers decide whether the following keys count, so a Hidden key in any other
            // group is ignored.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Only these two values turn the entry off. Any other readable file, even one without an
        // Exec line, counts as enabled.
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            return false;
        if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            return false;
    }
    return true;
}
