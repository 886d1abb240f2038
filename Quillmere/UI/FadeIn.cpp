/*
 * Fades widgets in through an opacity effect driven by a MotionValue, and builds cross-fades by
 * raising a LeavingPicture of the old look over that fade. fadeIn() and showWithFade() animate
 * only when Motion::current() gives a spec, while crossFade() animates whenever the widget is
 * visible. Once progress reaches 1 the effect is removed, so a settled widget draws without an
 * offscreen pass. A filter on the widget ends the fade when it is hidden.
 */
#include "FadeIn.h"

#include "LeavingPicture.h"
#include "MotionValue.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QWidget>

namespace {

// Ends a fade at once when its widget goes out of sight: nothing fades where nobody sees it.
class EndWhenHidden : public QObject
{
public:
    explicit EndWhenHidden(MotionValue *progress)
        : QObject(progress)
        , m_progress(progress)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The same target with no animation, which ends the fade where it would have finished.
        if (event->type() == QEvent::Hide)
            m_progress->setTarget(m_progress->target(), nullptr);
        // Returns false so that the hide event still reaches the widget.
        return false;
    }

private:
    MotionValue *m_progress;
};

void fadeInAlong(QWidget *widget, const MotionSpec &animation)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto *progress = new MotionValue(0.0, widget);
    QObject::connect(progress, &MotionValue::valueChanged, widget, [widget, effect, progress](double value) {
        // A later fade sets its own effect on the widget, which deletes this one, so this progress
        // only removes itself once it is done.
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
    // Parented to progress, the filter is deleted along with it.
    widget->installEventFilter(new EndWhenHidden(progress));
    progress->animateTo(1.0, animation);
}

} // namespace

void fadeIn(QWidget *widget, const std::optional<MotionSpec> &spec)
{
    if (const MotionSpec *animation = Motion::current())
        fadeInAlong(widget, spec.value_or(*animation));
}

void showWithFade(QStackedLayout *stack, QWidget *widget, const std::optional<MotionSpec> &spec)
{
    QWidget *replaced = stack->currentWidget();
    if (replaced == widget)
        return;
    const QWidget *host = stack->parentWidget();
    // A stack that is not on screen swaps at once, even inside a withMotion() change.
    const MotionSpec *animation = host && host->isVisible() ? Motion::current() : nullptr;
    // A picture is taken only of a replaced widget that is visible and has a parent to sit in.
    const bool leaves = animation && replaced && replaced->isVisible() && replaced->parentWidget();
    LeavingPicture *leaving = leaves ? new LeavingPicture(replaced, spec.value_or(*animation)) : nullptr;
    stack->setCurrentWidget(widget);
    if (!animation)
        return;
    // Raised above the new widget so that the old look covers it while it fades in.
    if (leaving)
        leaving->raise();
    fadeIn(widget, spec.value_or(*animation));
}

void crossFade(QWidget *widget, const MotionSpec &animation, const std::function<void()> &change)
{
    // Unlike fadeIn(), this does not ask Motion::current(); visibility alone decides.
    if (!widget->isVisible()) {
        change();
        return;
    }
    (new LeavingPicture(widget, animation))->raise();
    change();
    fadeInAlong(widget, animation);
}
