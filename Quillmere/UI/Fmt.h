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

} // namespace Fmt
