// The shots of a snapshot run, in the order they are written.
#include "SnapshotStep.h"
#include "SnapshotSurfaces.h"

#include <ApplicationAppearance.h>
#include <ManagerSheets.h>
#include <ManagerWindow.h>
#include <SheetHost.h>
#include <ShareStore.h>

namespace {

// The two appearances of a run, light first. Every phase that loops over this list writes all its
// light files before its dark ones, and the label becomes each file name's suffix.
const QList<std::pair<QString, Appearance>> appearances = {{QStringLiteral("light"), Appearance::light},
                                                           {QStringLiteral("dark"), Appearance::dark}};

// The application's own appearance switch: palette, styles and every colour of ours.
void applyAppearance(SnapshotContext &context, const QString &label, Appearance appearance)
{
    // The label and appearance are kept in the context so that the steps and surfaces that follow
    // in this appearance read them from there.
    context.label = label;
    context.appearance = appearance;
    ApplicationAppearance::fix(appearance);
}

QWidget *managerShot(SnapshotContext &context)
{
    // Null once the manager window has gone (QPointer), so the step writes no file instead of
    // capturing a dangling widget.
    return context.manager;
}

QWidget *sheetShot(SnapshotContext &context)
{
    // The sheet the manager's sheet host shows at the moment; null when there is no manager
    // window.
    return context.manager ? context.manager->sheets()->current() : nullptr;
}

void closeWindow(QPointer<QWidget> &window)
{
    // Deletion waits for the event loop, but the pointer is cleared at once, so a later step's
    // null check sees no window.
    if (window) {
        window->close();
        window->deleteLater();
    }
    window = nullptr;
}

QString sampleAddress(const QString &label)
{
    // Each appearance types its own sample address into the editor; any label other than "light"
    // gets the second one.
    if (label == QLatin1String("light"))
        return QStringLiteral("smb://mara@studio-nas.local:10445/Renders 2026");
    return QStringLiteral("smb://[fe80::1%25eth0]/写真");
}

// Phase 1: the popup and the Settings tabs.
void popupAndSettings(QList<SnapshotStep> &steps, const QString &label, Appearance appearance)
{
    // This first step switches the whole application's appearance, so the rest of the phase
    // inherits it. The popup is kept in the context because the next step shows a toast over this
    // same window.
    steps.append({QStringLiteral("popover-") + label, 1700,
                  [label, appearance](SnapshotContext &c) -> QWidget * {
                      applyAppearance(c, label, appearance);
                      c.popover = SnapshotSurfaces::popover(c);
                      return c.popover;
                  },
                  {}, 0});
    steps.append({QStringLiteral("popover-toast-") + label, 800,
                  [](SnapshotContext &c) -> QWidget * {
                      // Without a popup no toast is shown and no file is written; the after-call
                      // still runs, clearing the toast and closing nothing.
                      if (!c.popover)
                          return nullptr;
                      c.store.showToast(QStringLiteral("Address copied"), QStringLiteral("doc.on.doc.fill"),
                                        ToastTint::blue);
                      return c.popover;
                  },
                  [](SnapshotContext &c) {
                      // The toast is cleared before the popup closes, so the Settings shots that
                      // follow start without it.
                      c.store.setToast(std::nullopt);
                      closeWindow(c.popover);
                  },
                  0});
    // A tab index paired with its file-name key; index 1, for example, writes
    // settings-about-light.png.
    const QList<std::pair<int, QString>> tabs = {{0, QStringLiteral("general")}, {1, QStringLiteral("about")}};
    for (const auto &[index, key] : tabs) {
        // Each tab gets a window of its own, kept in the context so that the after-call can close
        // and delete it once it has been shot.
        steps.append({QStringLiteral("settings-") + key + QLatin1Char('-') + label, 1300,
                      [tab = index](SnapshotContext &c) -> QWidget * {
                          c.settings = SnapshotSurfaces::settingsTab(c, tab);
                          return c.settings;
                      },
                      [](SnapshotContext &c) { closeWindow(c.settings); }, 0});
    }
}

// Phase 2: the manager pages, the editor, the welcome guide and a toast.
void managerWindow(QList<SnapshotStep> &steps, const QString &label, Appearance appearance)
{
    // One shot per page in sidebar order, for example manager-shares-light. Only the first
    // switches the appearance; the other pages run in it already.
    const QList<ManagerPage> pages = ManagerPages::allCases();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const ManagerPage page = pages.at(i);
        steps.append({QStringLiteral("manager-") + ManagerPages::rawValue(page) + QLatin1Char('-') + label, 1500,
                      [page, first = i == 0, label, appearance](SnapshotContext &c) -> QWidget * {
                          if (first)
                              applyAppearance(c, label, appearance);
                          c.store.setPage(page);
                          return managerShot(c);
                      },
                      {}, 0});
    }
    // An editor request with no spec opens the editor for a new line, on the shares page.
    steps.append({QStringLiteral("editor-empty-") + label, 1500,
                  [](SnapshotContext &c) -> QWidget * {
                      c.store.setPage(ManagerPage::shares);
                      c.store.setEditor(ShareEditorRequest::make(std::nullopt));
                      return sheetShot(c);
                  },
                  {}, 0});
    // Types into the editor left open by the previous step; nothing closes it between these two
    // steps, so their order matters.
    steps.append({QStringLiteral("editor-") + label, 800,
                  [label](SnapshotContext &c) -> QWidget * {
                      SnapshotSurfaces::typeIntoEditor(c, sampleAddress(label));
                      return sheetShot(c);
                  },
                  {}, 0});
    // The after-call closes the editor and then waits 800 ms, giving the sheet time to go before
    // the next step opens a fresh request.
    steps.append({QStringLiteral("editor-incomplete-") + label, 600,
                  [](SnapshotContext &c) -> QWidget * {
                      SnapshotSurfaces::typeIntoEditor(c, QStringLiteral("smb://studio-nas.local"));
                      return sheetShot(c);
                  },
                  [](SnapshotContext &c) { c.store.setEditor(std::nullopt); }, 800});
    steps.append({QStringLiteral("editor-edit-") + label, 1400,
                  [](SnapshotContext &c) -> QWidget * {
                      // Edits the last saved line. With no lines the request carries no spec and
                      // opens a new-line editor, so the step still has a sheet to shoot.
                      const QList<ShareSpec> &shares = c.store.shares();
                      c.store.setEditor(ShareEditorRequest::make(shares.isEmpty() ? std::optional<ShareSpec>()
                                                                                  : std::optional(shares.last())));
                      return sheetShot(c);
                  },
                  [](SnapshotContext &c) { c.store.setEditor(std::nullopt); }, 800});
    // Four shots, welcome-1 to welcome-4. The page goes in through
    // ManagerSheets::welcomeSnapshotPage before the guide is shown, and each after-call hides the
    // guide again.
    for (int page = 0; page < 4; ++page) {
        steps.append({QStringLiteral("welcome-%1-").arg(page + 1) + label, 1300,
                      [page](SnapshotContext &c) -> QWidget * {
                          ManagerSheets::welcomeSnapshotPage = page;
                          c.store.setShowWelcome(true);
                          return sheetShot(c);
                      },
                      [](SnapshotContext &c) { c.store.setShowWelcome(false); }, 800});
    }
    // The page is still shares, as set by the editor-empty step, since no later step of this phase
    // changes it.
    steps.append({QStringLiteral("manager-toast-") + label, 800,
                  [](SnapshotContext &c) -> QWidget * {
                      c.store.showToast(QStringLiteral("Added “Projects”"), QStringLiteral("checkmark.circle.fill"),
                                        ToastTint::blue);
                      return managerShot(c);
                  },
                  [](SnapshotContext &c) { c.store.setToast(std::nullopt); }, 0});
}

} // namespace

