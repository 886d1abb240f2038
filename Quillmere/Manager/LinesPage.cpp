#include "LinesPage.h"

#include <PageHeader.h>
#include <ShareStore.h>

#include <QVBoxLayout>

LinesPage::LinesPage(ShareStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_header(new PageHeader(QStringLiteral("Lines"), QString(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addStretch(1);
}
