#include "FadeIn.h"

#include "MotionValue.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

void fadeIn(QWidget *widget, const std::optional<MotionSpec> &spec)
{
    const MotionSpec *animation = Motion::current();
    if (!animation)
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto *progress = new MotionValue(0.0, widget);
    QObject::connect(progress, &MotionValue::valueChanged, widget, [widget, effect, progress](double value) {
        if (widget->graphicsEffect() != effect) {
            // A newer fade took over.
            if (value >= 1.0)
                progress->deleteLater();
            return;
        }
        effect->setOpacity(qBound(0.0, value, 1.0));
        if (value >= 1.0) {
            widget->setGraphicsEffect(nullptr); // deletes the effect
            progress->deleteLater();
        }
    });
    progress->animateTo(1.0, spec.value_or(*animation));
}
