#pragma once
// Asks the system's EGL which device a surfaceless display, the kind WebKit's
// web process draws on, would render with.

namespace shell {

// True when the machine has no GPU render node, or when the device
// positively says it renders in software; false when it is a GPU or when it
// cannot be told, so a machine with a GPU keeps its acceleration.
bool gl_renders_in_software();

}  // namespace shell
