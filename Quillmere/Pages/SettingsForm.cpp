/*
 * Builds the settings form as five sections in one scrolling column, each control wired to write
 * its own typed setting on the store when the user acts. refresh fills the controls from stored
 * values: every control at construction, then only the key named by each settings change notice.
 * Pickers keep the value they show in a "quillmereShown" property: refresh records it after
 * filling, and chosen yields a value only when the user picks an item whose data differs, so
 * filling or picking the same item writes nothing. Each time the form is shown it asks the
 * notifier whether a notification server answers, and the General section reaches the rest of the
 * application through the class-wide hooks.
 */
#include "SettingsForm.h"

#include "FormSection.h"
#include "FormStepper.h"
#include "FormSwitch.h"
#include "PageTexts.h"
#include "ShareStore.h"
#include "Theme.h"
#include "ThemedLabel.h"
#include "ThemedPalette.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The failures stepper's range: from 1 to 5 missed checks.
constexpr int failuresMinimum = 1;
constexpr int failuresMaximum = 5;
// How long showAgain waits after bringing the manager window forward before asking the store to
// show the welcome guide.
constexpr int showWelcomeDelayMs = 200;

// A stored value shown as it is, in whole numbers where it is one.
QString plainNumber(double value)
{
    // Up to 12 significant digits in the user's locale: 45 becomes "45" and 2.5 becomes "2.5" with
    // the locale's decimal mark.
    return QLocale().toString(value, 'g', 12);
}

QPushButton *formButton(const QString &text, QWidget *parent = nullptr)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

