#pragma once

#include "Updater.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The "Software Update" window's content: the application's icon, a title, the detail
// of the updater's phase and its buttons; for a copy with no update feed, where its
// updates come from. Holds no state of its own.
class UpdateView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString windowId = QStringLiteral("update");
    static constexpr int windowWidth = 420;

    explicit UpdateView(Updater &updater, QWidget *parent = nullptr);

    // Shows the window through the window host (one window, brought forward if open).
    static void showWindow(Updater &updater);

    // The title for the updater's current phase.
    static QString title(const Updater &updater);
    // Where a copy with no update feed gets its updates (a build from source, a package),
    // or why a copy with one does not update itself, in one sentence.
    static QString updateSource(const Updater &updater);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuild();
    void addDetail(QWidget *widget);
    void addNotes(const UpdateFeed &feed);
    void addButtons();
    QWidget *button(const QString &text, bool isDefault, const std::function<void()> &action);

    Updater &m_updater;
    QVBoxLayout *m_layout;
    QLabel *m_title;
    QList<QWidget *> m_phaseWidgets;
    QPointer<QProgressBar> m_progress;
    QPointer<QPushButton> m_defaultButton;
    Updater::Phase m_shown;
    bool m_built = false;
    // A change came while the window was closed: redraw when it shows again.
    bool m_stale = false;
};
