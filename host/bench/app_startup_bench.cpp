// Desktop start against its floor: a bare WebKitGTK window (1200×800, a one-line page from a
// custom scheme) and the whole application, run one after the other several times on the same
// display. For each: process start to the first contentful paint, to "usable" (the interface
// marks "varnel-usable" once the sign-in form or the frame takes input; the bare page counts its
// first paint), and PSS of the host, web and network processes once usable. Prints the medians
// and the application's ratio to the bare window. Starts its own Xvfb when there is no display.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gobject_ptr.h"
#include "platform/shell.h"
#include "sidecar/process.h"

namespace {

namespace fs = std::filesystem;
using varnel::platform::GCharPtr;
using varnel::platform::GObjectPtr;

constexpr int kRounds = 5;
constexpr const char* kBareScheme = "bench";
// Reports the first contentful paint and the interface's "usable" mark as epoch milliseconds.
constexpr const char* kObserver = R"JS(
(() => {
  const post = (kind, entry) => window.webkit.messageHandlers.bench.postMessage(
      kind + ":" + (performance.timeOrigin + entry.startTime));
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      if (entry.name === "first-contentful-paint") post("paint", entry);
  }).observe({ type: "paint", buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      if (entry.name === "varnel-usable") post("usable", entry);
  }).observe({ type: "mark", buffered: true });
})();
)JS";

double epoch_ms() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count()) /
         1000.0;
}

// This process's start in epoch milliseconds, from its start time in /proc (clock ticks since
// boot) and the current boot-time clock.
double process_start_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int index = 3; index < 22; ++index) rest >> field;  // fields 3..21
  unsigned long long ticks = 0;
  rest >> ticks;
  timespec boot{};
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  const double since_boot_ms =
      static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6;
  const double started_ms =
      static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return epoch_ms() - (since_boot_ms - started_ms);
}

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
      if (tree.contains(parent) && !tree.contains(pid)) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  std::set<int> measured;
  for (int pid : tree) {
    if (pid == ::getpid() || command_name(pid).starts_with("WebKit")) measured.insert(pid);
  }
  return measured;
}

long pss_kb() {
  long pss = 0;
  for (int pid : measured_processes()) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    std::getline(rollup, key);  // the address range line
    long value = 0;
    std::string unit;
    while (rollup >> key >> value >> unit) {
      if (key == "Pss:") pss += value;
    }
  }
  return pss;
}

// One measured start, filled in by the page's messages.
struct Run {
  double start_ms = 0;
  double paint_ms = -1;
  double usable_ms = -1;
  long pss_kb = 0;
  bool bare = false;
} run_figures;

gboolean sample_then_quit(gpointer) {
  run_figures.pss_kb = pss_kb();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void on_bench_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  GCharPtr text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  const std::string message(text ? text.get() : "");
  const auto colon = message.find(':');
  if (colon == std::string::npos) return;
  const double at = std::strtod(message.c_str() + colon + 1, nullptr) - run_figures.start_ms;
  const std::string kind = message.substr(0, colon);
  if (kind == "paint" && run_figures.paint_ms < 0) run_figures.paint_ms = at;
  if (kind == "usable" && run_figures.usable_ms < 0) run_figures.usable_ms = at;
  if (run_figures.bare && run_figures.usable_ms < 0) run_figures.usable_ms = run_figures.paint_ms;
  if (run_figures.paint_ms >= 0 && run_figures.usable_ms >= 0) {
    g_timeout_add(1000, sample_then_quit, nullptr);  // a second to settle, then the memory
  }
}

