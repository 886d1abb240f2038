#pragma once

#include <LatencySample.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <optional>

class PageDots;
class QAbstractButton;
class QPushButton;
class QVariantAnimation;
class ShareStore;
class ThemedLabel;

// The four-page welcome guide: the board, keep-connected lines, routes and notifications,
// each with a demo board above its text. Every way out marks the guide as seen; the last
// page hands over to the editor when there are no lines yet.
class OnboardingView : public QDialog
{
    Q_OBJECT

public:
    struct Page
    {
        QString kicker;
        QString title;
        QString text;
    };
    static const QList<Page> &pages();

    OnboardingView(ShareStore &store, int startPage = 0, QWidget *parent = nullptr);

    // The latency history a demo line draws: `count` samples 15 s apart ending 15 s ago,
    // failing from `gapsFrom` on.
    static QList<LatencySample> demoSamples(double base, double jitter, std::optional<int> gapsFrom, int count);

    int page() const { return m_page; }
    bool isForward() const { return m_forward; }
    bool askedNotifications() const { return m_notifications != Notifications::notAsked; }
    void go(int target);

    // The parts a user sees, for the tests that drive the guide.
    QWidget *currentPage() const { return m_current; }
    PageDots *dots() const { return m_dots; }
    QAbstractButton *skipButton() const { return m_skip; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *primaryButton() const { return m_primary; }

public Q_SLOTS:
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *content(int index);
    QWidget *detail(int index);
    QWidget *bullet(const QString &text);
    QWidget *notificationRow();
    void refreshNotificationRow();
    QWidget *buildFooter();
    void refreshFooter();
    void finishLastPage();
    void placePages(double progress);

    ShareStore &m_store;
    int m_page;
    bool m_forward = true;
    // The notification service's answer to "Check Notifications".
    enum class Notifications { notAsked, asking, ready, noServer };
    Notifications m_notifications = Notifications::notAsked;

    QWidget *m_pageHost = nullptr;
    QWidget *m_current = nullptr;
    QWidget *m_leaving = nullptr;
    QVariantAnimation *m_transition = nullptr;
    PageDots *m_dots = nullptr;
    QAbstractButton *m_skip = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_primary = nullptr;
    // The notification row of the page on show, rebuilt with the page.
    QPointer<QPushButton> m_ask;
    QPointer<ThemedLabel> m_askNote;
};
