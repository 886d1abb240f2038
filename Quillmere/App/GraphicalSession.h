#pragma once

// Whether this process can open windows: an X display, a Wayland socket, or a Qt platform
// chosen explicitly (the developer modes run on the offscreen one). Asked before the
// application object exists, since Qt aborts when it finds no display at all.
namespace GraphicalSession {

bool available();

// The sentence printed when there is none.
const char *missingMessage();

} // namespace GraphicalSession
