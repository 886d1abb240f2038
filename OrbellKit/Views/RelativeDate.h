#pragma once

#include <QDateTime>
#include <QString>

// "5 minutes ago", "yesterday", "now": a past moment in words, full unit names.
namespace RelativeDate {

QString describe(const QDateTime &moment, const QDateTime &now);

} // namespace RelativeDate
