#include "FadeIn.h"

#include "MotionValue.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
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
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(qBound(0.0, m_presence->value(), 1.0));
        painter.drawPixmap(0, 0, m_picture);
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        m_presence->setTarget(0.0, nullptr); // nothing fades out of sight
    }

private:
    QPixmap m_picture;
    MotionValue *m_presence;
};

} // namespace

void fadeOut(QWidget *widget, const std::optional<MotionSpec> &spec)
{
    const MotionSpec *animation = Motion::current();
    if (!animation || !widget->isVisible() || !widget->parentWidget())
        return;
    new LeavingPicture(widget, spec.value_or(*animation));
}
