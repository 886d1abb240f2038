#pragma once

#include "PopoverActions.h"

#include <MountedVolume.h>

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <optional>

class KeyedList;
class MotionValue;
struct MotionSpec;
class PopoverButton;
class PopoverLine;
class QAbstractButton;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RollingText;
class RouteSwitch;
class ShareStore;

// The tray's at-a-glance view: a header with the live summary, the route switch, one line
// per saved share, the volumes mounted by others, an empty state when nothing is saved,
// and a footer with the everyday commands. It reads the store; every control calls the
// store or one of the actions it was given. While hidden it only notes that the store
// changed and catches up when shown. On screen the summary's digits roll and a change in
// the number of lines eases the content to its new height.
class PopoverView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 380;

    PopoverView(ShareStore &store, PopoverActions actions, QWidget *parent = nullptr);

    // "2/3 live · 1 down", "no lines".
    static QString summary(int shares, int connected, int attention);
    QString summaryText() const;

    PopoverLine *line(const QUuid &id) const;
    QList<PopoverLine *> lines() const;
    RouteSwitch *routeSwitch() const { return m_routes; }
    bool showsEmptyState() const;
    // The "Also mounted" rows' buttons, by mount point.
    QAbstractButton *saveButton(const QString &mountPoint) const;
    QAbstractButton *openButton(const QString &mountPoint) const;
    QAbstractButton *footerButton(const QString &label) const;
    QAbstractButton *windowButton() const;
    QPushButton *addLineButton() const { return m_addLine; }
    QMenu *moreMenu() const { return m_moreMenu; }
    int listMaximumHeight() const;
    // The height of the lines or the empty state while it eases to a new one.
    MotionValue *bodyHeight() const { return m_bodyHeight; }
    bool isEasing() const;
    RollingText *summaryLabel() const { return m_summary; }

Q_SIGNALS:
    // The content's height changed: the window hosting it should fit it again.
    void contentResized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeEmptyState();
    QWidget *makeFooter();
    void storeChanged();
    // `animate`: the change is shown as it happens, not caught up with.
    void refresh(bool animate);
    void showBody(QWidget *shown);
    void easeBody(double from, const MotionSpec &animation);
    void applyBodyHeight();
    void syncLines();
    void syncVolumes();
    void fitList();
    void orderTabs();
    void call(std::optional<ManagerPage> page, bool addShare);

    ShareStore &m_store;
    PopoverActions m_actions;
    bool m_stale = true;

    RollingText *m_summary = nullptr;
    PopoverButton *m_window = nullptr;
    QWidget *m_routeRow = nullptr;
    RouteSwitch *m_routes = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    MotionValue *m_bodyHeight = nullptr;
    std::optional<qsizetype> m_shownShares;
    QWidget *m_list = nullptr;
    KeyedList *m_rows = nullptr;
    QWidget *m_volumes = nullptr;
    QVBoxLayout *m_volumeRows = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_addLine = nullptr;
    QList<PopoverButton *> m_footer;
    QMenu *m_moreMenu = nullptr;
    QHash<QString, QAbstractButton *> m_saveButtons;
    QHash<QString, QAbstractButton *> m_openButtons;
    std::optional<QList<MountedVolume>> m_shownVolumes;
};
