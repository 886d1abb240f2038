#include "DemoViews.h"

#include "Theme.h"

#include <QPainter>
#include <QWidget>

namespace {

// A blank panel standing in for a view that is not connected yet.
class StandIn : public QWidget
{
public:
    StandIn(ThemeColor colour, const QSize &hint)
        : m_colour(colour)
        , m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour.resolve(this));
    }

private:
    ThemeColor m_colour;
    QSize m_hint;
};

} // namespace

namespace DemoViews {

QWidget *managerContent(ShareStore &)
{
    // SEAM: return new ManagerView(store) once the manager window is on main.
    return new StandIn(Theme::paper, QSize(1080, 680));
}

QWidget *popoverContent(ShareStore &)
{
    // SEAM: return new PopoverView(store) once the tray popup is on main.
    return new StandIn(Theme::panel, QSize(380, 460));
}

void typeAddress(const QString &)
{
    // SEAM: if (ShareEditor::demoTyping) ShareEditor::demoTyping(text); once the editor is on main.
}

} // namespace DemoViews
