#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class MotionValue;
class QAbstractButton;
class QWidget;

// A button's label (symbol and text) that changes as one symbol replacing another: inside a
// withMotion() change the old symbol shrinks away while the new one grows into its place
// and the texts cross-fade (under reduce motion they only cross-fade); outside one, or
// while the button is out of sight, the label simply changes. The Quillmere button styles
// draw the swap. Lives as a child of its button, so it goes with it.
class LabelSwap : public QObject
{
    Q_OBJECT

public:
    // Gives `button` this text and symbol ("bell", "checkmark"; empty for none).
    static void set(QAbstractButton *button, const QString &text, const QString &symbol);
    static const LabelSwap *find(const QWidget *button);

    bool isRunning() const;
    // 0 the old label alone, 1 the new one.
    double progress() const;
    // Whether the symbols scale as they swap (not under reduce motion).
    bool scales() const { return m_scales; }
    const QString &previousText() const { return m_previousText; }
    const QIcon &previousIcon() const { return m_previousIcon; }
    MotionValue *motion() const { return m_progress; }

private:
    explicit LabelSwap(QAbstractButton *button);

    QString m_symbol;
    QString m_previousText;
    QIcon m_previousIcon;
    bool m_scales = true;
    MotionValue *m_progress;
};
