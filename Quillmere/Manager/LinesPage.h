#pragma once

#include <QWidget>

class BoardHeader;
class BoardLine;
class ElsewhereRow;
class EmptyLines;
class KeyedList;
class PageHeader;
class PageScrollArea;
class QPushButton;
class QStackedLayout;
class ShareStore;
class ThemedLabel;

// The Lines page: the header ("Lines", the board's summary, "Connect All", "Add Line"), the
// board (column header and one line per saved share) and "Mounted elsewhere" (volumes no
// line claims), or the empty state while both are empty. Rows are kept by id across
// publishes; each repaints only when what it draws changed.
class LinesPage : public QWidget
{
    Q_OBJECT

public:
    explicit LinesPage(ShareStore &store, QWidget *parent = nullptr);

    // "3 of 5 live · 1 need attention · route Office", or "No lines yet".
    static QString summaryOf(const ShareStore &store);

    PageHeader *header() const { return m_header; }
    QPushButton *connectAllButton() const { return m_connectAll; }
    QPushButton *addLineButton() const { return m_addLine; }
    EmptyLines *emptyState() const { return m_empty; }
    // Why Quillmere started without the saved lines; hidden when there is nothing to say.
    ThemedLabel *startNote() const { return m_startNote; }
    bool showsEmptyState() const;
    BoardHeader *boardHeader() const { return m_boardHeader; }
    KeyedList *board() const { return m_board; }
    KeyedList *elsewhere() const { return m_elsewhere; }
    BoardLine *line(const QString &name) const;

private:
    void refresh();
    QWidget *buildBoard(QWidget *parent);
    QWidget *buildElsewhere(QWidget *parent);

    ShareStore &m_store;
    PageHeader *m_header;
    QPushButton *m_connectAll;
    QPushButton *m_addLine;
    ThemedLabel *m_startNote;
    QStackedLayout *m_stack;
    EmptyLines *m_empty;
    PageScrollArea *m_scroll;
    QWidget *m_boardPanel = nullptr;
    BoardHeader *m_boardHeader = nullptr;
    KeyedList *m_board = nullptr;
    QWidget *m_elsewhereSection = nullptr;
    KeyedList *m_elsewhere = nullptr;
};
