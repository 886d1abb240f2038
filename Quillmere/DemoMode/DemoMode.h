#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

class QWidget;

// The scripted demo (QUILLMERE_DEMO_DIR): a 1440 × 900 stage centred on the primary screen
// with an imitation top bar, a card playing the tray popup and the manager window, on the
// store's demo data with moving latencies; a script plays five scenes on it and records
// them into the folder the variable names, then ends the process. Nothing is probed,
// resolved or mounted, and nothing is written outside that folder. Main thread only.
namespace DemoMode {

// Server keys the ticker leaves alone; the script keeps a server quiet while it drops it.
extern QSet<QString> quiet;

// The stage's windows once run() has built them: top bar, card, main window.
const QList<QWidget *> &windows();

// Builds the stage and starts the ticker and the script; false (and nothing done) when
// QUILLMERE_DEMO_DIR is not set.
bool run();

// The stage on a screen of `screen` geometry: 1440 × 900, centred, possibly past its edges.
QRect stageFor(const QRect &screen);

// Fades `window` in while it drops `from` points into its place.
void show(QWidget *window, double from);
// Fades `window` out, then hides it; its place is kept for the next show().
void hide(QWidget *window);
// Raises the main window and asks for the focus (it draws as focused either way).
void bringToFront();
// Lays every visible window out again, so that every view anchor reports where it is now.
void refreshAnchors();

} // namespace DemoMode
