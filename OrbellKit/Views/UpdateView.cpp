/*
 * Builds the content of the software-update window from the updater's current phase. The
 * constructor lays down the icon and title once, then connects the updater's changed signal to
 * refresh. refresh updates the title and then either moves the progress bar in place or calls
 * rebuild. rebuild deletes the widgets listed in m_phaseWidgets, records the phase in m_shown, and
 * adds a detail and a button row through addDetail, addNotes and addButtons, each of which records
 * what it adds for the next rebuild. While the hosting window is explicitly hidden, refresh only
 * marks the view stale, and showEvent redraws it later.
 */
#include "UpdateView.h"

#include "KitSpinner.h"
#include "KitStyle.h"
#include "NotesView.h"
#include "WindowHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

namespace {

using Kind = UpdaterPhase::Kind;

// Square label of side `size` showing the application's window icon, left blank when no icon is
// set; the shadow is parented to the label, and its alpha is qRound(0.15 * 255) = qRound(38.25) =
// 38.
QLabel *appIcon(int size)
{
    auto *icon = new QLabel;
    icon->setFixedSize(size, size);
    icon->setAlignment(Qt::AlignCenter);
    const QIcon image = QApplication::windowIcon();
    if (!image.isNull())
        icon->setPixmap(image.pixmap(size, size));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, qRound(0.15 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    icon->setGraphicsEffect(shadow);
    return icon;
}

// Returns the same pointer it was given, so it can wrap a label's construction inline.
QLabel *centred(QLabel *label)
{
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// The release page opens only in a browser: anything but http(s) is ignored.
void openPage(const QString &text)
{
    // StrictMode rejects malformed text instead of repairing it, and a URL with no host, such as
    // "http:" alone, is dropped as well.
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

UpdateView::UpdateView(Updater &updater, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_layout(new QVBoxLayout(this))
    , m_title(KitStyle::label({}, KitStyle::font(18, QFont::Bold)))
{
    setObjectName(QStringLiteral("UpdateView"));
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    KitStyle::applyBrand(this);
    m_layout->setSpacing(14);
    m_layout->setContentsMargins(26, 30, 26, 20);
    // The icon and title are never put in m_phaseWidgets, so rebuild leaves them standing and
    // phase widgets always come below them.
    m_layout->addWidget(appIcon(64), 0, Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("title"));
    m_layout->addWidget(centred(m_title));
    connect(&m_updater, &Updater::changed, this, &UpdateView::refresh);
    // m_built is still false here, so this first refresh always reaches rebuild.
    refresh();
}

void UpdateView::showWindow(Updater &updater)
{
    // The view that the factory makes holds a reference to `updater`, so the updater must outlive
    // the window.
    WindowHost::show(windowId, QStringLiteral("Software Update"), QSize(windowWidth, 0),
                     [&updater] { return new UpdateView(updater); });
}

QString UpdateView::title(const Updater &updater)
{
    // A copy that does not update itself shows only its name and running version, whatever the
    // phase.
    if (!updater.updatesItself())
        return updater.appName() + u' ' + updater.currentVersion();
    const auto &phase = updater.phase();
    const QString release = updater.appName() + u' ' + phase.feed.version;
    switch (phase.kind) {
    // idle shares the checking title, so a window opened before any check already reads as
    // checking.
    case Kind::idle:
    case Kind::checking:
        return QStringLiteral("Checking for updates…");
    case Kind::upToDate:
        return QStringLiteral("You’re up to date");
    case Kind::available:
        return release + QStringLiteral(" is available");
    case Kind::downloading:
        return QStringLiteral("Downloading ") + release + u'…';
    case Kind::ready:
        return release + QStringLiteral(" is ready");
    case Kind::failed:
        return QStringLiteral("Update problem");
    }
    // Reached only for a kind outside the listed cases, and gives an empty title.
    return {};
}

QString UpdateView::updateSource(const Updater &updater)
{
    // The updater's own reason wins when there is one; otherwise a generic sentence names the app.
    if (const auto reason = updater.notUpdatingReason())
        return *reason;
    return tr("This copy of %1 gets its updates from where you installed it, such as your system’s package manager.")
        .arg(updater.appName());
}

void UpdateView::refresh()
{
    // A window the user closed stays around until it is shown anew; it need not follow
    // every change meanwhile (long release notes are not free to lay out).
    const QWidget *host = window();
    // The skip applies only after the first build and only after an explicit hide;
    // WA_WState_ExplicitShowHide is unset until show or hide is called, so a window not yet shown
    // still builds.
    if (m_built && host->testAttribute(Qt::WA_WState_ExplicitShowHide) && host->isHidden()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    const auto &phase = m_updater.phase();
    m_title->setText(title(m_updater));
    // A fast path for a download that keeps the same feed: only the bar moves, so a fraction of
    // 0.4237 becomes qRound(423.7) = 424 of 1000.
    const bool sameDownload = m_built && phase.kind == Kind::downloading
        && m_shown.kind == Kind::downloading && phase.feed == m_shown.feed;
    // m_progress is a QPointer, so a deleted bar falls through to the full comparison below.
    if (sameDownload && m_progress) {
        m_progress->setValue(qRound(phase.fraction * 1000));
        m_shown = phase;
        return;
    }
    // Any other difference, such as a new message or feed, rebuilds the view; an identical phase
    // leaves the widgets untouched.
    if (!m_built || !(phase == m_shown))
        rebuild();
}

void UpdateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A change skipped while the window was hidden is applied now.
    if (m_stale)
        refresh();
}

void UpdateView::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press the default button, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_defaultButton) {
        // m_defaultButton is a QPointer, so during a download, when no button row exists, it is
        // null and Return does nothing.
        m_defaultButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateView::rebuild()
{
    // Deleting the widgets also removes them from the layout and clears the QPointers that pointed
    // at them.
    qDeleteAll(m_phaseWidgets);
    m_phaseWidgets.clear();
    // Recorded before building, because addButtons reads the phase from m_shown.
    m_shown = m_updater.phase();
    m_built = true;
    // A copy that does not update itself gets only the source sentence and an OK button.
    if (!m_updater.updatesItself()) {
        auto *label = centred(KitStyle::label(updateSource(m_updater), KitStyle::font(13)));
        KitStyle::makeSecondary(label);
        addDetail(label);
        addButtons();
        return;
    }
    const auto &phase = m_shown;
    switch (phase.kind) {
    case Kind::idle:
    case Kind::checking:
        addDetail(new KitSpinner);
        break;
    case Kind::upToDate: {
        auto *label = centred(KitStyle::label(
            tr("%1 %2 is the newest version.").arg(m_updater.appName(), m_updater.currentVersion()),
            KitStyle::font(13)));
        KitStyle::makeSecondary(label);
        addDetail(label);
        break;
    }
    case Kind::available:
        addNotes(phase.feed);
        if (!m_updater.canInstallInPlace()) {
            auto *hint = centred(KitStyle::label(
                tr("Move %1 into your home folder to get updates automatically.").arg(m_updater.appName()),
                KitStyle::caption()));
            QPalette palette = hint->palette();
            palette.setColor(QPalette::WindowText, QColor(0xFF, 0x95, 0x00));
            hint->setPalette(palette);
            hint->setObjectName(QStringLiteral("moveHint"));
            addDetail(hint);
        }
        break;
    case Kind::downloading: {
        auto *bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setValue(qRound(phase.fraction * 1000));
        bar->setTextVisible(false);
        bar->setFixedWidth(260);
        // Kept so that refresh can advance this bar without rebuilding.
        m_progress = bar;
        addDetail(bar);
        break;
    }
    case Kind::ready: {
        addNotes(phase.feed);
        auto *label = centred(KitStyle::label(
            tr("It installs automatically the next time you quit %1.").arg(m_updater.appName()),
            KitStyle::callout()));
        KitStyle::makeSecondary(label);
        addDetail(label);
        break;
    }
    case Kind::failed: {
        auto *label = centred(KitStyle::label(phase.message, KitStyle::font(13)));
        KitStyle::makeSecondary(label);
        addDetail(label);
        break;
    }
    }
    // The buttons always come last, below the detail.
    addButtons();
}

void UpdateView::addDetail(QWidget *widget)
{
    // Wrapping text takes the whole width (and centres its lines); controls keep theirs.
    if (qobject_cast<QLabel *>(widget))
        m_layout->addWidget(widget);
    else
        m_layout->addWidget(widget, 0, Qt::AlignHCenter);
    // Recorded so that the next rebuild deletes it.
    m_phaseWidgets.append(widget);
}

void UpdateView::addNotes(const UpdateFeed &feed)
{
    // When the feed carries no notes, the view shows a sentence naming the running version.
    const QString notes = feed.notes ? *feed.notes : QStringLiteral("You have %1.").arg(m_updater.currentVersion());
    auto *view = new NotesView(notes, KitStyle::callout());
    // Added straight to the layout, without the horizontal centring that addDetail gives to
    // widgets that are not labels.
    m_layout->addWidget(view);
    m_phaseWidgets.append(view);
}

void UpdateView::addButtons()
{
    const auto &phase = m_shown;
    // A download shows no buttons at all.
    if (phase.kind == Kind::downloading)
        return;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    const auto closeWindow = [] { WindowHost::close(windowId); };
    // A copy of the feed, so the button lambdas keep it after m_shown changes.
    const UpdateFeed feed = phase.feed;
    switch (phase.kind) {
    case Kind::available: {
        layout->addWidget(button(QStringLiteral("Later"), false, closeWindow));
        // All three conditions are needed for an in-place install; otherwise the primary button
        // opens the release page.
        const bool installable = feed.download && m_updater.canInstallInPlace() && m_updater.publicKey();
        if (installable) {
            layout->addWidget(button(QStringLiteral("Download && Install"), true,
                                     [this, feed] {
                                         // The download redraws this view: leave the click first.
                                         QTimer::singleShot(0, &m_updater, [updater = &m_updater, feed] {
                                             updater->download(feed);
                                         });
                                     }));
        } else {
            layout->addWidget(button(QStringLiteral("Open Download Page"), true, [feed, closeWindow] {
                // A page that openPage ignores still closes the window.
                openPage(feed.url);
                closeWindow();
            }));
        }
        break;
    }
    case Kind::ready:
        layout->addWidget(button(QStringLiteral("Later"), false, closeWindow));
        layout->addWidget(button(QStringLiteral("Restart Now"), true, [this] { m_updater.installAndRelaunch(); }));
        break;
    // Covers idle, checking, upToDate and failed, since downloading returned earlier.
    default:
        layout->addWidget(button(QStringLiteral("OK"), true, closeWindow));
    }
    m_layout->addWidget(row, 0, Qt::AlignHCenter);
    m_phaseWidgets.append(row);
}

QWidget *UpdateView::button(const QString &text, bool isDefault, const std::function<void()> &action)
{
    auto *button = new QPushButton(text);
    // Auto-default is off so that focus never moves the default; keyPressEvent handles Return
    // itself.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    connect(button, &QPushButton::clicked, this, action);
    // Each row marks at most one default, which becomes the target of Return.
    if (isDefault)
        m_defaultButton = button;
    return button;
}
