/*
 * present either opens a request, queues it, keeps the open sheet or replaces it. open builds the
 * dialog, places it in the SheetOverlay, disables the rest of the window, gives the sheet focus
 * and grows the window. Each sheet's finished signal leads to sheetFinished. It clears m_current,
 * m_currentKind and m_currentClosed together, runs the callback, then opens the next waiting
 * request or unblocks. m_blocking keeps block and unblock paired across a run of sheets, so the
 * focus saved before the first sheet comes back after the last one.
 */
#include "SheetHost.h"

#include "SheetOverlay.h"

#include <QDialog>
#include <QScreen>
#include <QWidget>

#include <utility>

SheetHost::SheetHost(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

bool SheetHost::holdsInput(const QDialog *dialog)
{
    return dialog && dialog->property(hasInputProperty).toBool();
}

SheetHost *SheetHost::of(QWidget *widget)
{
    QWidget *window = widget->window();
    // Only a host parented directly on the window counts, which is what this function creates.
    if (auto *host = window->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SheetHost(window);
}

SheetHost::Outcome SheetHost::present(Request request)
{
    // The sheet follows the latest request: an older one of the same kind never opens.
    m_waiting.removeIf([&](const Request &waiting) { return waiting.kind == request.kind; });
    if (!m_current) {
        open(std::move(request));
        return Outcome::presented;
    }
    if (request.kind != m_currentKind) {
        m_waiting.append(std::move(request));
        return Outcome::waiting;
    }
    if (holdsInput(m_current)) {
        // m_window may not be top-level, so the top-level window is the one activated.
        m_window->window()->activateWindow();
        focusSheet();
        return Outcome::keptOpen;
    }
    // Same kind, nothing typed: the new request takes the open sheet's place.
    m_waiting.prepend(std::move(request));
    m_current->reject();
    return Outcome::replacing;
}

bool SheetHost::has(const QString &kind) const
{
    if (m_current && m_currentKind == kind)
        return true;
    for (const Request &request : m_waiting) {
        if (request.kind == kind)
            return true;
    }
    return false;
}

void SheetHost::dismiss(const QString &kind)
{
    // Walks backwards, so takeAt never shifts an entry that is still to be visited. Dismissed
    // requests do run their closed callback.
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting.at(i).kind == kind) {
            const Request dropped = m_waiting.takeAt(i);
            if (dropped.closed)
                dropped.closed();
        }
    }
    if (m_current && m_currentKind == kind)
        m_current->reject();
}

void SheetHost::bringForward()
{
    if (!m_current)
        return;
    const QWidget *focus = m_window->window()->focusWidget();
    // The focus moves only when it lies outside the sheet, so a control already focused inside it
    // keeps the focus.
    if (!focus || !(focus == m_current || m_current->isAncestorOf(focus)))
        focusSheet();
}

void SheetHost::open(Request request)
{
    QDialog *sheet = request.build ? request.build(m_window) : nullptr;
    // With no builder, or a null dialog, the request counts as closed and the next waiting one is
    // tried. This recurses until a sheet opens or the queue is empty, and the window is unblocked
    // only if nothing is open.
    if (!sheet) {
        if (request.closed)
            request.closed();
        if (!m_waiting.isEmpty())
            open(m_waiting.takeFirst());
        else if (!m_current)
            unblock();
        return;
    }
    m_current = sheet;
    m_currentKind = request.kind;
    m_currentClosed = request.closed;
    // The focus is saved only before the first sheet of a run; later sheets would otherwise save a
    // widget inside the blocked window.
    if (!m_blocking)
        m_focusBefore = m_window->window()->focusWidget();
    if (!m_overlay)
        m_overlay = new SheetOverlay(m_window);
    m_overlay->hold(sheet);
    // The captured pointer lets sheetFinished ignore a late signal from a sheet that is no longer
    // current.
    connect(sheet, &QDialog::finished, this, [this, sheet] { sheetFinished(sheet); });
    sheet->open();
    focusSheet();
    block();
    fitWindow();
    Q_EMIT presented(sheet);
}

void SheetHost::focusSheet()
{
    QDialog *sheet = m_current;
    const auto takes = [sheet](const QWidget *widget) {
        return sheet->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(sheet);
    };
    // Where the dialog put its focus (a field, a default button), else its first control.
    QWidget *target = sheet->focusWidget();
    if (!target || !takes(target)) {
        target = sheet;
        // Follows the focus chain round to the sheet itself. If no widget inside takes Tab, the
        // sheet gets the focus.
        for (QWidget *widget = sheet->nextInFocusChain(); widget != sheet; widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && takes(widget)) {
                target = widget;
                break;
            }
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void SheetHost::block()
{
    if (m_blocking)
        return;
    m_blocking = true;
    const QList<QWidget *> parts = m_window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *part : parts) {
        // Parts that are already disabled are skipped, so unblock never enables something that was
        // disabled elsewhere.
        if (part == m_overlay || part->isWindow() || !part->isEnabled())
            continue;
        part->setEnabled(false);
        m_blocked.append(part);
    }
}

void SheetHost::unblock()
{
    if (!m_blocking)
        return;
    m_blocking = false;
    for (const QPointer<QWidget> &part : std::as_const(m_blocked)) {
        if (part)
            part->setEnabled(true);
    }
    m_blocked.clear();
    if (m_overlay)
        m_overlay->release();
    // The saved widget is cleared here, so a later unblock cannot move the focus there again.
    const QPointer<QWidget> before = std::exchange(m_focusBefore, nullptr);
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
}

void SheetHost::fitWindow()
{
    if (!m_window->isWindow())
        return;
    const QSize size = m_window->size();
    // For example, a window of 800×600 with a needed size of 900×700 grows to 900×700, capped by
    // the screen's free area less the frame. expandedTo(size) then makes sure the window never
    // shrinks.
    QSize grown = size.expandedTo(m_overlay->neededSize());
    if (grown == size)
        return;
    if (const QScreen *screen = m_window->screen()) {
        const QSize frame = m_window->frameGeometry().size() - size;
        grown = grown.boundedTo(screen->availableGeometry().size() - frame);
    }
    m_window->resize(grown.boundedTo(m_window->maximumSize()).expandedTo(size));
}

void SheetHost::sheetFinished(QDialog *sheet)
{
    if (sheet != m_current)
        return;
    // The state is copied and cleared before the callbacks run. A closed or finished handler that
    // presents again then finds no current sheet and opens its sheet at once.
    const QString kind = m_currentKind;
    const std::function<void()> closed = std::move(m_currentClosed);
    m_current = nullptr;
    m_currentKind.clear();
    m_currentClosed = nullptr;
    sheet->hide();
    sheet->deleteLater();
    if (closed)
        closed();
    Q_EMIT finished(kind);
    // A handler may already have opened a sheet, so the queue is used only if none is open.
    if (!m_current && !m_waiting.isEmpty())
        open(m_waiting.takeFirst());
    if (!m_current)
        unblock();
}
