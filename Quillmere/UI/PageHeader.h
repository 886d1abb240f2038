#pragma once

#include <QWidget>

class NumericText;
class QHBoxLayout;

// The header every manager page opens with: the page's title in display type, under it a
// one-line summary in small monospaced type, and on the right the page's own controls,
// sitting on the summary's baseline. Padded by Theme::pageInset left and right, 22 points
// above and 16 below; no background, no divider.
//
//   auto *header = new PageHeader(QStringLiteral("Lines"), summary);
//   header->trailingLayout()->addWidget(connectAllButton);  // controls, left to right
//   header->setSummary(newSummary);  // inside withMotion(): changed digits roll
//
// Title and summary are drawn as plain text.
class PageHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PageHeader(const QString &title, const QString &summary = QString(), QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString summary() const;
    void setSummary(const QString &summary);

    // Where the page puts its trailing controls (spacing Theme::Space::s, centred).
    QHBoxLayout *trailingLayout() const { return m_trailingLayout; }
    QWidget *trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Geometry
    {
        QRectF title;
        QRectF summary;
        double summaryBaseline = 0;
    };
    Geometry geometry() const;
    void placeTrailing();

    QString m_title;
    NumericText *m_summary;
    QWidget *m_trailing;
    QHBoxLayout *m_trailingLayout;
};
