/*
 * Lays out the About tab between two equal stretches: a fixed 300 by 40 signal line drawn from
 * computed sample latencies, three centred theme labels and a row with two quiet buttons. The
 * buttons call the Actions functions and skip any that are left empty.
 */
#include "AboutView.h"

#include "QuietButtonStyle.h"
#include "SignalLine.h"
#include "Theme.h"
#include "ThemeText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

AboutView::AboutView(Actions actions, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch(1);

    // The samples are computed once from the UTC time at construction; the line does not advance
    // afterwards.
    auto *line = new SignalLine(sampleLine(QDateTime::currentDateTimeUtc()), LineContinuity::solid, 40,
                                std::nullopt, 2, 5, this);
    line->setFixedSize(300, 40);
    layout->addWidget(line, 0, Qt::AlignHCenter);

    const auto centred = [&](const QString &text, const QFont &font, ThemeColor color) {
        auto *label = new ThemeText(text, font, color, this);
        label->setAlignment(Qt::AlignCenter);
        label->setElideMode(Qt::ElideNone);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    };
    centred(QStringLiteral("Quillmere"), Theme::Typo::display(), Theme::ink);
    centred(versionText(QCoreApplication::applicationVersion()), Theme::systemFont(11.5, QFont::Normal, true),
            Theme::ink2);
    centred(QStringLiteral("Your network shares, drawn as lines and kept connected."), Theme::Typo::body(),
            Theme::ink2);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 8, 0, 0);
    m_check = new QPushButton(QStringLiteral("Check for Updates…"), this);
    m_welcome = new QPushButton(QStringLiteral("Show Welcome Guide"), this);
    for (QPushButton *button : {m_check, m_welcome}) {
        QuietButtonStyle::apply(button, false);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    layout->setAlignment(buttons, Qt::AlignHCenter);
    layout->addStretch(1);

    // Each lambda holds its own copy of the function, so it does not depend on `actions` after the
    // constructor returns.
    connect(m_check, &QPushButton::clicked, this, [check = actions.checkForUpdates] {
        if (check)
            check();
    });
    connect(m_welcome, &QPushButton::clicked, this, [welcome = actions.showWelcomeGuide] {
        if (welcome)
            welcome();
    });
}

QString AboutView::versionText(const QString &version)
{
    // An empty version string reads "Version 1.0".
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("1.0") : version);
}

QList<LatencySample> AboutView::sampleLine(const QDateTime &now)
{
    constexpr int Count = 40;
    constexpr double Base = 2.4;
    constexpr double Jitter = 1.1;
    QList<LatencySample> samples;
    samples.reserve(Count);
    // 40 × 15 = 600 seconds back, so the samples run from now − 600 s to now − 15 s.
    const QDateTime first = now.addSecs(-qint64(Count) * 15);
    for (int i = 0; i < Count; ++i) {
        // At i = 0 the value is 2.4 + 0 + 0.55 × 1 = 2.95 ms.
        const double ms = std::max(Base + Jitter * std::sin(0.7 * i) + 0.5 * Jitter * std::cos(1.9 * i), 0.4);
        samples.append(LatencySample{first.addSecs(qint64(i) * 15), ms});
    }
    return samples;
}
