#include "NotesView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// A paragraph is laid out whole once any of it is on screen; longer ones are broken after
// a space (or, without one, anywhere) into paragraphs of about this many characters.
constexpr qsizetype longestParagraph = 2000;
// Long notes go into the view a slice at a time, one slice per pass of the event loop.
constexpr qsizetype slice = 64 * 1024;

// Where the slice of `notes` from `from` ends: at a line break (which the paragraph break
// between slices then stands for), else after a space, else anywhere. The second value is
// where the next slice starts.
std::pair<qsizetype, qsizetype> sliceEnd(QStringView notes, qsizetype from)
{
    if (notes.size() - from <= slice)
        return {notes.size(), notes.size()};
    const QStringView window = notes.mid(from, slice);
    if (const qsizetype lineBreak = window.lastIndexOf(u'\n'); lineBreak > 0)
        return {from + lineBreak, from + lineBreak + 1};
    qsizetype at = slice - 1;
    while (at > 0 && !window[at].isSpace())
        --at;
    const qsizetype end = at > 0 ? from + at + 1 : from + slice;
    return {end, end};
}

} // namespace

NotesView::NotesView(const QString &notes, const QFont &font, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("notes"));
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setFont(font);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    followPlaceholderColour();
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(0);
    m_pending = notes;
    const auto [end, next] = sliceEnd(m_pending, 0);
    setPlainText(paragraphs(QStringView(m_pending).left(end)));
    m_taken = next;
    if (m_taken < m_pending.size())
        QMetaObject::invokeMethod(this, &NotesView::takeSlice, Qt::QueuedConnection);
    else
        m_pending.clear();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().lineSpacing());
}

QString NotesView::paragraphs(QStringView notes)
{
    // The notes' own line breaks become line separators inside a paragraph, so that
    // thousands of short lines do not cost thousands of paragraphs; a paragraph ends once
    // it is long enough, at its last line break, else after its last space, else anywhere.
    QString lines = notes.toString();
    lines.replace(u'\n', QChar::LineSeparator);
    const QStringView text(lines);
    QString shown;
    shown.reserve(text.size() + text.size() / longestParagraph + 1);
    qsizetype start = 0;
    while (text.size() - start > longestParagraph) {
        const qsizetype end = start + longestParagraph;
        qsizetype at = text.mid(start, longestParagraph).lastIndexOf(QChar::LineSeparator);
        if (at >= 0) {
            at += start;
            shown += text.mid(start, at - start);
            start = at + 1;
        } else {
            at = end - 1;
            while (at >= start && !text[at].isSpace())
                --at;
            const qsizetype next = at >= start ? at + 1 : end;
            shown += text.mid(start, next - start);
            start = next;
        }
        shown += u'\n';
    }
    shown += text.mid(start);
    return shown;
}

void NotesView::takeSlice()
{
    const auto [end, next] = sliceEnd(m_pending, m_taken);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u'\n' + paragraphs(QStringView(m_pending).mid(m_taken, end - m_taken)));
    m_taken = next;
    if (m_taken < m_pending.size()) {
        QMetaObject::invokeMethod(this, &NotesView::takeSlice, Qt::QueuedConnection);
    } else {
        m_pending.clear();
    }
}

void NotesView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // The desktop's light and dark palettes are swapped in at run time.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        followPlaceholderColour();
}

// The notes are drawn in the palette's placeholder colour.
void NotesView::followPlaceholderColour()
{
    QPalette colours = palette();
    bool changed = false;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor placeholder = colours.color(group, QPalette::PlaceholderText);
        if (colours.color(group, QPalette::Text) != placeholder) {
            colours.setColor(group, QPalette::Text, placeholder);
            changed = true;
        }
    }
    // Setting the palette sends another change event; only a real change sets it.
    if (changed)
        setPalette(colours);
}

void NotesView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

// As tall as the text, up to the limit: only the paragraphs within it are laid out.
void NotesView::fitHeight()
{
    const auto *layout = document()->documentLayout();
    qreal height = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && height <= maximumTextHeight;
         block = block.next())
        height += layout->blockBoundingRect(block).height();
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    const int wanted = std::min<int>(qCeil(height), maximumTextHeight) + margins;
    if (wanted != this->height())
        setFixedHeight(wanted);
}
