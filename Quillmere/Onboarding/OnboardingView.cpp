/*
 * Runs the welcome guide as a fixed-size dialog: a page area above a footer with page dots, Skip,
 * Back and a primary button. Each page is built on demand by content(), from the static pages()
 * table plus a detail block chosen by index. go() builds the new page, keeps the old one in
 * m_leaving and starts one 0-to-1 animation, which placePages() turns into a slide and a fade. The
 * footer is refreshed from m_page and again whenever the store's shares change. Every exit passes
 * through done(), which records the guide as seen outside demo mode; finishing the last page with
 * no lines also asks the store for a new-line editor.
 */
#include "OnboardingView.h"

#include "FocusRing.h"
#include "Keycap.h"
#include "LabelSwap.h"
#include "Kicker.h"
#include "Motion.h"
#include "OnboardingTexts.h"
#include "PageDots.h"
#include "ShareStore.h"
#include "SheetButton.h"
#include "Theme.h"
#include "ThemedLabel.h"
#include "ThemedPalette.h"
#include "WelcomeBoard.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The dialog's fixed size in points; the illustration band takes the top 150.
constexpr int guideWidth = 580;
constexpr int guideHeight = 480;
constexpr int heroHeight = 150;

// A borderless text button in secondary ink. Tab reaches it like every other button, so
// that a keyboard user can leave the guide at any page; the focus ring then outlines it,
// with room between the ring and the text.
class TextButton : public QAbstractButton
{
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setText(text);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(Theme::Typo::body());
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 16)), int(std::ceil(metrics.height() + 8))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor ink = Theme::ink2.resolve(this);
        // While the button is pressed, its ink drops to 60% of its alpha.
        if (isDown())
            ink.setAlphaF(ink.alphaF() * 0.6f);
        painter.setFont(Theme::Typo::body());
        painter.setPen(ink);
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus())
            FocusRing::paint(&painter, QRectF(rect()), Theme::Radius::control, Theme::appearance(this));
    }
};

// The illustration band: the paper colour with a rule along its bottom edge.
class HeroBand : public QWidget
{
public:
    explicit HeroBand(QWidget *hero, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(heroHeight);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(hero);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::paper.resolve(this));
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::rule.resolve(this));
    }
};

// The short live bar in front of a bullet.
class BulletMark : public QWidget
{
public:
    explicit BulletMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // The widget is 2 points tall, but the bar drawn in it is 1.5 points, filled by
        // Theme::live across the bar from end to end.
        setFixedSize(12, 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(0, 0, 12, 1.5);
        painter.fillRect(bar, Theme::live(bar.topLeft(), bar.topRight(), Theme::appearance(this)));
    }
};

} // namespace

const QList<OnboardingView::Page> &OnboardingView::pages()
{
    // The table is built once. Its order fixes the page indices that detail() and
    // WelcomeBoard::hero() go by.
    static const QList<Page> table{
        {QStringLiteral("01 · The board"), QStringLiteral("Every share is a line"),
         QStringLiteral("Quillmere draws each file server as a line from this computer to the server. The line is "
                        "the live latency: solid when connected, dashed while reconnecting, broken when it drops.")},
        {QStringLiteral("02 · Hold"), QStringLiteral("Dropped lines come back"),
         QStringLiteral("Turn on “Keep connected” and Quillmere watches each server, then remounts the share after "
                        "sleep, a network change or a server restart.")},
        {QStringLiteral("03 · Routes"), QStringLiteral("One route per place"),
         QStringLiteral("A route is a set of lines — Studio, Home, VPN. Pick it in the tray and its lines connect "
                        "together. Everything is in the menus too.")},
        {QStringLiteral("04 · Signal"), QStringLiteral("Know when a line drops"),
         QStringLiteral("Quillmere can send a notification when a line drops and when it comes back. No "
                        "permission is needed: Quillmere checks that your desktop’s notification service answers.")},
    };
    return table;
}

