// The program's identity towards the desktop.
#pragma once

namespace vx {

// Names the application "Vornexa Manager". No display name is set: the platform would
// append it to every window caption ("Vornexa Manager v2.0 — Vornexa Manager").
void SetApplicationTitle();

}  // namespace vx
