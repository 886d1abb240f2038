#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// "5 minutes ago", "yesterday", "now": a past moment in the locale's words, full unit
// names.
namespace RelativeDate {

QString describe(const QDateTime &moment, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace RelativeDate
