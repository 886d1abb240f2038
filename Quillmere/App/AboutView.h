#pragma once

#include <LatencySample.h>

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

// The About tab: a sample line, the name, the version, one sentence and two buttons.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> checkForUpdates;
        std::function<void()> showWelcomeGuide;
    };

    explicit AboutView(Actions actions, QWidget *parent = nullptr);

    // "Version " and the application's version, "1.0" when it has none.
    static QString versionText(const QString &version);
    // Forty samples fifteen seconds apart, the last fifteen seconds before `now`.
    static QList<LatencySample> sampleLine(const QDateTime &now);

    QPushButton *checkButton() const { return m_check; }
    QPushButton *welcomeButton() const { return m_welcome; }

private:
    QPushButton *m_check;
    QPushButton *m_welcome;
};
