#pragma once

// The scripted demo, run by the launch sequence when QUILLMERE_DEMO_DIR is set. Until the
// demo is linked in it does nothing and the application idles.
namespace DemoBridge {

void run();

} // namespace DemoBridge