// Lays the widgets in one row with no margins, in a box without a parent, for addRow to place as a
// single trailing control.
QWidget *trailing(const QList<QWidget *> &widgets)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::s));
    for (QWidget *widget : widgets)
        row->addWidget(widget, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

SettingsForm::Hooks &SettingsForm::hooks()
{
    // One Hooks for the whole process, shared by every form; its functions stay empty until set,
    // so callers test them before calling.
    static Hooks installed;
    return installed;
}

SettingsForm::SettingsForm(ShareStore *store, QWidget *parent)
    : PageScrollArea(parent)
    , m_store(store ? store : &ShareStore::shared())
{

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(18);
    // Each build function creates the controls that refresh writes to, so all five run before the
    // first refresh below.
    for (QWidget *section : {buildSignal(), buildReconnecting(), buildNotifications(), buildSignalLog(), buildGeneral()})
        column->addWidget(section);
    column->addStretch(1);
    setContent(content);

    refresh();
    // A change notice refreshes only the control of its key; an empty key refreshes them all.
    connect(&m_store->settings(), &StoreSettings::changed, this, [this](const QString &key) { refresh(key); });
}

QString SettingsForm::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version is shown as "1.0".
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

QWidget *SettingsForm::buildSignal()
{
    auto *section = new FormSection(PageTexts::signalSection);
    m_probeInterval = new QComboBox;
    section->addRow(PageTexts::checkEvery, m_probeInterval);
    // activated fires only on a user's choice, and chosen also drops a pick of the item already
    // shown.
    connect(m_probeInterval, &QComboBox::activated, this, [this](int index) {
        if (const auto value = chosen(m_probeInterval, index))
            m_store->settings().setProbeInterval(*value);
    });

    m_failures = new FormStepper(failuresMinimum, failuresMaximum);
    // The label starts with the default count; refresh rewrites it with the stored value.
    m_failuresLabel = section->addRow(PageTexts::missedChecks(StoreSettings::defaultFailuresToMarkDown), m_failures);
    // Every step writes the new count at once.
    connect(m_failures, &FormStepper::stepped, this, [this](int value) { m_store->settings().setFailuresToMarkDown(value); });

    section->addCaption(PageTexts::checkCaption);
    return section;
}

QWidget *SettingsForm::buildReconnecting()
{
    auto *section = new FormSection(PageTexts::reconnectingSection);
    m_reconnect = new FormSwitch;
    // addRow returns the row's label, which wraps because the text is long.
    section->addRow(PageTexts::reconnectAfterWake, m_reconnect)->setWordWrap(true);
    m_reconnect->setAccessibleName(PageTexts::reconnectAfterWake);
    connect(m_reconnect, &FormSwitch::clicked, this, [this](bool on) { m_store->settings().setReconnectAfterWake(on); });

    m_retryCap = new QComboBox;
    section->addRow(PageTexts::longestWait, m_retryCap);
    connect(m_retryCap, &QComboBox::activated, this, [this](int index) {
        if (const auto value = chosen(m_retryCap, index))
            m_store->settings().setRetryCap(*value);
    });
    section->addCaption(PageTexts::retryCaption);
    return section;
}

QWidget *SettingsForm::buildNotifications()
{
    auto *section = new FormSection(PageTexts::notificationsSection);
    m_notifyDrops = new FormSwitch;
    m_notifyDrops->setAccessibleName(PageTexts::whenDrops);
    section->addRow(PageTexts::whenDrops, m_notifyDrops);
    connect(m_notifyDrops, &FormSwitch::clicked, this, [this](bool on) { m_store->settings().setNotifyDrops(on); });
    m_notifyRecoveries = new FormSwitch;
    m_notifyRecoveries->setAccessibleName(PageTexts::whenBack);
    section->addRow(PageTexts::whenBack, m_notifyRecoveries);
    connect(m_notifyRecoveries, &FormSwitch::clicked, this, [this](bool on) { m_store->settings().setNotifyRecoveries(on); });

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notificationsCaption = new ThemedLabel(PageTexts::notificationsCaption, FormSection::captionFont(), Theme::ink2);
    m_notificationsCaption->setWordWrap(true);
    layout->addWidget(m_notificationsCaption, 1);
    m_openNotifications = formButton(PageTexts::openNotificationSettings);
    m_openNotifications->setFont(Theme::systemFont(11));
    layout->addWidget(m_openNotifications, 0, Qt::AlignVCenter);
    section->addRow(row);

    const std::shared_ptr<NotificationSettings> settings = m_store->services().notificationSettings;
    // Whether the button shows is decided once, here: only when the service exists and says it is
    // available.
    m_openNotifications->setVisible(settings && settings->isAvailable());
    connect(m_openNotifications, &QPushButton::clicked, this, [this] {
        // The service is looked up again at click time, and a missing one makes the click do
        // nothing.
        if (const auto settings = m_store->services().notificationSettings)
            settings->open();
    });
    return section;
}

// The notifier's answer picks the caption: the usual text when a server answers, the no-server
// text when none does.
void SettingsForm::checkNotificationServer()
{
    // The demo shows its own made-up desktop.
    if (m_store->demoMode())
        return;
    m_store->services().notifier->requestAuthorization(this, [this](bool serverAnswers) {
        m_notificationsCaption->setText(serverAnswers ? PageTexts::notificationsCaption : PageTexts::noNotificationServer);
    });
}

void SettingsForm::showEvent(QShowEvent *event)
{
    // Each show runs the check again, so the caption matches the server as it is at that show.
    PageScrollArea::showEvent(event);
    checkNotificationServer();
}

QWidget *SettingsForm::buildSignalLog()
{
    auto *section = new FormSection(PageTexts::signalLogSection);
    m_retention = new QComboBox;
    section->addRow(PageTexts::keepLogFor, m_retention);
    connect(m_retention, &QComboBox::activated, this, [this](int index) {
        const auto value = chosen(m_retention, index);
        if (!value)
            return;
        // The choice is stored as whole days, with 0 for the keep-always choice, and retention is
        // applied right after the new value is stored.
        m_store->settings().setLogRetentionDays(int(*value));
        m_store->applyRetention();
    });
    return section;
}

QWidget *SettingsForm::buildGeneral()
{
    auto *section = new FormSection(PageTexts::generalSection);
    m_login = new FormSwitch;
    m_login->setAccessibleName(PageTexts::openAtLogin);
    section->addRow(PageTexts::openAtLogin, m_login);
    const std::shared_ptr<LoginItem> loginItem = m_store->services().loginItem;
    // Read once from the login item, and off when there is none; refresh never touches this
    // switch.
    m_login->setChecked(loginItem && loginItem->isEnabled());
    connect(m_login, &FormSwitch::clicked, this, &SettingsForm::setLogin);

    m_loginError = new ThemedLabel(QString(), FormSection::captionFont(), Theme::red);
    m_loginError->setWordWrap(true);
    section->addRow(m_loginError);
    // The error's row stays hidden until setLogin gets an error back.
    m_loginError->parentWidget()->hide();

    m_version = new ThemedLabel(versionText(), Theme::systemFont(12, QFont::Normal, true), Theme::ink2);
    m_checkForUpdates = formButton(PageTexts::checkForUpdates);
    section->addRow(PageTexts::version, trailing({m_version, m_checkForUpdates}));
    connect(m_checkForUpdates, &QPushButton::clicked, this, [] {
        // The hook is read at click time, so one installed after the form was built is still used.
        if (hooks().checkForUpdates)
            hooks().checkForUpdates();
    });

    m_showAgain = formButton(PageTexts::showAgain);
    section->addRow(PageTexts::welcomeGuide, m_showAgain);
    connect(m_showAgain, &QPushButton::clicked, this, &SettingsForm::showAgain);
    return section;
}

std::optional<double> SettingsForm::storedNumber(const QString &key) const
{
    // Reads the raw stored value and converts it through StoreSettings; an empty result lets the
    // caller fall back to the default.
    return StoreSettings::number(m_store->settings().stored(key));
}

std::optional<int> SettingsForm::storedInteger(const QString &key) const
{
    return StoreSettings::integer(m_store->settings().stored(key));
}

void SettingsForm::fill(QComboBox *picker, const QList<Choice> &choices, std::optional<double> stored, double fallback,
                        const std::function<QString(double)> &unmatched)
{
    // Signals are blocked while items are cleared and re-added, so filling runs no handler and
    // writes nothing.
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const Choice &choice : choices)
        picker->addItem(choice.label, choice.value);
    // Matching is by exact equality on the value, with the fallback used when nothing is stored.
    const double shown = stored.value_or(fallback);
    const qsizetype match = std::find_if(choices.cbegin(), choices.cend(), [&](const Choice &choice) {
                                return choice.value == shown;
                            }) - choices.cbegin();
    // When no choice matches, `match` equals the number of choices. Then the shown value is
    // appended as one more item and selected: a stored retry cap of 120 among 60, 300 and 900 adds
    // a "120" seconds item.
    if (match < choices.size()) {
        picker->setCurrentIndex(int(match));
        return;
    }
    picker->addItem(unmatched(shown), shown);
    picker->setCurrentIndex(picker->count() - 1);
}