void observe(WebKitWebView* view) {
  auto* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_bench_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  using ScriptPtr = varnel::platform::GLibPtr<WebKitUserScript, webkit_user_script_unref>;
  ScriptPtr script(webkit_user_script_new(kObserver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                          nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  g_timeout_add_seconds(
      60,
      [](gpointer) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void serve_bare_page(WebKitURISchemeRequest* request, gpointer) {
  static constexpr std::string_view kPage = "<!doctype html><p>Varnel</p>";
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(kPage.data(), kPage.size(), nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), kPage.size(), "text/html");
}

int run_bare(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kBareScheme, serve_bare_page, nullptr, nullptr);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  observe(view);
  webkit_web_view_load_uri(view, "bench://page/");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  return 0;
}

// Runs one start in this process and prints "paint usable pss" on standard output.
int measure_one(int argc, char** argv, bool bare) {
  run_figures.start_ms = process_start_ms();
  run_figures.bare = bare;
  const int status =
      bare ? run_bare(argc, argv)
           : varnel::platform::run(argc, argv, [](void* view) { observe(WEBKIT_WEB_VIEW(view)); });
  if (status != 0 || run_figures.usable_ms < 0 || run_figures.pss_kb == 0) return 1;
  std::printf("%.1f %.1f %ld\n", run_figures.paint_ms, run_figures.usable_ms, run_figures.pss_kb);
  return 0;
}

struct Sample {
  double paint_ms = 0;
  double usable_ms = 0;
  double pss_mb = 0;
};

// Starts this program again as one measured start, with fresh per-user folders.
std::optional<Sample> spawn_one(const std::string& self, bool bare, const fs::path& home) {
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home);
  varnel::sidecar::SpawnSpec spec;
  spec.program = self;
  spec.args = {bare ? "--bare" : "--app"};
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with("XDG_DATA_HOME=") && !variable.starts_with("XDG_CACHE_HOME=")) {
      environment.emplace_back(variable);
    }
  }
  environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  spec.environment = std::move(environment);
  spec.pipe_stdin = false;
  spec.pipe_stderr = false;
  auto child = varnel::sidecar::spawn_child(spec);
  if (!child) return std::nullopt;
  std::string out;
  std::array<char, 256> buffer{};
  ssize_t got = 0;
  while ((got = ::read(child.value().stdout_fd.get(), buffer.data(), buffer.size())) > 0) {
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  const auto status = varnel::sidecar::wait_child(child.value().pid);
  Sample sample;
  long pss = 0;
  if (!status || !status->success() ||
      std::sscanf(out.c_str(), "%lf %lf %ld", &sample.paint_ms, &sample.usable_ms, &pss) != 3) {
    return std::nullopt;
  }
  sample.pss_mb = static_cast<double>(pss) / 1024.0;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--bare") == 0 || std::strcmp(argv[1], "--app") == 0)) {
    const bool bare = std::strcmp(argv[1], "--bare") == 0;
    int child_argc = 1;
    return measure_one(child_argc, argv, bare);
  }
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
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::array<std::vector<Sample>, 2> samples;  // bare, application
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const bool bare : {true, false}) {
      if (auto sample = spawn_one(self, bare, home)) {
        samples.at(bare ? 0 : 1).push_back(*sample);
      } else {
        ++failures;
      }
    }
  }
  if (xvfb) {
    varnel::sidecar::kill_child(xvfb->pid);
    varnel::sidecar::wait_child(xvfb->pid);
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  if (samples[0].empty() || samples[1].empty()) {
    std::printf("desktop start: no figures (%d failed starts)\n", failures);
    return 1;
  }
  const auto figure = [&](int which, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples.at(which)) values.push_back(sample.*field);
    return median(values);
  };
  const double bare_paint = figure(0, &Sample::paint_ms);
  const double app_paint = figure(1, &Sample::paint_ms);
  const double app_usable = figure(1, &Sample::usable_ms);
  const double bare_pss = figure(0, &Sample::pss_mb);
  const double app_pss = figure(1, &Sample::pss_mb);
  const std::string failed =
      failures > 0 ? " (" + std::to_string(failures) + " failed starts)" : std::string();
  std::printf("desktop start, medians of %zu bare and %zu application starts, alternating%s:\n",
              samples[0].size(), samples[1].size(), failed.c_str());
  std::printf("  %-46s %8s %12s %7s\n", "", "bare", "application", "ratio");
  std::printf("  %-46s %6.0f ms %9.0f ms %6.2fx\n", "process start -> first contentful paint",
              bare_paint, app_paint, app_paint / bare_paint);
  std::printf("  %-46s %6.0f ms %9.0f ms %6.2fx\n", "process start -> usable (sign-in form)",
              bare_paint, app_usable, app_usable / bare_paint);
  std::printf("  %-46s %6.1f MB %9.1f MB %6.2fx\n", "PSS host + web + network, at the sign-in page",
              bare_pss, app_pss, app_pss / bare_pss);
  return 0;
}