QList<LatencySample> OnboardingView::demoSamples(double base, double jitter, std::optional<int> gapsFrom, int count)
{
    // Samples start ten minutes back, 15 seconds apart, so 40 samples reach the present. Each
    // value is base + jitter·sin(0.7i) + 0.5·jitter·cos(1.9i), with a floor of 0.4; at i = 0 it is
    // base + 0.5·jitter.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-600);
    QList<LatencySample> samples;
    samples.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = i;
        const double v = base + jitter * std::sin(0.7 * x) + 0.5 * jitter * std::cos(1.9 * x);
        std::optional<double> ms;
        // From index gapsFrom on, samples carry no value. With gapsFrom 30 of 40, the last 10 are
        // gaps; without gapsFrom, none are.
        if (!gapsFrom || i < *gapsFrom)
            ms = std::max(v, 0.4);
        samples.append(LatencySample{start.addSecs(15 * i), ms});
    }
    return samples;
}

OnboardingView::OnboardingView(ShareStore &store, int startPage, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_page(std::clamp(startPage, 0, int(pages().size()) - 1))
    , m_transition(new QVariantAnimation(this))
{
    setFixedSize(guideWidth, guideHeight);
    ThemedPalette::follow(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The page host has no layout: placePages() positions the pages by hand so that two of them
    // can slide past each other.
    m_pageHost = new QWidget(this);
    m_pageHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_pageHost, 1);
    // Room for the rule over the footer, drawn by paintEvent().
    column->addSpacing(1);
    column->addWidget(buildFooter());

    // The first page is parented without a layout; placePages(), run from resizeEvent, gives it
    // its geometry.
    m_current = content(m_page);
    m_current->setParent(m_pageHost);
    m_current->show();

    // The last page offers the first line only while there is none, whatever adds one
    // meanwhile (the tray's Save, another window).
    connect(&m_store, &ShareStore::sharesChanged, this, &OnboardingView::refreshFooter);
    // Ctrl+W closes it as Escape does.
    new QShortcut(QKeySequence::Close, this, this, &QDialog::reject);

    // The animation always runs from 0 to 1; go() sets its timing for each run.
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    connect(m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { placePages(value.toDouble()); });
    // At the end, the old page is deleted, the fade is removed and the current page is put at
    // rest. go() also emits this signal directly when the dialog is hidden.
    connect(m_transition, &QVariantAnimation::finished, this, [this] {
        delete m_leaving;
        m_leaving = nullptr;
        m_current->setGraphicsEffect(nullptr);
        placePages(1.0);
    });
    // Sets the dots and buttons for the start page.
    refreshFooter();
}

QWidget *OnboardingView::content(int index)
{
    // at() needs a valid index; both callers pass an already clamped m_page.
    const Page &page = pages().at(index);
    // The page has no parent yet; the caller moves it into m_pageHost.
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeroBand(WelcomeBoard::hero(index), view));

    auto *text = new QVBoxLayout;
    text->setContentsMargins(36, 24, 36, 0);
    text->setSpacing(8);
    text->addWidget(new Kicker(page.kicker, Theme::ink3, view));
    text->addWidget(new ThemedLabel(page.title, Theme::Typo::display(), Theme::ink, view));
    auto *body = new ThemedLabel(page.text, Theme::Typo::body(), Theme::ink2, view);
    body->setWordWrap(true);
    body->setMaximumWidth(500);
    text->addWidget(body);
    text->addSpacing(10);
    text->addWidget(detail(index));
    column->addLayout(text);
    column->addStretch(1);
    return view;
}

QWidget *OnboardingView::bullet(const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *label = new ThemedLabel(text, Theme::Typo::body(), Theme::ink, row);
    label->setWordWrap(true);
    // The bar sits 4 points above the baseline of the text's first line.
    const QFontMetricsF metrics(Theme::Typo::body());
    auto *markColumn = new QVBoxLayout;
    // The top margin is the ascent less 4 points and less the bar's height, so the bar ends 4
    // points above the baseline; an ascent of 13.5 gives a margin of 8.
    markColumn->setContentsMargins(0, int(std::round(metrics.ascent() - 4 - 1.5)), 0, 0);
    markColumn->addWidget(new BulletMark(row));
    // The stretch keeps the mark at the first line instead of centring it on wrapped text.
    markColumn->addStretch(1);
    layout->addLayout(markColumn);
    layout->addWidget(label, 1);
    return row;
}

