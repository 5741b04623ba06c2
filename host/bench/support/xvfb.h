#pragma once
// A virtual X display for a benchmark run without one: started when DISPLAY is unset (and then
// set to it), killed and reaped when the owner goes.
#include <optional>
#include <string>

#include "sidecar/process.h"

namespace varnel::bench {

class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb();

  // Answers "" when a display is there (already, or started now), else why not.
  std::string ensure_display();

 private:
  std::optional<sidecar::SpawnedChild> server_;
};

}  // namespace varnel::bench
