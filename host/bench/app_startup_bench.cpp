// Desktop start against its floor: a bare WebKitGTK window (1200×800, a one-line page from a
// custom scheme) and the whole application, run one after the other several times on the same
// display. The application starts twice a round: signed out (to the sign-in form) and with a
// stored session against a local varnel-server seeded with 250 questions (to the frame, then once
// to the question list at 200 rows a page). For each: process start to the first contentful
// paint, to "usable" (the interface marks "varnel-usable" once the sign-in form or the frame takes
// input; the bare page counts its first paint), and PSS of the host, web and network processes
// once usable; with a stored session also the time from the step to the list (a history step, as
// the forward button takes) to its 200 painted rows, and PSS after them. Prints the medians and the
// application's ratios to the bare window. Starts its own Xvfb when there is no display, and its
// own session bus with a GNOME Keyring, where a stored session's token waits as a user's does
// (support/: the display, the keyring, the bench server, the processes' memory).
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/gobject_ptr.h"
#include "platform/shell.h"
#include "sidecar/process.h"
#include "support/bench_server.h"
#include "support/process_memory.h"
#include "support/session_keyring.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using varnel::bench::pss_kb;
using varnel::platform::GCharPtr;
using varnel::platform::GObjectPtr;

constexpr int kRounds = 5;
constexpr int kListRows = 200;
constexpr const char* kBareScheme = "bench";
// How a stored-session start finds its server and token (set by the parent for the child only).
constexpr const char* kServerVariable = "VARNEL_BENCH_SERVER";
constexpr const char* kTokenVariable = "VARNEL_BENCH_TOKEN";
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

