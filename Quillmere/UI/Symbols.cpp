/*
 * Turns symbol names into drawn glyphs. A fixed table maps each name to a freedesktop icon name,
 * and the themed icon is looked up under that name. The icon is then flattened to a single colour
 * by SourceIn compositing and kept in QPixmapCache, keyed by symbol, size, colour and pixel ratio.
 * paint() ties these together: it takes the largest square that fits the rect, fetches the tinted
 * pixmap and centres it. The icon search paths and fallback theme are set up once, lazily, on the
 * first icon lookup, so Qt's theme lookup is not touched before then.
 */
#include "Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>

#include <cmath>

namespace {

// Every symbol name the views, the demo data and the route icon choices use.
const QHash<QString, QString> &table()
{
    // Built once, on the first call, as a function-local static. Names missing from it come back
    // from value() as an empty string.
    static const QHash<QString, QString> names{
        {QStringLiteral("airplane"), QStringLiteral("airplane-mode-symbolic")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("battery.75percent"), QStringLiteral("battery-level-70-symbolic")},
        {QStringLiteral("bell"), QStringLiteral("preferences-system-notifications-symbolic")},
        {QStringLiteral("briefcase"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("building.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("circle.grid.2x2.fill"), QStringLiteral("view-app-grid-symbolic")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("emoji-food-symbolic")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("eject"), QStringLiteral("media-eject-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("externaldrive.badge.exclamationmark"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("externaldrive.connected.to.line.below.fill"), QStringLiteral("folder-remote-symbolic")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("house"), QStringLiteral("user-home-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("laptopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("open-menu-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("list.bullet.below.rectangle"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("macwindow"), QStringLiteral("window-new-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"), QStringLiteral("mark-location-symbolic")},
        {QStringLiteral("power"), QStringLiteral("system-shutdown-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-other-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("wifi"), QStringLiteral("network-wireless-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
    };
    return names;
}

// Platforms without a desktop theme plugin (offscreen, minimal window managers) only look in
// the application's resources: add the XDG icon folders so the installed themes are found.
void ensureFallbackTheme()
{
    // The lambda runs only once per process, when the static is first initialised. Later calls
    // only read `done`, which exists just to carry that one-time run.
    static const bool done = [] {
        QStringList searchPaths = QIcon::themeSearchPaths();
        const QStringList installed =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                      QStandardPaths::LocateDirectory);
        // Installed folders are appended after the existing paths and duplicates are skipped, so
        // paths already configured keep their place and are searched first.
        for (const QString &path : installed) {
            if (!searchPaths.contains(path)) {
                searchPaths.append(path);
            }
        }
        QIcon::setThemeSearchPaths(searchPaths);
        const QString fallback = QIcon::fallbackThemeName();
        // A fallback the platform already chose is kept, unless it is empty or hicolor.
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor")) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        // Only a missing theme name is filled in, so a theme set by the desktop still wins.
        if (QIcon::themeName().isEmpty()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

namespace Symbols {

QString iconName(const QString &symbol)
{
    return table().value(symbol);
}

QStringList names()
{
    // QHash keys come back in no particular order, so they are sorted to give callers a stable
    // list.
    QStringList all = table().keys();
    all.sort();
    return all;
}

QIcon icon(const QString &symbol)
{
    ensureFallbackTheme();
    const QString name = iconName(symbol);
    // An unknown symbol returns a null icon without touching the themes.
    if (name.isEmpty()) {
        return {};
    }
    QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull()) {
        // A theme without symbolic variants may still have the full-colour icon.
        themed = QIcon::fromTheme(name.chopped(int(qstrlen("-symbolic"))));
    }
    return themed;
}

QPixmap tinted(const QIcon &icon, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    // A null pixmap comes back here, and pixmap() does not cache it.
    if (icon.isNull() || pixelSize <= 0) {
        return {};
    }
    // Works in device pixels so the glyph is sharp on scaled screens: 14 px at ratio 1.5 gives a
    // 21×21 image. qMax keeps it at least 1.
    const int devicePixels = qMax(1, qRound(pixelSize * devicePixelRatio));
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, devicePixels, devicePixels));
        // SourceIn keeps each pixel's alpha from the icon and takes its colour from the fill. A
        // multicolour icon therefore becomes a silhouette in `color`, with its soft edges intact.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // With the ratio set, the 21-pixel image above draws as 14 logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    // Every input that changes the result is part of the key. The colour is written as 8 hex
    // digits of ARGB, e.g. opaque black is ff000000, so two colours or two scales never share an
    // entry.
    const QString key = QStringLiteral("quillmere-symbol:%1:%2:%3:%4")
                            .arg(symbol)
                            .arg(pixelSize)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    cached = tinted(icon(symbol), pixelSize, color, devicePixelRatio);
    // Only successful renders are cached, so a symbol whose icon can't be found is looked up again
    // on every call.
    if (!cached.isNull()) {
        QPixmapCache::insert(key, cached);
    }
    return cached;
}

void paint(QPainter *painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    // Uses the shorter side, rounded down, so the glyph fits inside the rect: a 20.6×16.3 rect
    // gives 16.
    const int size = int(std::floor(qMin(rect.width(), rect.height())));
    const QPixmap glyph = pixmap(symbol, size, color, painter->device()->devicePixelRatioF());
    if (glyph.isNull()) {
        return;
    }
    // Centres the square on the rect's centre; the corner can land on a fractional coordinate.
    const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter->drawPixmap(topLeft, glyph);
}

int pixelSize(double points)
{
    // For example, 13 points gives 14.95, which rounds to 15 pixels; the result is never below 1.
    return qMax(1, qRound(points * 1.15));
}

} // namespace Symbols
