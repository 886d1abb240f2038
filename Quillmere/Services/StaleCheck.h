#pragma once

#include "VolumeHealth.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Whether a mounted volume still answers, asked off the main thread.
class StaleCheck
{
public:
    using Done = std::function<void(const std::optional<VolumeHealth> &health)>;

    virtual ~StaleCheck() = default;

    // Answers once, on context's thread: healthy with its sizes, stale when the volume did
    // not answer within `timeout` seconds, failed when it answered with an error, none when
    // the check itself failed. When the answer was stale because the time ran out and the
    // volume answers after all, `late` gets that answer, once, on context's thread.
    virtual void check(const QString &path, double timeout, QObject *context, Done done, Done late) = 0;
};
