#include "SettingsGeneral.h"

#include "Theme.h"
#include "ThemeText.h"

#include <QVBoxLayout>

namespace SettingsGeneral {

QWidget *make(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(Theme::pageInset, 22, Theme::pageInset, 16);
    layout->addWidget(new ThemeText(QStringLiteral("Settings"), Theme::Typo::title(), Theme::ink, page));
    layout->addStretch(1);
    return page;
}

} // namespace SettingsGeneral
