#pragma once

#include <QWidget>

class ShareStore;

// The desktop's top bar as the demo stage shows it: the file manager's menus on the left,
// the status icons and the clock on the right, among them our own icon (anchor
// "menuBarIcon"), drawn pressed while the demo's popup card is open. Translucent: the
// stage's backdrop shows through. Redraws whenever the store changes.
class FakeMenuBar : public QWidget
{
public:
    // From the bar's right edge to the centre of our icon; the card is centred under it.
    static constexpr int iconInset = 277;
    static constexpr int height = 30;

    explicit FakeMenuBar(ShareStore &store, QWidget *parent = nullptr);

    static bool highlighted() { return s_highlighted; }
    // Draws our icon pressed (or not) in every bar.
    static void setHighlighted(bool highlighted);

    // Our icon's symbol: the warning drive while any line needs attention.
    QString iconSymbol() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static inline bool s_highlighted = false;

    ShareStore &m_store;
    QWidget *m_icon;
};
