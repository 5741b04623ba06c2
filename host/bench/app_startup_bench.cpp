// The whole application: time from process start to the first contentful paint of the embedded
// interface, and peak memory of the host plus its web processes (PSS and RSS summed) over the
// first seconds. Starts its own Xvfb when there is no display.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/gobject_ptr.h"
#include "platform/shell.h"
#include "sidecar/process.h"

namespace {

namespace fs = std::filesystem;

const double process_start_ms =
    static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count()) /
    1000.0;

struct Figures {
  double first_paint_ms = -1;
  long peak_pss_kb = 0;
  long peak_rss_kb = 0;
  int samples = 0;
  WebKitWebView* view = nullptr;
} figures;

// This process and every process below it (the web and network processes).
std::set<int> process_tree() {
  std::set<int> tree = {::getpid()};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      int parent = 0;
      rest >> state >> parent;
      const int pid = std::stoi(name);
      if (tree.count(parent) && !tree.count(pid)) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  return tree;
}

void sample_memory() {
  long pss = 0;
  long rss = 0;
  for (int pid : process_tree()) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    std::getline(rollup, key);  // the address range line
    long value = 0;
    std::string unit;
    while (rollup >> key >> value >> unit) {
      if (key == "Pss:") pss += value;
      if (key == "Rss:") rss += value;
    }
  }
  figures.peak_pss_kb = std::max(figures.peak_pss_kb, pss);
  figures.peak_rss_kb = std::max(figures.peak_rss_kb, rss);
  ++figures.samples;
}

gboolean sample_then_quit(gpointer) {
  sample_memory();
  if (figures.samples < 30) return G_SOURCE_CONTINUE;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void on_paint_checked(GObject* view, GAsyncResult* result, gpointer);

gboolean check_paint(gpointer) {
  sample_memory();
  webkit_web_view_evaluate_javascript(
      figures.view,
      "(() => { const p = performance.getEntriesByName('first-contentful-paint')[0];"
      " return p ? performance.timeOrigin + p.startTime : 0; })()",
      -1, nullptr, nullptr, nullptr, on_paint_checked, nullptr);
  return G_SOURCE_REMOVE;
}

void on_paint_checked(GObject* view, GAsyncResult* result, gpointer) {
  varnel::platform::GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
  const double painted = value ? jsc_value_to_double(value.get()) : 0;
  if (painted > 0) {
    figures.first_paint_ms = painted - process_start_ms;
    g_timeout_add(100, sample_then_quit, nullptr);  // three more seconds of memory samples
    return;
  }
  g_timeout_add(10, check_paint, nullptr);
}

gboolean give_up(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<varnel::sidecar::SpawnedChild> xvfb;
  if (!std::getenv("DISPLAY")) {
    varnel::sidecar::SpawnSpec spec;
    spec.program = "Xvfb";
    spec.args = {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    spec.pipe_stdin = false;
    spec.pipe_stderr = false;
    auto started = varnel::sidecar::spawn_child(spec);
    if (!started) {
      std::fprintf(stderr, "app_startup_bench: cannot start Xvfb: %s\n", started.error().c_str());
      return 1;
    }
    xvfb = std::move(started.value());
    std::string number;
    char c = 0;
    while (::read(xvfb->stdout_fd.get(), &c, 1) == 1 && c != '\n') number += c;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  const fs::path home =
      fs::temp_directory_path() / ("varnel-app-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

  const int status = varnel::platform::run(argc, argv, [](void* view) {
    figures.view = WEBKIT_WEB_VIEW(view);
    g_timeout_add(10, check_paint, nullptr);
    g_timeout_add_seconds(60, give_up, nullptr);
  });

  if (xvfb) {
    varnel::sidecar::kill_child(xvfb->pid);
    varnel::sidecar::wait_child(xvfb->pid);
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  if (figures.first_paint_ms < 0) {
    std::printf("whole application: no first paint within 60 s\n");
    return 1;
  }
  std::printf("whole application (host + web processes):\n");
  std::printf("  time to first contentful paint of the embedded interface: %.0f ms\n",
              figures.first_paint_ms);
  std::printf("  peak memory over %d samples: %.1f MB PSS, %.1f MB RSS summed\n", figures.samples,
              static_cast<double>(figures.peak_pss_kb) / 1024.0,
              static_cast<double>(figures.peak_rss_kb) / 1024.0);
  return status;
}
