#pragma once
// The GTK 3 + WebKitGTK window shell: builds the window "main" on the embedded interface, runs
// the event loop, and stops the AI runtime on exit. Returns the process's exit status.
namespace varnel::platform {

int run(int argc, char** argv);

}  // namespace varnel::platform
