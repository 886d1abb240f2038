#include "SettingsGeneral.h"

#include "PageHeader.h"

#include <QVBoxLayout>

namespace SettingsGeneral {

QWidget *make(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageHeader(QStringLiteral("Settings"), QString(), page));
    layout->addStretch(1);
    return page;
}

} // namespace SettingsGeneral
