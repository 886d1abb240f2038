#pragma once

#include "ShareSpec.h"

#include <QList>
#include <QString>

// How the user is told which server a line reaches: its host as saved. Where the saved
// lines reach that host on more than one port, each port is its own server (probed and
// tracked apart), so the label names the port: "127.0.0.1 stopped answering" must not
// stand for the server that still answers.
namespace ServerLabel {

QString of(const ShareSpec &line, const QList<ShareSpec> &lines);

} // namespace ServerLabel
