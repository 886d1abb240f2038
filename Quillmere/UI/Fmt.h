#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The number and time formats shared by the board, the popover and the log.
// Pure formatting: no widget, no state. The overloads without `now` read the clock.
namespace Fmt {

QString ms(std::optional<double> milliseconds);     // "—", "9.9 ms", "10 ms"
QString relative(const QDateTime &date);             // "just now", or a short relative age
QString relative(const QDateTime &date, const QDateTime &now);
QString countdown(const std::optional<QDateTime> &date); // "soon", "in 42s", "in 3m"
QString countdown(const std::optional<QDateTime> &date, const QDateTime &now);
QString clock(const QDateTime &date);               // "09:05" in the user's locale
QString clockSeconds(const QDateTime &date);        // "09:05:07"
QString span(double seconds);                       // "119 s", "2 min"
// A file size in decimal units as file managers show it: "Zero KB", "512 bytes", "12 KB",
// "1.5 MB", "3.1 TB" (KB whole, MB one decimal, GB and up two, trailing zeros dropped;
// the decimal separator is the user's locale's).
QString bytes(qint64 count);
// The mean or last latency as the figures column writes it: one decimal below 10, none from
// 10 up, always with a full stop ("9.9", "10.0" for 9.96, "10").
QString latencyNumber(double milliseconds);

} // namespace Fmt
