#pragma once

#include <QHash>
#include <QRectF>
#include <QString>

#include <optional>

class QWidget;

// Named rectangles on the screen: the current frame, in global coordinates, of each view
// marked with an anchor id. The scripted demo aims its pointer at them. Main thread only.
//
// Entries are written whenever a marked widget is shown, moved or resized inside a
// window, and are never removed: a hidden or deleted widget keeps its last rectangle.
class DemoAnchors
{
public:
    static DemoAnchors &shared();

    const QHash<QString, QRectF> &frames() const { return m_frames; }
    std::optional<QRectF> frame(const QString &id) const;
    void report(const QString &id, const QRectF &frame) { m_frames.insert(id, frame); }

    // Reports `widget`'s frame under `id` now, and again after every move, resize or
    // show of the widget or its window. Calling it again on the same widget changes its id.
    static void mark(QWidget *widget, const QString &id);
    // Reports every marked widget inside `window` again, e.g. after the window moved.
    static void refresh(QWidget *window);

private:
    DemoAnchors() = default;
    QHash<QString, QRectF> m_frames;
};

// Marks `widget` with `id` (see DemoAnchors::mark).
inline void demoAnchor(QWidget *widget, const QString &id)
{
    DemoAnchors::mark(widget, id);
}
