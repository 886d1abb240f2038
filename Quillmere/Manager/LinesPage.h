#pragma once

#include <QWidget>

class PageHeader;
class ShareStore;

// The Lines page: the board of every saved line, and the volumes mounted elsewhere.
class LinesPage : public QWidget
{
    Q_OBJECT

public:
    explicit LinesPage(ShareStore &store, QWidget *parent = nullptr);

    PageHeader *header() const { return m_header; }

private:
    ShareStore &m_store;
    PageHeader *m_header;
};
