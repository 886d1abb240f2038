#pragma once

// What the pages' tests share: a store on fakes with a few lines and routes, and the
// rendering of a view to PNG in both appearances for a reviewer to look at.

#include "FakeServices.h"

#include <MotionValue.h>
#include <Theme.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

// Writes `widget` as <name>-light.png and <name>-dark.png under the build folder's
// pages-render/, and returns the two images.
inline QList<QImage> renderBoth(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(QUILLMERE_PAGES_RENDER_DIR));
    QList<QImage> images;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Theme::setAppearanceOverride(appearance);
        QCoreApplication::processEvents();
        // Views take up the appearance's palette as they paint; the second pass shows it.
        widget->grab();
        // On the page's paper, as the views are shown.
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::paper.resolve(appearance));
        QPainter painter(&image);
        widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        image.save(QStringLiteral(QUILLMERE_PAGES_RENDER_DIR "/%1-%2.png")
                       .arg(name, appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark")));
        images.append(image);
    }
    Theme::setAppearanceOverride(Appearance::light);
    return images;
}

// The saved file's routes, as written.
inline QJsonArray savedRoutes(const StoreFixture &fixture)
{
    QFile file(fixture.dataFile(QStringLiteral("shares.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("profiles")).toArray();
}

// The saved file's active route id, as written; empty when none is saved.
inline QString savedActiveRoute(const StoreFixture &fixture)
{
    QFile file(fixture.dataFile(QStringLiteral("shares.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("activeProfileID")).toString();
}

inline Profile makeRoute(const QString &name, const QList<QUuid> &shareIDs = {}, bool unmountOthers = false)
{
    return Profile{QUuid::createUuid(), name, QStringLiteral("building.2"), shareIDs, unmountOthers};
}

inline int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The button of an open confirmation whose title starts with `prefix`.
inline QPushButton *messageButton(QMessageBox *box, const QString &prefix)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text().startsWith(prefix))
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// The entry or exit a list is running on `row` (its own motion, not one of the row's
// inner values); none once the row has settled.
inline MotionValue *rowTransition(QWidget *row)
{
    const auto values = row->findChildren<MotionValue *>(Qt::FindDirectChildrenOnly);
    for (MotionValue *value : values) {
        if (value->isAnimating())
            return value;
    }
    return nullptr;
}

// Moves `value`'s animation to `fraction` of its length, without a clock.
inline void stepAnimation(MotionValue *value, double fraction)
{
    QVariantAnimation *animation = value->animation();
    animation->setCurrentTime(int(animation->duration() * fraction));
}

// A test's table rows with and without reduce motion, read with QFETCH(bool, reduceMotion).
inline void addMotionRows()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addRow("motion") << false;
    QTest::addRow("reduce motion") << true;
}

// Sets the reduce-motion override for one test and turns motion back on when it ends,
// passed or failed.
struct ReduceMotionOverride
{
    explicit ReduceMotionOverride(bool on) { qputenv("QUILLMERE_REDUCE_MOTION", on ? "1" : "0"); }
    ~ReduceMotionOverride() { qputenv("QUILLMERE_REDUCE_MOTION", "0"); }
    ReduceMotionOverride(const ReduceMotionOverride &) = delete;
    ReduceMotionOverride &operator=(const ReduceMotionOverride &) = delete;
};
