#pragma once

// The scripted demo, run by the launch sequence when QUILLMERE_DEMO_DIR is set: it takes
// the process over and ends it when the recording is written.
namespace DemoBridge {

void run();

} // namespace DemoBridge
