#pragma once

#include "ShareSpec.h"

#include <QUuid>

#include <optional>

// A request to open the share editor; a fresh id for every request.
struct ShareEditorRequest
{
    QUuid id;
    std::optional<ShareSpec> spec; // none: a new line

    static ShareEditorRequest make(const std::optional<ShareSpec> &spec)
    {
        return {QUuid::createUuid(), spec};
    }

    bool operator==(const ShareEditorRequest &) const = default;
};
