#pragma once

#include "AboutView.h"
#include "Theme.h"

#include <QTabWidget>

// The Settings window's content: "General", "About" and the kit's "Updates", at a fixed
// 520 × 560 whichever tab shows.
class SettingsTabs : public QTabWidget
{
    Q_OBJECT

public:
    enum Tab { general = 0, about = 1, updates = 2 };
    static constexpr QSize FixedSize{520, 560};

    SettingsTabs(int tab, AboutView::Actions aboutActions, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawGlyphs();

    QStringList m_symbols;
    Appearance m_glyphsDrawnIn = Appearance::light;
};
