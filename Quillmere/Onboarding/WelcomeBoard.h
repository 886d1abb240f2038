#pragma once

#include <LatencySample.h>
#include <LineContinuity.h>

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// The still demo board at the top of each page of the welcome guide, drawn with the
// application's own parts. It reads nothing of the store and holds no state.
namespace WelcomeBoard {

// The illustration of a page: the board (0), a line coming back (1), a route (2), and the
// signal log for any other index.
QWidget *hero(int page);

// One demo row: a protocol tag, the line's name and its signal line.
QWidget *heroLine(const QString &tag, const QString &name, const QList<LatencySample> &samples,
                  LineContinuity continuity, const std::optional<QString> &stamp);

} // namespace WelcomeBoard
