#include "FadeIn.h"

#include "MotionValue.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QWidget>

namespace {

// A picture of a widget that has just been replaced, fading out where the widget was.
class FadingPicture : public QWidget
{
public:
    FadingPicture(QWidget *replaced, const MotionSpec &animation)
        : QWidget(replaced->parentWidget())
        , m_picture(replaced->grab())
        , m_opacity(new MotionValue(1.0, this))
    {
        setObjectName(QStringLiteral("fadingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(replaced->geometry());
        connect(m_opacity, &MotionValue::valueChanged, this, [this](double value) {
            if (value <= 0.0)
                deleteLater();
            update();
        });
        show();
        raise();
        m_opacity->animateTo(0.0, animation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(qBound(0.0, m_opacity->value(), 1.0));
        painter.drawPixmap(0, 0, m_picture);
    }
    // Nothing fades where nobody sees it.
    void hideEvent(QHideEvent *) override { deleteLater(); }

private:
    QPixmap m_picture;
    MotionValue *m_opacity;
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

void showWithFade(QStackedLayout *stack, QWidget *widget)
{
    QWidget *replaced = stack->currentWidget();
    if (replaced == widget)
        return;
    const QWidget *host = stack->parentWidget();
    const MotionSpec *animation = host && host->isVisible() ? Motion::current() : nullptr;
    FadingPicture *leaving = animation && replaced ? new FadingPicture(replaced, *animation) : nullptr;
    stack->setCurrentWidget(widget);
    if (!animation)
        return;
    leaving->raise();
    fadeIn(widget, *animation);
}
