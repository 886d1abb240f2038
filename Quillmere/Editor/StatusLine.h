#pragma once

#include "ThemedLabel.h"

#include <optional>

class MotionValue;

// The line under the parsed parts: what the address still lacks, "Ready to save", or the
// hint. The text cross-fades to a new one when the problem changes (a problem coming,
// going or reworded); moving between "Ready to save" and the hint changes it at once.
class StatusLine : public ThemedLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // `problem` is the verdict's sentence, none when there is nothing to mend.
    void setStatus(const QString &text, ThemeColor color, const std::optional<QString> &problem);
    bool isFading() const;
    // The running cross-fade: 0 the old text alone, 1 the new one.
    MotionValue *fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintText(QPainter *painter, const QString &text, ThemeColor color, double opacity) const;

    std::optional<QString> m_problem;
    QString m_previousText;
    ThemeColor m_previousColor;
    MotionValue *m_fade;
};