QWidget *OnboardingView::detail(int index)
{
    auto *block = new QWidget;
    // Pages 0 and 1 get bullets and page 2 a shortcut grid. Any other index gets the notification
    // row, and the unused block is deleted.
    if (index == 0 || index == 1) {
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        for (const QString &point : index == 0 ? OnboardingTexts::boardBullets : OnboardingTexts::holdBullets)
            column->addWidget(bullet(point));
        return block;
    }
    if (index == 2) {
        auto *grid = new QGridLayout(block);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(7);
        int row = 0;
        for (const auto &[keys, label] : OnboardingTexts::shortcuts()) {
            // The keys are right-aligned so the labels start in one column; the stretch in column
            // 2 holds the grid to the left.
            grid->addWidget(new Keycap(keys, block), row, 0, Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(new ThemedLabel(label, Theme::Typo::body(), Theme::ink, block), row, 1,
                            Qt::AlignLeft | Qt::AlignVCenter);
            ++row;
        }
        grid->setColumnStretch(2, 1);
        return block;
    }
    delete block;
    return notificationRow();
}

QWidget *OnboardingView::notificationRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // m_ask and m_askNote exist only once the notification page has been built. m_notifications
    // belongs to the view, so going back to this page shows the last result.
    m_ask = makeSheetButton(QString(), false, row);
    connect(m_ask, &QPushButton::clicked, this, [this] {
        // While asking, the button keeps the bell label but is disabled, so a second check cannot
        // start.
        m_notifications = Notifications::asking;
        refreshNotificationRow();
        // The answer comes back through the callback: true when a notification service answered.
        m_store.services().notifier->requestAuthorization(this, [this](bool serverAnswers) {
            // The bell gives way to the checkmark along the same animation.
            withMotion(Motion::spring(), [&] {
                m_notifications = serverAnswers ? Notifications::ready : Notifications::noServer;
                refreshNotificationRow();
            });
        });
    });
    layout->addWidget(m_ask);
    m_askNote = new ThemedLabel(QString(), Theme::Typo::small(), Theme::ink3, row);
    m_askNote->setWordWrap(true);
    layout->addWidget(m_askNote, 1);
    refreshNotificationRow();
    return row;
}

void OnboardingView::refreshNotificationRow()
{
    // Nothing to update until the notification page has been built.
    if (!m_ask || !m_askNote)
        return;
    switch (m_notifications) {
    case Notifications::notAsked:
    case Notifications::asking:
        LabelSwap::set(m_ask, OnboardingTexts::checkNotifications, QStringLiteral("bell"));
        break;
    case Notifications::ready:
        LabelSwap::set(m_ask, OnboardingTexts::notificationsReady, QStringLiteral("checkmark"));
        break;
    case Notifications::noServer:
        LabelSwap::set(m_ask, OnboardingTexts::noNotificationServer, QStringLiteral("xmark.circle.fill"));
        break;
    }
    // Only the first check can be started; after it, the result stays on the button.
    m_ask->setEnabled(m_notifications == Notifications::notAsked);
    m_askNote->setText(m_notifications == Notifications::noServer ? OnboardingTexts::noNotificationServerNote
                                                                   : OnboardingTexts::notificationsNote);
}

QWidget *OnboardingView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(10);
    m_dots = new PageDots(m_page, int(pages().size()), footer);
    row->addWidget(m_dots, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_skip = new TextButton(OnboardingTexts::skip, footer);
    // Skip rejects the dialog, and the rejection still passes through done().
    connect(m_skip, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_skip);
    m_back = makeSheetButton(OnboardingTexts::back, false, footer);
    // go() clamps, so Back on page 0 does nothing.
    connect(m_back, &QPushButton::clicked, this, [this] { go(m_page - 1); });
    row->addWidget(m_back);
    m_primary = makeSheetButton(OnboardingTexts::next, true, footer);
    // The default button, which Return activates.
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // On the last page the same button finishes the guide instead of moving on.
        if (m_page < pages().size() - 1)
            go(m_page + 1);
        else
            finishLastPage();
    });
    row->addWidget(m_primary);
    return footer;
}

void OnboardingView::refreshFooter()
{
    const int last = int(pages().size()) - 1;
    m_dots->setIndex(m_page);
    // Skip is hidden on the last page and Back on the first. On the last page the primary label
    // reads "Add Your First Line" while the store has no shares and "Done" once it has any.
    m_skip->setVisible(m_page < last);
    m_back->setVisible(m_page > 0);
    if (m_page < last)
        m_primary->setText(OnboardingTexts::next);
    else
        m_primary->setText(m_store.shares().isEmpty() ? OnboardingTexts::addFirstLine : OnboardingTexts::done);
}

