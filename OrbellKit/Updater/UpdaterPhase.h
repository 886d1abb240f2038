/*
 * Holds the updater's state as one value whose kind says which fields count: feed while a release
 * is available, downloading or ready, fraction while downloading, message once failed. Each
 * factory fills only its kind's fields and leaves the rest at their defaults.
 */
#pragma once

#include "UpdateFeed.h"

#include <QString>

// What the updater is doing; `Updater::Phase`.
struct UpdaterPhase
{
    enum class Kind { idle, checking, upToDate, available, downloading, ready, failed };

    Kind kind = Kind::idle;
    UpdateFeed feed;       // available, downloading, ready
    double fraction = 0;   // downloading
    QString message;       // failed

    // Compares all four fields, so two downloading phases differ when only their fraction does.
    bool operator==(const UpdaterPhase &) const = default;

    static UpdaterPhase idle() { return {}; }
    static UpdaterPhase checking() { return {Kind::checking, {}, 0, {}}; }
    static UpdaterPhase upToDate() { return {Kind::upToDate, {}, 0, {}}; }
    static UpdaterPhase available(const UpdateFeed &feed) { return {Kind::available, feed, 0, {}}; }
    static UpdaterPhase downloading(const UpdateFeed &feed, double fraction)
    {
        return {Kind::downloading, feed, fraction, {}};
    }
    static UpdaterPhase ready(const UpdateFeed &feed) { return {Kind::ready, feed, 0, {}}; }
    static UpdaterPhase failed(const QString &message) { return {Kind::failed, {}, 0, message}; }
};
