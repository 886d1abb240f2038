// Time to paint one board's worth of signal lines: 50 lines of 40 samples each.
#include <SignalLine.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// The number of lines also sets the image height: 50 strips of 30 px give 1500 px.
constexpr int boardLines = 50;
const QSize lineSize(480, 30);

QList<SignalLine::Params> board()
{
    // A fixed start time makes every run build the same board.
    const QDateTime start(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
    const LineContinuity continuities[] = {LineContinuity::solid, LineContinuity::dashed, LineContinuity::broken,
                                           LineContinuity::dotted};
    QList<SignalLine::Params> lines;
    for (int line = 0; line < boardLines; ++line) {
        const LineContinuity continuity = continuities[line % 4];
        QList<LatencySample> samples;
        for (int i = 0; i < 40; ++i) {
            std::optional<double> ms = 10 + line + 4 * std::sin(0.7 * i + line) + 2 * std::cos(1.9 * i);
            // Broken lines lose samples 31–39, and dashed lines lose samples 5, 16, 27 and 38.
            if ((continuity == LineContinuity::broken && i > 30) || (continuity == LineContinuity::dashed && i % 11 == 5)) {
                ms.reset();
            }
            // Samples are 15 s apart, so 40 of them span 585 s.
            samples.append(LatencySample{start.addSecs(15 * i), ms});
        }
        // Only broken lines carry the optional label.
        lines.append(SignalLine::Params{samples, continuity, 40,
                                        continuity == LineContinuity::broken ? std::optional<QString>(QStringLiteral("▼ 09:05"))
                                                                             : std::nullopt,
                                        1.7, 4});
    }
    return lines;
}

} // namespace

class bench_signalline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintBoard()
    {
        const QList<SignalLine::Params> lines = board();
        QImage image(lineSize.width(), lineSize.height() * boardLines, QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::paper.resolve(Appearance::light));
        // The painter and the image are made outside QBENCHMARK, so only the painting is timed.
        QPainter painter(&image);
        QBENCHMARK {
            for (int i = 0; i < lines.size(); ++i) {
                // Save and restore keep each translation to its own line; without them the offsets
                // would add up down the image.
                painter.save();
                painter.translate(0, i * lineSize.height());
                SignalLine::paint(&painter, lines.at(i), QSizeF(lineSize), SignalLine::phaseAt(1.25), Appearance::light);
                painter.restore();
            }
        }
    }

    void renderBoardWidgets()
    {
        QWidget boardWidget;
        // The layout and the line widgets added to it belong to boardWidget and are deleted with
        // it.
        auto *column = new QVBoxLayout(&boardWidget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const SignalLine::Params &params : board()) {
            auto *line = new SignalLine;
            line->setParams(params);
            line->setFixedSize(lineSize);
            column->addWidget(line);
        }
        // The layout is activated before sizeHint is read, so the size covers all 50 fixed-size
        // lines.
        boardWidget.layout()->activate();
        boardWidget.resize(boardWidget.sizeHint());
        QImage image(boardWidget.size(), QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK {
            image.fill(Qt::white);
            boardWidget.render(&image);
        }
    }
};

QTEST_MAIN(bench_signalline)
#include "bench_signalline.moc"