std::optional<double> SettingsForm::chosen(QComboBox *picker, int index)
{
    // Choosing what is shown already changes nothing and writes nothing.
    const QVariant value = picker->itemData(index);
    // Invalid item data, or the value already recorded as shown, yields nothing. With 10 shown,
    // picking 10 writes nothing; picking 30 records 30 and returns it.
    if (!value.isValid() || picker->property("quillmereShown") == value)
        return std::nullopt;
    picker->setProperty("quillmereShown", value);
    return value.toDouble();
}

void SettingsForm::refresh(const QString &key)
{
    // An empty key matches every candidate, so a full refresh touches every control this method
    // covers.
    const auto wants = [&key](const QString &candidate) { return key.isEmpty() || key == candidate; };
    // Records the filled picker's current data as shown, so the first user pick of that same item
    // writes nothing.
    const auto remember = [](QComboBox *picker) { picker->setProperty("quillmereShown", picker->currentData()); };

    if (wants(StoreSettings::probeIntervalKey)) {
        QList<Choice> choices;
        for (const int seconds : {5, 10, 15, 30, 60})
            choices.append({PageTexts::seconds(QString::number(seconds)), double(seconds)});
        fill(m_probeInterval, choices, storedNumber(StoreSettings::probeIntervalKey), StoreSettings::defaultProbeInterval,
             [](double value) { return PageTexts::seconds(plainNumber(value)); });
        remember(m_probeInterval);
    }
    if (wants(StoreSettings::failuresToMarkDownKey)) {
        // A missing or unreadable count falls back to the default, and the label follows the same
        // number.
        const int failures = storedInteger(StoreSettings::failuresToMarkDownKey).value_or(StoreSettings::defaultFailuresToMarkDown);
        m_failures->setValue(failures);
        m_failuresLabel->setText(PageTexts::missedChecks(failures));
    }
    if (wants(StoreSettings::retryCapKey)) {
        fill(m_retryCap,
             {{PageTexts::oneMinute, 60}, {PageTexts::fiveMinutes, 300}, {PageTexts::fifteenMinutes, 900}},
             storedNumber(StoreSettings::retryCapKey), StoreSettings::defaultRetryCap,
             [](double value) { return PageTexts::seconds(plainNumber(value)); });
        remember(m_retryCap);
    }
    if (wants(StoreSettings::reconnectAfterWakeKey))
        m_reconnect->setChecked(m_store->settings().reconnectAfterWake());
    if (wants(StoreSettings::notifyDropsKey))
        m_notifyDrops->setChecked(m_store->settings().notifyDrops());
    if (wants(StoreSettings::notifyRecoveriesKey))
        m_notifyRecoveries->setChecked(m_store->settings().notifyRecoveries());
    if (wants(StoreSettings::logRetentionDaysKey)) {
        fill(m_retention,
             {{PageTexts::days(7), 7}, {PageTexts::days(30), 30}, {PageTexts::days(90), 90}, {PageTexts::keepAlways, 0}},
             storedInteger(StoreSettings::logRetentionDaysKey), StoreSettings::defaultLogRetentionDays,
             [](double value) { return PageTexts::days(qint64(value)); });
        remember(m_retention);
    }
}

void SettingsForm::setLogin(bool on)
{
    const std::shared_ptr<LoginItem> loginItem = m_store->services().loginItem;
    // Without a login item there is no error, and the error row is hidden.
    const std::optional<QString> error = loginItem ? loginItem->set(on) : std::nullopt;
    // The switch stays where the user put it, whatever the answer.
    m_loginError->setText(error.value_or(QString()));
    // The error text shows in its row; the switch is not put back.
    m_loginError->parentWidget()->setVisible(error.has_value());
}

void SettingsForm::showAgain()
{
    // The manager window is brought forward first, when a hook is installed.
    if (hooks().showManagerWindow)
        hooks().showManagerWindow();
    QPointer<ShareStore> store = m_store;
    // The store is the timer's context as well as the captured pointer, so the call is dropped if
    // the store is gone before the delay ends, and the lambda checks it again.
    QTimer::singleShot(showWelcomeDelayMs, store, [store] {
        if (store)
            store->setShowWelcome(true);
    });
}

bool SettingsForm::viewportEvent(QEvent *event)
{
    // A scroll area's paint events arrive at its viewport, so theme following is hooked here,
    // before the base class handles the paint.
    if (event->type() == QEvent::Paint)
        ThemedPalette::followInPaint(this);
    return PageScrollArea::viewportEvent(event);
}
