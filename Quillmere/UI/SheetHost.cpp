#include "SheetHost.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
        m_current->raise();
        m_current->activateWindow();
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

void SheetHost::open(Request request)
{
    QDialog *sheet = request.build ? request.build(m_window) : nullptr;
    if (!sheet) {
        if (request.closed)
            request.closed();
        if (!m_waiting.isEmpty())
            open(m_waiting.takeFirst());
        return;
    }
    m_current = sheet;
    m_currentKind = request.kind;
    m_currentClosed = request.closed;
    if (sheet->parentWidget() != m_window)
        sheet->setParent(m_window, sheet->windowFlags());
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] { sheetFinished(sheet); });
    // A request made while the window was hidden arrives as the window shows, before the
    // window has appeared on screen. A compositor binds a dialog to its window as the
    // dialog appears (on Wayland), so the sheet waits for the window to be there.
    const QWindow *window = m_window->windowHandle();
    if (m_window->isVisible() && (!window || !window->isVisible())) {
        QMetaObject::invokeMethod(
            this,
            [this, sheet = QPointer<QDialog>(sheet)] {
                if (sheet && sheet == m_current)
                    show(sheet);
            },
            Qt::QueuedConnection);
        return;
    }
    show(sheet);
}

void SheetHost::show(QDialog *sheet)
{
    sheet->open();
    Q_EMIT presented(sheet);
}

void SheetHost::sheetFinished(QDialog *sheet)
{
    if (sheet != m_current)
        return;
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
    if (!m_current && !m_waiting.isEmpty())
        open(m_waiting.takeFirst());
}
