/*
 * Keeps one swap object per button, found by its object name among the button's direct children,
 * holding the label being replaced and a progress value from 0 to 1. set() captures the old text
 * and icon and replays the progress only when the label changes inside a withMotion() block on a
 * visible button; each progress step repaints the button.
 */
#include "LabelSwap.h"

#include "Motion.h"
#include "MotionValue.h"
#include "Symbols.h"

#include <QAbstractButton>

namespace {
const QString swapName = QStringLiteral("quillmere-label-swap");
}

LabelSwap::LabelSwap(QAbstractButton *button)
    : QObject(button)
    , m_progress(new MotionValue(1.0, this))
{
    setObjectName(swapName);
    connect(m_progress, &MotionValue::valueChanged, button, qOverload<>(&QWidget::update));
}

void LabelSwap::set(QAbstractButton *button, const QString &text, const QString &symbol)
{
    // Looking up by name means repeated set() calls reuse the same swap instead of adding
    // children.
    auto *swap = button->findChild<LabelSwap *>(swapName, Qt::FindDirectChildrenOnly);
    if (!swap)
        swap = new LabelSwap(button);
    // Symbols are compared by name, since the icon below is rebuilt from the name on every call.
    const bool changed = text != button->text() || symbol != swap->m_symbol;
    const MotionSpec *animation = Motion::current();
    if (changed && animation && button->isVisible()) {
        // Captured before setText and setIcon below overwrite them; the order matters.
        swap->m_previousText = button->text();
        swap->m_previousIcon = button->icon();
        // Decided once per swap, so a change of the setting mid-swap does not alter it.
        swap->m_scales = !Motion::reduceMotion();
        swap->m_progress->replay(0.0, 1.0, animation);
    }
    swap->m_symbol = symbol;
    button->setText(text);
    button->setIcon(symbol.isEmpty() ? QIcon() : Symbols::icon(symbol));
}

const LabelSwap *LabelSwap::find(const QWidget *button)
{
    return button ? button->findChild<LabelSwap *>(swapName, Qt::FindDirectChildrenOnly) : nullptr;
}

bool LabelSwap::isRunning() const
{
    return m_progress->isAnimating();
}

double LabelSwap::progress() const
{
    return m_progress->value();
}
