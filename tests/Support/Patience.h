#pragma once

// How long a test waits for what must come: a signal, a process, a file, a download. A busy
// machine (two shared cores, the sanitizers) takes many times as long as a quiet one and must
// still pass, so a wait fails only when what it waits for does not come at all. QtTest's own
// short defaults (QTRY_* five seconds, QSignalSpy::wait five seconds) are not for such waits.
namespace Patience {
inline constexpr int ms = 2 * 60 * 1000;
}
