#pragma once

#include <QPointer>
#include "PageScrollArea.h"

#include <QVariant>

#include <functional>
#include <optional>

class FormStepper;
class FormSwitch;
class QComboBox;
class QPushButton;
class ShareStore;
class ThemedLabel;

// Every setting of the engine, the login item, the version and the welcome guide, as the
// Settings page and the Settings window's General tab both show them. Each control writes
// its own key the moment the user changes it, and only then; filling the form writes
// nothing. All writes go through the store's typed settings, whose change notice keeps
// every open form showing the same values. A stored value that none of a picker's choices
// matches is shown as it is, as one more choice, and never written back.
class SettingsForm : public PageScrollArea
{
    Q_OBJECT

public:
    // What the form asks of the rest of the application, installed at start-up: bringing
    // the manager window forward, and a user's update check.
    struct Hooks
    {
        std::function<void()> showManagerWindow;
        std::function<void()> checkForUpdates;
    };
    static Hooks &hooks();

    // On `store`, or on the process-wide store when none is given.
    explicit SettingsForm(ShareStore *store = nullptr, QWidget *parent = nullptr);

    QComboBox *probeIntervalPicker() const { return m_probeInterval; }
    FormStepper *failuresStepper() const { return m_failures; }
    ThemedLabel *failuresLabel() const { return m_failuresLabel; }
    FormSwitch *reconnectSwitch() const { return m_reconnect; }
    QComboBox *retryCapPicker() const { return m_retryCap; }
    FormSwitch *notifyDropsSwitch() const { return m_notifyDrops; }
    FormSwitch *notifyRecoveriesSwitch() const { return m_notifyRecoveries; }
    QPushButton *notificationSettingsButton() const { return m_openNotifications; }
    ThemedLabel *notificationsCaption() const { return m_notificationsCaption; }
    QComboBox *retentionPicker() const { return m_retention; }
    FormSwitch *loginSwitch() const { return m_login; }
    ThemedLabel *loginErrorLabel() const { return m_loginError; }
    ThemedLabel *versionLabel() const { return m_version; }
    QPushButton *checkForUpdatesButton() const { return m_checkForUpdates; }
    QPushButton *showAgainButton() const { return m_showAgain; }

    // The text shown for the application's version: its own, else "1.0".
    static QString versionText();

protected:
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Choice
    {
        QString label;
        double value;
    };

    QWidget *buildSignal();
    QWidget *buildReconnecting();
    QWidget *buildNotifications();
    QWidget *buildSignalLog();
    QWidget *buildGeneral();
    // Whether a notification server answers decides what the caption blames.
    void checkNotificationServer();

    // Shows the settings again, every control or only the one of `key`.
    void refresh(const QString &key = QString());
    static void fill(QComboBox *picker, const QList<Choice> &choices, std::optional<double> stored, double fallback,
                     const std::function<QString(double)> &unmatched);
    static std::optional<double> chosen(QComboBox *picker, int index);
    std::optional<double> storedNumber(const QString &key) const;
    std::optional<int> storedInteger(const QString &key) const;
    void setLogin(bool on);
    void showAgain();

    QPointer<ShareStore> m_store;
    QComboBox *m_probeInterval = nullptr;
    FormStepper *m_failures = nullptr;
    ThemedLabel *m_failuresLabel = nullptr;
    FormSwitch *m_reconnect = nullptr;
    QComboBox *m_retryCap = nullptr;
    FormSwitch *m_notifyDrops = nullptr;
    FormSwitch *m_notifyRecoveries = nullptr;
    QPushButton *m_openNotifications = nullptr;
    ThemedLabel *m_notificationsCaption = nullptr;
    QComboBox *m_retention = nullptr;
    FormSwitch *m_login = nullptr;
    ThemedLabel *m_loginError = nullptr;
    ThemedLabel *m_version = nullptr;
    QPushButton *m_checkForUpdates = nullptr;
    QPushButton *m_showAgain = nullptr;
};