namespace Snapshot {

// Files per light or dark pass: the phase-1 popup and Settings steps write 4, the manager phase 13
// and the empty states 4; the smallest-window shots add 2. That is 8 + 26 + 2 + 8 = 44 files.
QList<SnapshotStep> sequence()
{
    QList<SnapshotStep> steps;
    for (const auto &[label, appearance] : appearances)
        popupAndSettings(steps, label, appearance);

    // An empty file name: this step only opens the manager window on the shares page at its
    // default size and stores it. It has to come before the manager shots, which capture
    // `c.manager`.
    steps.append({QString(), 0,
                  [](SnapshotContext &c) -> QWidget * {
                      ManagerWindow::show(ManagerPage::shares, false, std::nullopt);
                      c.manager = ManagerWindow::instance();
                      if (c.manager)
                          c.manager->resize(ManagerWindow::defaultSize);
                      return nullptr;
                  },
                  {}, 0});
    for (const auto &[label, appearance] : appearances)
        managerWindow(steps, label, appearance);

    // Phase 3: the smallest window, light only.
    const QList<ManagerPage> smallest = {ManagerPage::shares, ManagerPage::profiles};
    for (qsizetype i = 0; i < smallest.size(); ++i) {
        const ManagerPage page = smallest.at(i);
        const bool first = i == 0;
        const bool last = i == smallest.size() - 1;
        steps.append({QStringLiteral("min-") + ManagerPages::rawValue(page) + QStringLiteral("-light"), 1200,
                      [page, first](SnapshotContext &c) -> QWidget * {
                          // The first of these steps saves the frame and switches back to light,
                          // since the dark manager shots ran last; then it shrinks the window to
                          // the minimum client size.
                          if (first && c.manager) {
                              c.savedFrame = c.manager->geometry();
                              applyAppearance(c, QStringLiteral("light"), Appearance::light);
                              c.manager->resize(ManagerWindow::minimumClientSize);
                          }
                          c.store.setPage(page);
                          return managerShot(c);
                      },
                      [last](SnapshotContext &c) {
                          // Only the last step restores the saved frame and the shares page. It
                          // then clears the demo data, so that the next phase shoots the empty
                          // states.
                          if (!last)
                              return;
                          if (c.manager)
                              c.manager->setGeometry(c.savedFrame);
                          c.store.setPage(ManagerPage::shares);
                          c.store.clearDemo();
                      },
                      0});
    }

    // Phase 4: the empty states.
    const QList<ManagerPage> empty = {ManagerPage::shares, ManagerPage::profiles, ManagerPage::activity};
    // Each appearance is switched by its first empty page step; the empty-popover step makes no
    // switch of its own and inherits it.
    for (const auto &[label, appearance] : appearances) {
        for (qsizetype i = 0; i < empty.size(); ++i) {
            const ManagerPage page = empty.at(i);
            steps.append({QStringLiteral("empty-") + ManagerPages::rawValue(page) + QLatin1Char('-') + label, 1300,
                          [page, first = i == 0, label = label, appearance = appearance](SnapshotContext &c) -> QWidget * {
                              if (first)
                                  applyAppearance(c, label, appearance);
                              c.store.setPage(page);
                              return managerShot(c);
                          },
                          {}, 0});
        }
        steps.append({QStringLiteral("empty-popover-") + label, 1400,
                      [](SnapshotContext &c) -> QWidget * {
                          c.popover = SnapshotSurfaces::popover(c);
                          return c.popover;
                      },
                      [](SnapshotContext &c) { closeWindow(c.popover); }, 0});
    }
    return steps;
}

QStringList fileNames()
{
    QStringList names;
    // Builds the whole sequence only to read its names. Steps with an empty name write nothing and
    // are left out, so the 44 names come in run order, each with ".png".
    for (const SnapshotStep &step : sequence()) {
        if (!step.file.isEmpty())
            names.append(step.file + QStringLiteral(".png"));
    }
    return names;
}

} // namespace Snapshot
