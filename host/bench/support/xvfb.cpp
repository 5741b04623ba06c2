/*
 * Spawns an Xvfb server when the environment names no display, learns its number over a pipe and
 * exports it for this process and its later children.
 */
#include "support/xvfb.h"

#include <stdlib.h>
#include <unistd.h>

namespace varnel::bench {

Xvfb::~Xvfb() {
  if (server_) {
    sidecar::kill_child(server_->pid);
    sidecar::wait_child(server_->pid);
  }
}

std::string Xvfb::ensure_display() {
  // An inherited display wins; server_ then stays empty and the destructor has nothing to stop.
  if (std::getenv("DISPLAY")) return "";
  sidecar::SpawnSpec spec;
  spec.program = "Xvfb";
  // Descriptor 1 is the child's stdout, which stays piped for the read below.
  spec.args = {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  spec.pipe_stdin = false;
  spec.pipe_stderr = false;
  auto started = sidecar::spawn_child(spec);
  if (!started) return "cannot start Xvfb: " + started.error();
  server_ = std::move(started.value());
  // -displayfd prints the display number once the server accepts clients.
  std::string number;
  char c = 0;
  while (::read(server_->stdout_fd.get(), &c, 1) == 1 && c != '\n') number += c;
  // Empty when the server exited before printing; otherwise "99" becomes ":99".
  if (number.empty()) return "Xvfb printed no display number";
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  return "";
}

}  // namespace varnel::bench
