#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class Updater;

// The Settings window's "Updates" section: the running version, the automatic-update
// switch with its caption, one line of status and "Check Now".
class UpdateSettingsView : public QWidget
{
    Q_OBJECT

public:
    // Observes the kit's shared updater.
    explicit UpdateSettingsView(QWidget *parent = nullptr);
    explicit UpdateSettingsView(Updater &updater, QWidget *parent = nullptr);

    // The status line for the updater's phase, as drawn at `now`.
    static QString updateStatus(const Updater &updater, const QDateTime &now);

private:
    void refresh();

    Updater &m_updater;
    QLabel *m_version;
    QCheckBox *m_automatic;
    QLabel *m_caption;
    QLabel *m_status;
};
