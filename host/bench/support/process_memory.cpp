/*
 * Reads process figures from Linux's /proc: when this process started, as epoch milliseconds, and
 * how much memory it and its WebKit descendants use. The memory sum walks the process tree afresh
 * on each call, so it covers the processes alive at that moment.
 */
#include "support/process_memory.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace varnel::bench {

namespace {

namespace fs = std::filesystem;

std::string command_name(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// This process and the WebKit processes below it (web and network), not the AI runtime.
std::set<int> measured_processes() {
  std::set<int> tree = {::getpid()};
  bool grew = true;
  // /proc may list a child before its parent, so passes repeat until one adds nothing.
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The name in parentheses may itself hold spaces or parentheses, so fields are counted from
      // the last one. A process that has just ended gives an empty line and is skipped.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      int parent = 0;
      rest >> state >> parent;
      const int pid = std::stoi(name);
      if (tree.contains(parent) && !tree.contains(pid)) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  std::set<int> measured;
  for (int pid : tree) {
    // The kernel cuts comm to 15 characters, so a prefix is compared rather than a full name.
    if (pid == ::getpid() || command_name(pid).starts_with("WebKit")) measured.insert(pid);
  }
  return measured;
}

}  // namespace

double epoch_ms() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count()) /
         1000.0;
}

// From this process's start time in /proc (clock ticks since boot) and the boot-time clock.
double process_start_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  // Skips 19 fields, leaving field 22, the start time, next.
  for (int index = 3; index < 22; ++index) rest >> field;  // fields 3..21
  unsigned long long ticks = 0;
  rest >> ticks;
  timespec boot{};
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  const double since_boot_ms =
      static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6;
  const double started_ms =
      static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  // With 100 ticks a second, 500,000 ticks are 5,000,000 ms; at 5,000,250 ms since boot, the
  // process started 250 ms ago.
  return epoch_ms() - (since_boot_ms - started_ms);
}

// PSS divides each shared page among its users, so summing over processes does not count shared
// memory twice.
long pss_kb() {
  long pss = 0;
  for (int pid : measured_processes()) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    std::getline(rollup, key);  // the address range line
    long value = 0;
    std::string unit;
    // Exact comparison leaves out keys such as Pss_Anon:. A file that cannot be read adds nothing.
    while (rollup >> key >> value >> unit) {
      if (key == "Pss:") pss += value;
    }
  }
  return pss;
}

}  // namespace varnel::bench
