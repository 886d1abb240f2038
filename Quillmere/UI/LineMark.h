#pragma once

#include <QWidget>

// The application's small glyph of a line: a brand-gradient stroke from a filled node to a
// ring, 1.5 times as wide as it is high, the same in light and dark.
class LineMark : public QWidget
{
    Q_OBJECT

public:
    explicit LineMark(double size = 16, QWidget *parent = nullptr);

    double glyphSize() const { return m_size; }
    void setGlyphSize(double size);

    // The glyph's measures for a height `h`.
    struct Geometry
    {
        double width = 0;
        double mid = 0;
        double nodeRadius = 0;
        double strokeWidth = 0;
        double ringWidth = 0;
        QPointF strokeFrom;
        QPointF strokeTo;
        QRectF leftNode;
        QRectF rightNode;

        bool operator==(const Geometry &) const = default;
    };
    static Geometry geometry(double h);
    // Draws the glyph into `rect` (its height sets the size).
    static void paint(QPainter *painter, const QRectF &rect);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
};
