/*
 * Lists the manager pages in sidebar order and maps each to its lower-case name, as used in
 * snapshot file names, and back. fromRawValue searches allCases(), so an unknown or empty name
 * gives none.
 */
#include "ManagerPage.h"

QList<ManagerPage> ManagerPages::allCases()
{
    return {ManagerPage::shares, ManagerPage::profiles, ManagerPage::activity, ManagerPage::settings};
}

QString ManagerPages::rawValue(ManagerPage page)
{
    switch (page) {
    case ManagerPage::shares:
        return QStringLiteral("shares");
    case ManagerPage::profiles:
        return QStringLiteral("profiles");
    case ManagerPage::activity:
        return QStringLiteral("activity");
    case ManagerPage::settings:
        return QStringLiteral("settings");
    }
    return {};
}

std::optional<ManagerPage> ManagerPages::fromRawValue(const QString &raw)
{
    for (ManagerPage page : allCases()) {
        if (rawValue(page) == raw)
            return page;
    }
    return std::nullopt;
}