void OnboardingView::go(int target)
{
    // Out-of-range targets are clamped, and a target equal to the current page does nothing.
    target = std::clamp(target, 0, int(pages().size()) - 1);
    if (target == m_page)
        return;
    // The direction is taken before m_page changes; placePages() reads it.
    m_forward = m_page < target;
    withMotion(Motion::spring(), [&] { m_page = target; });

    // An interrupted change is cut short. Its leaving page is deleted, and its current page
    // becomes the new leaving page from wherever it stood, so at most two pages exist at once.
    if (m_transition->state() == QAbstractAnimation::Running)
        m_transition->stop();
    delete m_leaving;
    m_leaving = m_current;
    m_current = content(m_page);
    m_current->setParent(m_pageHost);
    m_current->show();
    refreshFooter();
    // While hidden, the change completes at once through the finished handler.
    if (!isVisible()) {
        m_transition->finished();
        return;
    }
    // Both pages get fresh opacity effects; setting an effect replaces any earlier one left by an
    // interrupted run.
    m_leaving->setGraphicsEffect(new QGraphicsOpacityEffect(m_leaving));
    m_current->setGraphicsEffect(new QGraphicsOpacityEffect(m_current));
    // At progress 0 the new page is transparent and, when sliding, a full width off to its side.
    placePages(0.0);
    Motion::configure(m_transition, Motion::effective(Motion::spring()));
    m_transition->start();
}

// Moving on slides the pages towards the leading side, going back the other way; with
// reduced motion they only cross-fade.
void OnboardingView::placePages(double progress)
{
    // For example, moving forward 580 points wide at progress 0.25, the new page sits at x =
    // round(0.75 × 580) = 435 and the old one at −145, with opacities 0.25 and 0.75. Going back,
    // the signs flip. With no leaving page the shift is 0. A spring past 1 shifts slightly beyond
    // rest, while the opacity stays clamped.
    const QRect area = m_pageHost->rect();
    const bool slide = !Motion::reduceMotion() && m_leaving;
    const int width = area.width();
    const int direction = m_forward ? 1 : -1;
    const int shift = slide ? int(std::round((1.0 - progress) * width * direction)) : 0;
    m_current->setGeometry(area.translated(shift, 0));
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_current->graphicsEffect()))
        fade->setOpacity(std::clamp(progress, 0.0, 1.0));
    if (m_leaving) {
        const int away = slide ? int(std::round(-progress * width * direction)) : 0;
        m_leaving->setGeometry(area.translated(away, 0));
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_leaving->graphicsEffect()))
            fade->setOpacity(std::clamp(1.0 - progress, 0.0, 1.0));
    }
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The guide opens on its way forward: Space as well as Return goes on, and Skip, now a
    // Tab stop before it, is only a Shift+Tab away.
    const QWidget *focus = focusWidget();
    // Focus is moved only when it is not already inside the dialog, so a focus inside it is kept.
    if (!focus || !isAncestorOf(focus))
        m_primary->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Mid-change, the pages are re-placed at the animation's current value; otherwise they are put
    // at rest.
    placePages(m_transition->state() == QAbstractAnimation::Running ? m_transition->currentValue().toDouble() : 1.0);
}

void OnboardingView::finishLastPage()
{
    // Checked before the dialog closes. The delayed call captures the store rather than the
    // dialog, and it runs on the store's clock with the store as context, 0.35 after the guide has
    // closed.
    const bool noLines = m_store.shares().isEmpty();
    accept();
    if (noLines) {
        ShareStore *store = &m_store;
        store->services().clock->after(0.35, store,
                                       [store] { store->setEditor(ShareEditorRequest::make(std::nullopt)); });
    }
}

void OnboardingView::done(int result)
{
    // Every way out of the guide marks it as seen; the developer modes' demo data leaves the
    // user's settings alone.
    if (!m_store.demoMode())
        m_store.settings().setDidShowWelcome(true);
    // Each result, accept or reject, reaches here.
    QDialog::done(result);
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel.resolve(this));
    // The footer is the dots' parent. One point above its top is the 1-point spacing the
    // constructor leaves in the column.
    const int footerTop = m_dots->parentWidget()->geometry().top();
    painter.fillRect(QRectF(0, footerTop - 1, width(), 1), Theme::rule.resolve(this));
}
