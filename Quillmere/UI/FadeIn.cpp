#include "FadeIn.h"

#include "MotionValue.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QWidget>

namespace {

// What a swapped-away widget looked like, fading out over its old place.
class LeavingPicture : public QWidget
{
public:
    LeavingPicture(QWidget *widget, const MotionSpec &animation)
        : QWidget(widget->parentWidget())
        , m_picture(widget->grab())
        , m_presence(new MotionValue(1.0, this))
    {
        setObjectName(QStringLiteral("leavingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(widget->geometry());
        connect(m_presence, &MotionValue::valueChanged, this, [this](double value) {
            update();
            if (value <= 0.0)
                deleteLater();
        });
        m_presence->animateTo(0.0, animation);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(qBound(0.0, m_presence->value(), 1.0));
        painter.drawPixmap(0, 0, m_picture);
    }
    // Nothing fades where nobody sees it.
    void hideEvent(QHideEvent *) override { deleteLater(); }

private:
    QPixmap m_picture;
    MotionValue *m_presence;
};

} // namespace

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

void showWithFade(QStackedLayout *stack, QWidget *widget, const std::optional<MotionSpec> &spec)
{
    QWidget *replaced = stack->currentWidget();
    if (replaced == widget)
        return;
    const QWidget *host = stack->parentWidget();
    const MotionSpec *animation = host && host->isVisible() ? Motion::current() : nullptr;
    const bool leaves = animation && replaced && replaced->isVisible() && replaced->parentWidget();
    LeavingPicture *leaving = leaves ? new LeavingPicture(replaced, spec.value_or(*animation)) : nullptr;
    stack->setCurrentWidget(widget);
    if (!animation)
        return;
    if (leaving)
        leaving->raise();
    fadeIn(widget, spec.value_or(*animation));
}
