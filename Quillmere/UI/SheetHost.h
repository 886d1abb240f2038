#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QDialog>
class QWidget;
class SheetOverlay;

// Presents sheets on a window: QDialogs laid inside the window over its dimmed content
// (a SheetOverlay), one at a time. The manager window owns one; the share editor and the
// welcome guide are presented through it.
//
//   host->present({QStringLiteral("editor"),
//                  [=](QWidget *window) { return new ShareEditorDialog(..., window); },
//                  [=] { /* closed: clear the store's request */ }});
//
// A request whose kind differs from the open sheet's waits until that sheet closes; waiting
// requests open in the order they came, and a newer request takes the place of a waiting
// one of its kind (whose `closed` never runs). A request of the same kind as the open sheet
// replaces it, unless the open sheet holds the user's input: a dialog that sets the dynamic
// property "hasInput" to true (setProperty(SheetHost::hasInputProperty, true)) is kept and
// brought forward instead, and the new request is dropped (present() says so; its `closed`
// never runs).
//
// The host opens the dialog with QDialog::open() (no nested event loop), deletes it after
// it finished, and runs the request's `closed` callback then. A builder may return null
// (the surface does not exist): the request then counts as closed at once.
//
// While a sheet is open the rest of the window is out of reach, as under a modal dialog:
// its other parts are disabled (no clicks, keys, Tab or shortcuts reach them) and the
// sheet has the keyboard focus. A window too small for the sheet grows to fit it, as far
// as its screen allows; the sheet scrolls in what is left. When the last sheet closes,
// the focus goes back where it was.
class SheetHost : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *hasInputProperty = "hasInput";

    struct Request
    {
        QString kind;
        std::function<QDialog *(QWidget *window)> build;
        std::function<void()> closed;
    };

    enum class Outcome { presented, waiting, replacing, keptOpen };

    explicit SheetHost(QWidget *window);

    // The host of `widget`'s window, made there on first use: anything shown in a window
    // presents its sheets and confirmations through this one host.
    static SheetHost *of(QWidget *widget);

    Outcome present(Request request);
    // Closes the open sheet of `kind` (as rejected) and drops waiting requests of that kind.
    void dismiss(const QString &kind);

    QDialog *current() const { return m_current; }
    // Brings the window forward with the keyboard focus in the open sheet, if any.
    void bringForward();
    QString currentKind() const { return m_current ? m_currentKind : QString(); }
    qsizetype waiting() const { return m_waiting.size(); }
    // True while a sheet of `kind` is open or waiting.
    bool has(const QString &kind) const;

    static bool holdsInput(const QDialog *dialog);

Q_SIGNALS:
    void presented(QDialog *sheet);
    void finished(const QString &kind);

private:
    void open(Request request);
    void sheetFinished(QDialog *sheet);
    void focusSheet();
    void fitWindow();
    // Blocks the rest of the window while the first sheet opens, and frees it after the last.
    void block();
    void unblock();

    QWidget *m_window;
    SheetOverlay *m_overlay = nullptr;
    QPointer<QWidget> m_focusBefore;
    QList<QPointer<QWidget>> m_blocked;
    bool m_blocking = false;
    QPointer<QDialog> m_current;
    QString m_currentKind;
    std::function<void()> m_currentClosed;
    QList<Request> m_waiting;
};