// Opens the question list at 200 rows a page through the history, as the back and forward
// buttons do: an entry for the list is added after the current one, the page steps back to the
// current one and then forward to the list. Reports the milliseconds from the forward step to the
// frame after the rows are in the document.
constexpr const char* kOpenList = R"JS(
(() => {
  const rows = %d;
  const post = (text) => window.webkit.messageHandlers.bench.postMessage(text);
  const state = history.state ?? {};
  const index = typeof state.__TSR_index === "number" ? state.__TSR_index : 0;
  const key = Math.random().toString(36).slice(2, 10);
  history.pushState({ ...state, __TSR_index: index + 1, key, __TSR_key: key }, "",
                    "#/q/questions?pageSize=" + rows);
  addEventListener("popstate", () => {
    const observer = new MutationObserver(() => {
      if (document.querySelectorAll("tbody tr").length < rows) return;
      observer.disconnect();
      requestAnimationFrame(() => post("rows:" + (performance.now() - started)));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    const started = performance.now();
    history.forward();
  }, { once: true });
  history.back();
})();
)JS";

enum class Mode { kBare, kSignIn, kStoredSession };

// One measured start, filled in by the page's messages.
struct Run {
  Mode mode = Mode::kBare;
  WebKitWebView* view = nullptr;
  double start_ms = 0;
  double paint_ms = -1;
  double usable_ms = -1;
  long pss_kb = 0;
  double rows_ms = -1;  // from the history step to the list to its painted rows
  long list_pss_kb = 0;
  bool settling = false;
} run_figures;

gboolean quit_main(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean sample_list(gpointer) {
  run_figures.list_pss_kb = pss_kb();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean sample_usable(gpointer) {
  run_figures.pss_kb = pss_kb();
  if (run_figures.mode != Mode::kStoredSession) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  std::array<char, 2048> script{};
  std::snprintf(script.data(), script.size(), kOpenList, kListRows);
  webkit_web_view_evaluate_javascript(run_figures.view, script.data(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

void on_bench_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  GCharPtr text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  const std::string message(text ? text.get() : "");
  const auto colon = message.find(':');
  if (colon == std::string::npos) return;
  const double value = std::strtod(message.c_str() + colon + 1, nullptr);
  const double at = value - run_figures.start_ms;
  const std::string kind = message.substr(0, colon);
  if (kind == "rows" && run_figures.rows_ms < 0) {
    run_figures.rows_ms = value;
    g_timeout_add(1000, sample_list, nullptr);  // a second to settle, then the memory
    return;
  }
  if (kind == "paint" && run_figures.paint_ms < 0) run_figures.paint_ms = at;
  if (kind == "usable" && run_figures.usable_ms < 0) run_figures.usable_ms = at;
  if (run_figures.mode == Mode::kBare && run_figures.usable_ms < 0) {
    run_figures.usable_ms = run_figures.paint_ms;
  }
  if (run_figures.paint_ms >= 0 && run_figures.usable_ms >= 0 && !run_figures.settling) {
    run_figures.settling = true;
    g_timeout_add(1000, sample_usable, nullptr);  // a second to settle, then the memory
  }
}

std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void observe(WebKitWebView* view) {
  run_figures.view = view;
  auto* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_bench_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  using ScriptPtr = varnel::platform::GLibPtr<WebKitUserScript, webkit_user_script_unref>;
  std::string source = kObserver;
  if (run_figures.mode == Mode::kStoredSession) {
    // The session an earlier run left: the server address, and the token in the secret service
    // or, without one, in local storage (from where it moves to the credential store first).
    const char* server = std::getenv(kServerVariable);
    const char* token = std::getenv(kTokenVariable);
    source = "localStorage.setItem(\"varnel.desktop.baseUrl\", " + js_string(server ? server : "") +
             ");\n" + source;
    if (token != nullptr) {
      source = "localStorage.setItem(\"varnel.desktop.sessionToken\", " + js_string(token) +
               ");\n" + source;
    }
  }
  ScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                          nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  g_timeout_add_seconds(60, quit_main, nullptr);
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

// Runs one start in this process and prints "paint usable pss rows list-pss" on standard output.
int measure_one(int argc, char** argv, Mode mode) {
  run_figures.start_ms = varnel::bench::process_start_ms();
  run_figures.mode = mode;
  const int status =
      mode == Mode::kBare
          ? run_bare(argc, argv)
          : varnel::platform::run(argc, argv, [](void* view) { observe(WEBKIT_WEB_VIEW(view)); });
  if (status != 0 || run_figures.usable_ms < 0 || run_figures.pss_kb == 0) return 1;
  if (mode == Mode::kStoredSession && run_figures.list_pss_kb == 0) return 1;
  std::printf("%.1f %.1f %ld %.1f %ld\n", run_figures.paint_ms, run_figures.usable_ms,
              run_figures.pss_kb, run_figures.rows_ms, run_figures.list_pss_kb);
  return 0;
}

struct Sample {
  double paint_ms = 0;
  double usable_ms = 0;
  double pss_mb = 0;
  double rows_ms = 0;
  double list_pss_mb = 0;
};

const char* mode_flag(Mode mode) {
  switch (mode) {
    case Mode::kBare:
      return "--bare";
    case Mode::kSignIn:
      return "--app";
    case Mode::kStoredSession:
      return "--app-session";
  }
  return "";
}

// Starts this program again as one measured start, with fresh per-user folders.
std::optional<Sample> spawn_one(const std::string& self, Mode mode, const fs::path& home,
                                const std::vector<std::string>& session) {
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home);
  varnel::sidecar::SpawnSpec spec;
  spec.program = self;
  spec.args = {mode_flag(mode)};
  auto environment = varnel::sidecar::environment_without({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
  environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  if (mode == Mode::kStoredSession) {
    environment.insert(environment.end(), session.begin(), session.end());
  }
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
  long list_pss = 0;
  if (!status || !status->success() ||
      std::sscanf(out.c_str(), "%lf %lf %ld %lf %ld", &sample.paint_ms, &sample.usable_ms, &pss,
                  &sample.rows_ms, &list_pss) != 5) {
    return std::nullopt;
  }
  sample.pss_mb = static_cast<double>(pss) / 1024.0;
  sample.list_pss_mb = static_cast<double>(list_pss) / 1024.0;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (const Mode mode : {Mode::kBare, Mode::kSignIn, Mode::kStoredSession}) {
      if (std::strcmp(argv[1], mode_flag(mode)) == 0) {
        int child_argc = 1;
        return measure_one(child_argc, argv, mode);
      }
    }
  }
  varnel::bench::Xvfb xvfb;
  if (const std::string failed = xvfb.ensure_display(); !failed.empty()) {
    std::fprintf(stderr, "app_startup_bench: %s\n", failed.c_str());
    return 1;
  }
  varnel::bench::SessionKeyring keyring;
  const std::string no_keyring = keyring.start();
  std::vector<std::string> session;
  varnel::bench::BenchServer server;
  // A few seeded questions are archived, and the list leaves them out: seed more than a page.
  if (const std::string failed = server.start(kListRows + 50); !failed.empty()) {
    std::fprintf(stderr, "app_startup_bench: %s; no stored-session figures\n", failed.c_str());
  } else {
    session = {std::string(kServerVariable) + "=" + server.url()};
    if (!no_keyring.empty()) {
      std::fprintf(stderr, "app_startup_bench: %s; the stored token waits in local storage\n",
                   no_keyring.c_str());
      session.push_back(std::string(kTokenVariable) + "=" + server.token());
    }
  }
  const fs::path home =
      fs::temp_directory_path() / ("varnel-app-bench-" + std::to_string(::getpid()));
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::array<std::vector<Sample>, 3> samples;  // bare, signed out, stored session
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const Mode mode : {Mode::kBare, Mode::kSignIn, Mode::kStoredSession}) {
      if (mode == Mode::kStoredSession && session.empty()) continue;
      if (no_keyring.empty() && mode != Mode::kBare &&
          !keyring.keep(mode == Mode::kStoredSession ? std::optional(server.token())
                                                     : std::nullopt)) {
        ++failures;
        continue;
      }
      if (auto sample = spawn_one(self, mode, home, session)) {
        samples.at(static_cast<std::size_t>(mode)).push_back(*sample);
      } else {
        ++failures;
      }
    }
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  if (samples[0].empty() || samples[1].empty()) {
    std::printf("desktop start: no figures (%d failed starts)\n", failures);
    return 1;
  }
  const auto figure = [&](Mode mode, double Sample::*field) {
    std::vector<double> values;
    for (const auto& sample : samples.at(static_cast<std::size_t>(mode))) {
      values.push_back(sample.*field);
    }
    return median(values);
  };
  const double bare_paint = figure(Mode::kBare, &Sample::paint_ms);
  const double bare_pss = figure(Mode::kBare, &Sample::pss_mb);
  const std::string failed =
      failures > 0 ? " (" + std::to_string(failures) + " failed starts)" : std::string();
  std::printf(
      "desktop start, medians of %zu bare, %zu signed-out and %zu stored-session starts, "
      "alternating%s:\n",
      samples[0].size(), samples[1].size(), samples[2].size(), failed.c_str());
  std::printf("  %-52s %8s %12s %7s\n", "", "bare", "application", "ratio");
  const auto time_line = [&](const char* name, Mode mode, double Sample::*field) {
    if (samples.at(static_cast<std::size_t>(mode)).empty()) return;
    const double value = figure(mode, field);
    std::printf("  %-52s %6.0f ms %9.0f ms %6.2fx\n", name, bare_paint, value, value / bare_paint);
  };
  const auto memory_line = [&](const char* name, Mode mode, double Sample::*field) {
    if (samples.at(static_cast<std::size_t>(mode)).empty()) return;
    const double value = figure(mode, field);
    std::printf("  %-52s %6.1f MB %9.1f MB %6.2fx\n", name, bare_pss, value, value / bare_pss);
  };
  time_line("process start -> first contentful paint", Mode::kSignIn, &Sample::paint_ms);
  time_line("process start -> usable (sign-in form)", Mode::kSignIn, &Sample::usable_ms);
  time_line("stored session: start -> first contentful paint", Mode::kStoredSession,
            &Sample::paint_ms);
  time_line("stored session: start -> usable (frame)", Mode::kStoredSession, &Sample::usable_ms);
  memory_line("PSS host + web + network, at the sign-in page", Mode::kSignIn, &Sample::pss_mb);
  memory_line("PSS at the frame (stored session)", Mode::kStoredSession, &Sample::pss_mb);
  memory_line("PSS after opening a 200-row question list", Mode::kStoredSession,
              &Sample::list_pss_mb);
  if (!samples[2].empty()) {
    std::printf("  %-52s %20.0f ms\n", "200-row question list: history step -> painted rows",
                figure(Mode::kStoredSession, &Sample::rows_ms));
  }
  return 0;
}
