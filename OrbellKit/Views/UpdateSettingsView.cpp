/*
 * Builds the updates settings panel: a header, then a rounded section holding the current version,
 * an automatic-download switch, a caption, and a status line with a Check Now button. refresh()
 * copies the updater's state into those widgets, once at construction and again on every changed
 * signal. The switch and the button send the user's actions back to the updater. When the updater
 * does not update itself, the switch, the status line and the button are hidden, and the caption
 * names where updates come from instead.
 */
#include "UpdateSettingsView.h"

#include "KitStyle.h"
#include "Orbell.h"
#include "RelativeDate.h"
#include "Updater.h"
#include "UpdateView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Kind = UpdaterPhase::Kind;

// A rounded panel holding the section's rows, as a grouped form draws it.
QFrame *sectionPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("updatesSection"));
    panel->setFrameShape(QFrame::StyledPanel);
    // The Base role with autofill paints the panel in the palette's field colour, which sets it
    // apart from the window behind it.
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    return panel;
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

// Uses the application-wide updater; the second constructor accepts any other Updater.
UpdateSettingsView::UpdateSettingsView(QWidget *parent)
    : UpdateSettingsView(Orbell::updater(), parent)
{
}

UpdateSettingsView::UpdateSettingsView(Updater &updater, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_version(KitStyle::label({}, KitStyle::font(13)))
    , m_automatic(new QCheckBox(QStringLiteral("Download and install updates automatically")))
    , m_caption(KitStyle::label({}, KitStyle::caption()))
    , m_status(KitStyle::label({}, KitStyle::callout()))
{
    setObjectName(QStringLiteral("UpdateSettingsView"));
    setMinimumSize(420, 260);
    // The brand highlight is set on this widget's palette, which child widgets without their own
    // palette inherit. This gives the checkbox and button the brand colour.
    KitStyle::applyBrand(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(6);
    auto *header = KitStyle::label(QStringLiteral("Updates"), KitStyle::font(13, QFont::Bold));
    outer->addWidget(header);

    QFrame *panel = sectionPanel();
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(8);

    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(KitStyle::label(QStringLiteral("Version"), KitStyle::font(13)));
    versionRow->addStretch();
    m_version->setObjectName(QStringLiteral("version"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KitStyle::makeSecondary(m_version);
    versionRow->addWidget(m_version);
    rows->addLayout(versionRow);
    rows->addWidget(separator());

    m_automatic->setFont(KitStyle::font(13));
    rows->addWidget(m_automatic);
    m_caption->setWordWrap(true);
    KitStyle::makeSecondary(m_caption);
    rows->addWidget(m_caption);
    QFrame *statusSeparator = separator();
    rows->addWidget(statusSeparator);

    auto *statusRow = new QHBoxLayout;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    KitStyle::makeSecondary(m_status);
    statusRow->addWidget(m_status, 1);
    auto *checkNow = new QPushButton(QStringLiteral("Check Now"));
    statusRow->addWidget(checkNow);
    rows->addLayout(statusRow);

    outer->addWidget(panel);
    outer->addStretch();

    // A copy that does not update itself says why in place of a switch and a button that
    // could do nothing.
    if (!m_updater.updatesItself()) {
        // Each pointer is cast to QWidget* so that the initializer list has a single element type.
        // The caption stays visible and shows the update source.
        for (QWidget *control : {static_cast<QWidget *>(m_automatic), static_cast<QWidget *>(statusSeparator),
                                 static_cast<QWidget *>(m_status), static_cast<QWidget *>(checkNow)})
            control->hide();
    }

    // refresh() blocks this signal while it sets the state, so only the user's toggles reach the
    // updater.
    connect(m_automatic, &QCheckBox::toggled, this, [this](bool on) { m_updater.setAutomaticallyDownloads(on); });
    connect(checkNow, &QPushButton::clicked, this, [this] {
        // Queuing with the updater as context runs the check on the updater's thread after the
        // click handler has returned. The call is dropped if the updater is destroyed first.
        QTimer::singleShot(0, &m_updater, [updater = &m_updater] { updater->check(true); });
    });
    connect(&m_updater, &Updater::changed, this, &UpdateSettingsView::refresh);
    refresh();
}

// This is static and takes `now` as a parameter, so the text depends only on its arguments. For
// example, idle with a last check five minutes before `now` gives "Last checked 5 minutes ago." in
// English. Idle with no check yet gives an empty string.
QString UpdateSettingsView::updateStatus(const Updater &updater, const QDateTime &now)
{
    const auto &phase = updater.phase();
    const QString &version = phase.feed.version;
    switch (phase.kind) {
    case Kind::idle:
        if (const auto checked = updater.lastChecked())
            return QStringLiteral("Last checked %1.").arg(RelativeDate::describe(*checked, now));
        return {};
    case Kind::checking:
        return QStringLiteral("Checking…");
    case Kind::upToDate:
        return QStringLiteral("You’re up to date.");
    case Kind::available:
        return QStringLiteral("Version ") + version + QStringLiteral(" is available.");
    case Kind::downloading:
        // The fraction is truncated, not rounded, so 0.996 shows 99% and only 1.0 shows 100%.
        return QStringLiteral("Downloading ") + version + QStringLiteral("… ")
            + QString::number(qint64(phase.fraction * 100)) + u'%';
    case Kind::ready:
        return QStringLiteral("Version ") + version + QStringLiteral(" installs when you quit.");
    case Kind::failed:
        return phase.message;
    }
    // Reached only for a kind value outside the cases above; the status is then empty.
    return {};
}

void UpdateSettingsView::refresh()
{
    m_version->setText(m_updater.currentVersion());
    // Without the blocker, setChecked would emit toggled and write the same value back to the
    // updater. The blocker holds the signal until refresh returns.
    const QSignalBlocker blocker(m_automatic);
    m_automatic->setChecked(m_updater.automaticallyDownloads());
    m_caption->setText(m_updater.updatesItself()
                           ? tr("New versions download in the background and install when you quit %1.")
                                 .arg(m_updater.appName())
                           : UpdateView::updateSource(m_updater));
    // The time is read on each refresh, so "Last checked" is only as fresh as the last changed
    // signal.
    m_status->setText(updateStatus(m_updater, QDateTime::currentDateTime()));
}
