#pragma once
// The GTK 3 + WebKitGTK window shell: builds the window "main" on the embedded interface, runs
// the event loop, and stops the AI runtime on exit. Returns the process's exit status.
#include <functional>

namespace varnel::platform {

// `on_view` (for measuring harnesses) receives the WebKitWebView once the window shows.
int run(int argc, char** argv, const std::function<void(void* web_view)>& on_view = {});

}  // namespace varnel::platform
