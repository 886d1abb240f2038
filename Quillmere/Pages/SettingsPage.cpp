/*
 * Stacks the page header over a SettingsForm bound to the given store, with the form taking all
 * spare height; painting draws nothing and only lets ThemedPalette follow the theme.
 */
#include "SettingsPage.h"

#include "PageHeader.h"
#include "PageTexts.h"
#include "SettingsForm.h"
#include "ThemedPalette.h"

#include <QVBoxLayout>

SettingsPage::SettingsPage(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_header(new PageHeader(PageTexts::settingsTitle, PageTexts::settingsSummary, this))
    , m_form(new SettingsForm(&store, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_form, 1);
}

void SettingsPage::paintEvent(QPaintEvent *)
{
    ThemedPalette::followInPaint(this);
}
