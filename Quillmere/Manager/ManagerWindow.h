#pragma once

#include <ManagerPage.h>
#include <ShareSpec.h>

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class ManagerView;
class QDialog;
class QAction;
class QTimer;
class SheetHost;
class ShareStore;

// The application's main window: menus, the manager view (sidebar, pages, toasts) and the
// sheets (share editor, welcome guide). Made once, on the first show(); closing it only
// hides it, and every later show() brings back the same window on the store's page.
//
// Its frame (client geometry) is kept under "QuillmereManager" in the settings file,
// written on close and after a move or resize has settled; never in demo or snapshot mode.
// It is restored only where it lands on a connected screen. Neither the window nor its
// minimum size is ever larger than its screen's available area: the pages and the sheets
// scroll in what is left.
class ManagerWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the application fills in for the two kit and shell commands of the "Quillmere"
    // menu; an empty hook does nothing.
    struct Hooks
    {
        std::function<void()> checkForUpdates; // "Check for Updates…"
        std::function<void()> showSettings;    // "Settings…" (Ctrl+,)
    };
    static Hooks &hooks();

    // The one way to open the window: sets the store's page (when given) and editor request
    // (a new line when `addShare`, then the line `edit` when given), builds the window on
    // first use, shows it and brings it forward.
    static void show(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit);
    // The window made by show(); null before the first call.
    static ManagerWindow *instance();

    // A window on `store`, its frame kept in `settingsFile` (tests make their own).
    ManagerWindow(ShareStore &store, const QString &settingsFile, QWidget *parent = nullptr);
    ~ManagerWindow() override;

    // show() on this window.
    void present(std::optional<ManagerPage> page, bool addShare, const std::optional<ShareSpec> &edit);

    ShareStore &store() const { return m_store; }
    ManagerView *view() const { return m_view; }
    SheetHost *sheets() const { return m_sheets; }
    // How the window builds its sheets; ManagerSheets' builders unless replaced (tests).
    struct SheetBuilders
    {
        std::function<QDialog *(ShareStore &, const std::optional<ShareSpec> &, QWidget *)> editor;
        std::function<QDialog *(ShareStore &, int, QWidget *)> welcome;
        std::function<bool(ShareStore &)> welcomeDue;
    };
    void setSheetBuilders(SheetBuilders builders) { m_builders = std::move(builders); }

    // The action of a menu command by its title ("New Line…", "Lines", …), for tests.
    QAction *action(const QString &title) const;

    static constexpr QSize defaultSize{1080, 680};
    // How long after the window appears the welcome guide opens by itself, when it is due.
    static constexpr int welcomeDelayMs = 400;
    static constexpr QSize minimumClientSize{880, 520};
    static inline const QString frameKey = QStringLiteral("QuillmereManager");
    // The client geometry kept in `settingsFile` ("x y width height"), if a sound one is there.
    static std::optional<QRect> savedFrame(const QString &settingsFile);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void restoreFrame();
    // Bounds the window and its minimum size by its screen's available area, decorations
    // included.
    void fitToScreen();
    void fitOnceFramed();
    void saveFrame();
    bool keepsFrame() const;
    void editorChanged();
    void welcomeChanged();

    ShareStore &m_store;
    QString m_settingsFile;
    ManagerView *m_view;
    SheetHost *m_sheets;
    QTimer *m_frameDebounce;
    bool m_frameRestored = false;
    bool m_fitPending = false;
    QHash<QString, QAction *> m_actions;
    SheetBuilders m_builders;
};
