#pragma once
// Runs work on the GTK main loop from any thread.
#include <functional>

namespace varnel::platform {

void on_main_thread(std::function<void()> work);

}  // namespace varnel::platform
