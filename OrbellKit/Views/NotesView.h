#pragma once

#include <QPlainTextEdit>

// A release's notes: plain text, lines centred, never cut short, in a read-only view that
// grows with its text up to `maximumTextHeight` and scrolls beyond it. Only what is on
// screen is laid out, so notes of any length stay cheap.
class NotesView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int maximumTextHeight = 180;

    explicit NotesView(const QString &notes, const QFont &font, QWidget *parent = nullptr);

    // The notes as shown: every character of them, in paragraphs of bounded length (the
    // notes' own line breaks are line separators within them).
    static QString paragraphs(QStringView notes);
    // Whether all of the notes are in the view (long ones arrive over a few moments).
    bool isComplete() const { return m_pending.isEmpty(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void takeSlice();
    void fitHeight();
    void followPlaceholderColour();

    QString m_pending;
    qsizetype m_taken = 0;
};
