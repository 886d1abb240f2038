#pragma once

// SIGTERM, SIGINT and SIGHUP quit the application through its event loop, so that a
// logout or a `kill` ends it as the Quit command does (and a staged update installs).
namespace QuitOnSignals {

// Once per process; later calls do nothing. Needs a QCoreApplication.
void install();

} // namespace QuitOnSignals
