/*
 * Keeps the brand colours in a file-local optional; until they are set, colors() answers the
 * palette's Highlight colour twice.
 */
#include "BrandStore.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace BrandStore {

namespace {
std::optional<QList<QColor>> stored;
}

QList<QColor> colors()
{
    if (stored)
        return *stored;
    const QColor accent = QGuiApplication::palette().color(QPalette::Highlight);
    return {accent, accent};
}

void setColors(const QList<QColor> &colors)
{
    stored = colors;
}

} // namespace BrandStore
