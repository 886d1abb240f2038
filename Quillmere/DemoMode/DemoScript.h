#pragma once

#include "DemoRecorder.h"
#include "DemoTask.h"

#include <QRect>
#include <QString>

class DemoTicker;
class QWidget;
class ShareStore;

// The recorded tour: five scenes played on the demo stage and recorded into the demo
// folder, after which the process ends (status 0, or 1 after "demo failed: …" on standard
// output). Every click is a recorded click of the virtual pointer on a view anchor; the
// change that follows it is made here, through the store or the stage's windows.
namespace DemoScript {

// What the stage hands the script.
struct Stage
{
    QWidget *main = nullptr;
    QString folder;
    QRect region;
    ShareStore *store = nullptr;
    QWidget *card = nullptr;
    DemoTicker *ticker = nullptr;
    // How the recording is made and timed; the steady clock and our own windows when empty.
    DemoRecorder::Options recording;
};

inline const QString name = QStringLiteral("Quillmere demo");
// Typed into the editor: the "Projects" line's user and server with another share.
inline const QString demoAddress = QStringLiteral("smb://maya@studio-nas.local/Renders");

// Plays the script to its end and returns the process's exit status.
DemoTask<int> play(Stage stage);
// Plays it on its own and ends the process with its status.
void start(Stage stage);

} // namespace DemoScript
