#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QVariantAnimation>

// The transitions under `root` that run now: every running one-shot animation (a spinner's
// endless turn is not a transition).
inline QList<QVariantAnimation *> transitionsUnder(const QObject *root)
{
    QList<QVariantAnimation *> found;
    for (QVariantAnimation *animation : root->findChildren<QVariantAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() == 1)
            found.append(animation);
    }
    return found;
}

// Steps every transition under `root` to `share` of its length (0...1), without a clock.
inline void stepTransitions(const QObject *root, double share)
{
    for (QVariantAnimation *animation : transitionsUnder(root))
        animation->setCurrentTime(int(animation->duration() * share));
}

// Runs every transition under `root` to its end and lets what they leave behind go.
inline void finishTransitions(const QObject *root)
{
    for (int round = 0; round < 4 && !transitionsUnder(root).isEmpty(); ++round)
        stepTransitions(root, 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
