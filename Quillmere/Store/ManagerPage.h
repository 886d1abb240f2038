#pragma once

#include <QList>
#include <QString>

#include <optional>

// The manager window's pages, in sidebar order.
enum class ManagerPage { shares, profiles, activity, settings };

namespace ManagerPages {
QList<ManagerPage> allCases();
QString rawValue(ManagerPage page);
std::optional<ManagerPage> fromRawValue(const QString &raw);
} // namespace ManagerPages
