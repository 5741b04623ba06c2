// varnel-bench-load: listQuestions under load on loopback (wrk) beside the bare SQLite time of the
// same query, importPaper of a 200-question paper, the server's peak memory, and what keeping a
// question's history costs.
// No arguments: a modest run (10 000 questions, 3 s per point). See --help for bigger runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "bank/list_request.h"
#include "history_bench.h"
#include "seed.h"
#include "store/sqlite_database.h"
#include "store/sqlite_list_cache.h"
#include "store/sqlite_question_query.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Empty data_dir means a temporary folder that is removed at the end; empty database means the
// servers run on the SQLite folder itself, and main then sets instances back to 1.
struct Options {
  std::size_t questions = 10'000;
  int duration = 3;
  std::vector<int> connections = {1, 8, 64};
  std::string data_dir;
  std::string server = VARNEL_SERVER_BINARY;  // another build's server, to compare
  std::string database;  // a postgresql:// address: the bank is copied there and served from it
  int instances = 1;     // servers on that database, each taking its share of the connections
};

// Shared by both sides: start_server hands it to the server as the admin password and main signs
// in with it, so the two cannot drift apart.
const char* kPassword = "bench-password";

// Reads the steady clock, so a change of the system time during a run does not distort a figure.
// Keeps fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The port in the zeroed address is 0, which asks the kernel to choose one; getsockname then reads
// the choice back. The socket is closed before returning so that the server can bind the number
// itself.
int free_port() {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  close(sock);
  return ntohs(address.sin_port);
}

pid_t start_server(const Options& options, const std::string& data_dir, int port) {
  // Text still in the stdout buffer would be copied into the child by fork and written a second
  // time when freopen closes the child's stream.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so only the child and the server it becomes see these variables.
    setenv("VARNEL_ADMIN_USER", "bench", 1);
    setenv("VARNEL_ADMIN_PASSWORD", kPassword, 1);
    // Given through the environment so that the address (it may hold a password) is not in ps.
    if (!options.database.empty()) setenv("VARNEL_DATABASE", options.database.c_str(), 1);
    // Keeps the server's output out of the printed table. Its stderr still goes to the terminal,
    // so start-up errors can be seen.
    std::freopen("/dev/null", "w", stdout);
    const std::string port_text = std::to_string(port);
    const char* binary = options.server.c_str();
    // The argument list is variadic and must end in a null pointer of pointer type, hence the
    // cast.
    execl(binary, binary, "serve", "--port", port_text.c_str(), "--data-dir", data_dir.c_str(),
          "--no-access-log", static_cast<char*>(nullptr));
    // Reached only when the binary could not be started. _exit leaves without running the exit
    // handlers and buffers copied from the parent; 127 is the shell's code for a command that was
    // not found.
    _exit(127);
  }
  return pid;
}

// Copies the seeded SQLite bank into the PostgreSQL database, unless it already holds one.
bool copy_to_database(const Options& options, const fs::path& data_dir) {
  const std::string command = options.server + " migrate --from '" + data_dir.string() +
                              "' --to \"$VARNEL_BENCH_DATABASE\" > /dev/null";
  // Must come before std::system, whose shell inherits the variable and expands it inside the
  // double quotes, which keep the address one argument.
  setenv("VARNEL_BENCH_DATABASE", options.database.c_str(), 1);
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  // A failed copy does not end the run: main goes on with whatever the database already holds.
  if (status == 0) {
    std::printf("copied the bank to PostgreSQL in %.1f s\n", ms_since(start) / 1000.0);
    return true;
  }
  std::printf("nothing copied (the database may hold the bank already; see above): measuring it\n");
  return false;
}

// The field is given with its colon. For "VmHWM:   20480 kB", atol skips the blanks, stops before
// the unit and gives 20480. Returns -1 when the process is gone or has no such line.
long status_kb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
  }
  return -1;
}

// Samples the server's private (anonymous) resident memory while the run lasts: the peak RSS
// also counts the database file mapped by SQLite, which is shared page cache.
class MemorySampler {
 public:
  explicit MemorySampler(pid_t pid)
      : thread_([this, pid] {
          while (!done_) {
            // A failed reading of -1 cannot lower the peak, which starts at 0. A rise that comes
            // and goes within one 50 ms pause may not be caught.
            peak_anon_kb_ = std::max(peak_anon_kb_.load(), status_kb(pid, "RssAnon:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // Covers paths that leave without calling stop: destroying a std::thread that is still joinable
  // ends the program.
  ~MemorySampler() { stop(); }
  // Can be called again, as the destructor does after main's own call. The join comes before the
  // read, so the value returned is final.
  long stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_anon_kb_;
  }

 private:
  // The flag and the peak stand before thread_ because members are initialised in order of
  // declaration, and the thread uses both as soon as it starts.
  std::atomic<bool> done_{false};
  std::atomic<long> peak_anon_kb_{0};
  std::thread thread_;
};

struct BareFigures {
  double plan_ms = 0;   // what the server derives once per bank version: subtree, search matches
  double page_ms = 0;   // median of the page statement, with the plan at hand
  double count_ms = 0;  // median of the count statement (the server keeps its answer)
};

// Sorts its own copy, so the caller's order is kept. Needs at least one value; with an even number
// it takes the upper of the middle two, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The query's statements run directly on SQLite, without the server's caches.
BareFigures bare_sqlite(varnel::store::Database& database, const json& body) {
  auto query = varnel::bank::read_list_request(body);
  BareFigures figures;
  varnel::store::QuestionListPlan plan;
  {
    auto db = database.read();
    // A new cache for each call means that the plan time is that of deriving everything, with
    // nothing left over from an earlier query.
    varnel::store::QuestionListCache cache;
    const auto start = Clock::now();
    plan = varnel::store::plan_question_list(*db, cache, 0, *query);
    figures.plan_ms = ms_since(start);
  }
  const auto sql = varnel::store::build_question_query(*query, plan);
  std::vector<double> pages, counts;
  const auto budget = Clock::now() + std::chrono::milliseconds(1500);
  // At least 5 passes, then on until 1.5 s or 200 passes. A pass of 1 s is run 5 times; one of 2
  // ms reaches 200 passes after about 0.4 s.
  while (pages.size() < 5 || (Clock::now() < budget && pages.size() < 200)) {
    auto db = database.read();
    auto start = Clock::now();
    // Prepared anew in each pass, so the page time includes SQLite's parsing and planning of the
    // statement.
    auto page = db->prepare(sql.page_sql);
    // Returns the next unused parameter index; the page size and a zero take the two that follow.
    int index = varnel::store::bind_page_params(page, sql);
    page.bind(index++, query->page_size);
    page.bind(index, std::int64_t{0});
    std::size_t bytes = 0;
    while (page.step()) {
      // Fetching the text of the columns makes the time cover reading the values, not just finding
      // the rows. The byte sum also feeds the check at the end of the pass.
      for (int c = 0; c < 14; ++c) bytes += page.text(c).size();
    }
    pages.push_back(ms_since(start));
    start = Clock::now();
    auto count = db->prepare(sql.count_sql);
    // The count statement takes the filter parameters only, from index 1, without the two page
    // values.
    index = 1;
    for (const auto& p : sql.params) count.bind(index++, p);
    count.step();
    counts.push_back(ms_since(start));
    // Matches without any page text would mean that the page time is not that of a real page. This
    // only warns; the time is kept.
    if (bytes == 0 && count.integer(0) > 0) std::cerr << "unexpected empty page\n";
  }
  figures.page_ms = median(pages);
  figures.count_ms = median(counts);
  return figures;
}

struct WrkFigures {
  double rps = 0;
  std::string p50, p99;
  bool errors = false;
};

// Hands the request to wrk as a Lua script and picks the figures out of its text report. If wrk
// cannot be run, p50 stays empty, which run_wrk_across takes as no result.
WrkFigures run_wrk(const std::string& url, const std::string& token, const json& body,
                   int connections, int duration, const fs::path& scratch) {
  const fs::path script = scratch / "list.lua";
  // The stream is a temporary, closed at the end of this statement, so the script is complete
  // before wrk reads it. The [==[ ]==] quoting lets the JSON through without escapes, and a "]]"
  // from nested arrays does not end it.
  std::ofstream(script) << "wrk.method = \"POST\"\n"
                        << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                        << "wrk.headers[\"Authorization\"] = \"Bearer " << token << "\"\n"
                        << "wrk.body = [==[" << body.dump() << "]==]\n";
  // wrk refuses to run with fewer connections than threads, so one connection gets one thread and
  // more get two. Its stderr is merged into the pipe so that the loop below reads it too.
  const std::string command = "wrk -t" + std::to_string(std::min(connections, 2)) + " -c" +
                              std::to_string(connections) + " -d" + std::to_string(duration) +
                              "s --latency -s " + script.string() + " " + url + " 2>&1";
  WrkFigures figures;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return figures;
  char line[512];
  bool in_distribution = false;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    std::istringstream words(text);
    std::string first, second;
    words >> first >> second;
    // Percentile rows count only after this heading. A row such as "99%  3.21ms" splits into the
    // label and the value, which is kept as text with its unit.
    if (text.find("Latency Distribution") != std::string::npos) in_distribution = true;
    if (in_distribution && first == "50%") figures.p50 = second;
    if (in_distribution && first == "99%") figures.p99 = second;
    if (first == "Requests/sec:") figures.rps = std::atof(second.c_str());
    // wrk prints these lines only when such errors happened. The figures are kept but marked, and
    // the line is shown on stderr.
    if (text.find("Non-2xx") != std::string::npos ||
        text.find("Socket errors") != std::string::npos) {
      figures.errors = true;
      std::cerr << "  wrk: " << text;
    }
  }
  pclose(pipe);
  return figures;
}

// wrk against every instance at once, the connections shared out: the sum of the request rates,
// and the slowest instance's percentiles.
WrkFigures run_wrk_across(const std::vector<std::string>& urls, const std::string& token,
                          const json& body, int connections, int duration,
                          const fs::path& scratch) {
  std::vector<std::thread> runs;
  // Sized before any thread starts and never resized: each thread writes only its own element, so
  // no lock is needed.
  std::vector<WrkFigures> each(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    // The remainder goes to the first instances: 8 connections on 3 servers become 3, 3 and 2. One
    // connection on 3 servers becomes 1, 0 and 0, and those with none are skipped.
    const int share = connections / static_cast<int>(urls.size()) +
                      (static_cast<int>(i) < connections % static_cast<int>(urls.size()) ? 1 : 0);
    if (share == 0) continue;
    // run_wrk always writes the same file name, so parallel runs need a folder each.
    const fs::path folder = scratch / std::to_string(i);
    fs::create_directories(folder);
    // The index, share and folder are copied because they end with this turn of the loop. The rest
    // is captured by reference and outlives the threads, which are joined below.
    runs.emplace_back([&, i, share, folder] {
      each[i] = run_wrk(urls[i], token, body, share, duration, folder);
    });
  }
  for (auto& run : runs) run.join();
  // Tests "us" and "ms" before the bare "s", which would match both. "850us" gives 0.85 and
  // "1.20s" gives 1200.
  auto in_ms = [](const std::string& text) {
    const double value = std::atof(text.c_str());
    if (text.ends_with("us")) return value / 1000.0;
    if (text.ends_with("ms")) return value;
    if (text.ends_with("s")) return value * 1000.0;
    return value;
  };
  WrkFigures sum;
  for (const auto& figures : each) {
    // Empty for an instance that got no connections or whose wrk gave no report.
    if (figures.p50.empty()) continue;
    sum.rps += figures.rps;
    sum.errors = sum.errors || figures.errors;
    // Compared in milliseconds, since as text "900us" would sort above "2.00ms"; wrk's own text is
    // kept for printing.
    if (sum.p50.empty() || in_ms(figures.p50) > in_ms(sum.p50)) sum.p50 = figures.p50;
    if (sum.p99.empty() || in_ms(figures.p99) > in_ms(sum.p99)) sum.p99 = figures.p99;
  }
  return sum;
}

void usage() {
  std::cout
      << "usage: varnel-bench-load [--questions N] [--duration SECONDS] [--connections 1,8,64]\n"
         "                         [--data-dir DIR] [--server BINARY]\n"
         "                         [--database postgresql://... [--instances N]]\n"
         "seeds a temporary data folder (or DIR, kept and reused when it holds a bank),\n"
         "starts varnel-server on loopback and measures listQuestions with wrk; with\n"
         "--database the bank is copied into that empty PostgreSQL database (kept when it\n"
         "already holds one) and N servers on it share the connections\n";
}

}  // namespace

// Goes from the bank to the servers, then the list queries, the imports, the memory figures and
// the history costs. The steps build on each other: the list figures come before the imports
// enlarge the bank, and memory is read before the servers stop.
int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option.
    // Gives empty text when there is none.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--questions") {
      options.questions = std::stoul(value());
    } else if (arg == "--duration") {
      options.duration = std::stoi(value());
    } else if (arg == "--data-dir") {
      options.data_dir = value();
    } else if (arg == "--server") {
      options.server = value();
    } else if (arg == "--database") {
      options.database = value();
    } else if (arg == "--instances") {
      // At least one, because the code below relies on a first server.
      options.instances = std::max(1, std::stoi(value()));
    } else if (arg == "--connections") {
      // The given list replaces the default points instead of adding to them.
      options.connections.clear();
      std::stringstream list(value());
      std::string item;
      while (std::getline(list, item, ',')) options.connections.push_back(std::stoi(item));
    } else {
      usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  // Either test is enough: wrk can exit with an error from the version call although it is
  // installed, so which is asked as well.
  if (std::system("wrk --version > /dev/null 2>&1") != 0 &&
      std::system("which wrk > /dev/null") != 0) {
    std::cerr << "wrk is not installed (apt-get install wrk)\n";
    return 1;
  }

  // Decides at the end whether the folder is removed. The process id in both folder names keeps
  // runs at the same time apart.
  const bool temporary = options.data_dir.empty();
  const fs::path data_dir =
      temporary ? fs::temp_directory_path() / ("varnel-bench-" + std::to_string(getpid()))
                : fs::path(options.data_dir);
  const fs::path scratch =
      fs::temp_directory_path() / ("varnel-bench-scratch-" + std::to_string(getpid()));
  fs::create_directories(scratch);

  std::vector<std::string> roots;
  // An existing bank is used as it is, whatever --questions says. The root category is then looked
  // up below.
  if (!fs::exists(data_dir / "varnel.db")) {
    varnel::bench::SeedPlan plan;
    plan.questions = options.questions;
    const auto seeded = varnel::bench::seed_data_folder(data_dir, plan);
    roots = seeded.root_categories;
    std::printf("seeded %zu questions, %zu categories, %zu tags, %zu papers in %.1f s\n",
                plan.questions, plan.categories, plan.tags, plan.papers, seeded.seconds);
  }
  // Stays open beside the servers for the bare figures, which come from this SQLite file even when
  // the servers run on PostgreSQL.
  varnel::store::Database database((data_dir / "varnel.db").string(), 2);
  std::int64_t question_count = 0;
  {
    auto db = database.read();
    auto stmt = db->prepare("SELECT count(*) FROM questions");
    stmt.step();
    question_count = stmt.integer(0);
    if (roots.empty()) {
      // Picks the root with the most direct children, while seeding ranks roots by their whole
      // subtree. A reused bank may therefore be filtered by another category than in the run that
      // seeded it.
      auto r = db->prepare(
          "SELECT c.id FROM categories c WHERE c.parent_id IS NULL ORDER BY "
          "(SELECT count(*) FROM categories d WHERE d.parent_id = c.id) DESC LIMIT 1");
      if (r.step()) roots.push_back(r.text(0));
    }
  }

  if (!options.database.empty()) copy_to_database(options, data_dir);
  if (options.database.empty()) options.instances = 1;
  std::vector<pid_t> servers;
  std::vector<std::string> urls;
  // Each server is waited for before the next port is chosen; once it listens, the kernel does not
  // hand out its port again.
  for (int i = 0; i < options.instances; ++i) {
    const int port = free_port();
    servers.push_back(start_server(options, data_dir.string(), port));
    urls.push_back("http://127.0.0.1:" + std::to_string(port) + "/api/q/questions/list");
    httplib::Client probe("127.0.0.1", port);
    // Polls for up to 30 s and then goes on regardless; if the first server is not up by then, the
    // sign-in below fails and ends the run.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (auto res = probe.Get("/api/health"); res && res->status == 200) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The first server stands for all: it gets the sign-in and the single requests, and its memory
  // and exit code are reported. wrk uses its token on the others too, as they share one database.
  const pid_t server = servers.front();
  httplib::Client client(urls.front().substr(0, urls.front().find("/api/")));
  // Signals every server before waiting for the first, so they shut down side by side. Each is
  // waited for, but only the first one's status is returned.
  auto stop_servers = [&] {
    for (const pid_t pid : servers) kill(pid, SIGTERM);
    int status = 0;
    for (const pid_t pid : servers) waitpid(pid, pid == server ? &status : nullptr, 0);
    return status;
  };
  auto signed_in =
      client.Post("/api/auth/sign-in/username",
                  json{{"username", "bench"}, {"password", kPassword}}.dump(), "application/json");
  // The result is false when no response came at all, so it is tested before the status is read.
  // The servers are stopped here because nothing else would end them after this return.
  if (!signed_in || signed_in->status != 200) {
    std::cerr << "cannot sign in to the benchmark server\n";
    stop_servers();
    return 1;
  }
  const std::string token = json::parse(signed_in->body)["token"].get<std::string>();
  const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
  MemorySampler memory(server);

  // Each body is sent by the client, read by bare_sqlite and loaded by wrk, so the figures in a
  // row belong to the same request.
  const std::vector<std::pair<std::string, json>> queries = {
      {"no filter", {{"page", 1}, {"pageSize", 20}}},
      {"category subtree + type",
       {{"page", 1},
        {"pageSize", 20},
        {"filters",
         {{"categoryId", roots.empty() ? "" : roots.front()}, {"type", "single_choice"}}}}},
      {"search, 1 character", {{"page", 1}, {"pageSize", 20}, {"filters", {{"search", "数"}}}}},
      {"search, 2 characters", {{"page", 1}, {"pageSize", 20}, {"filters", {{"search", "函数"}}}}},
      {"search, 4 characters",
       {{"page", 1}, {"pageSize", 20}, {"filters", {{"search", "单调递增"}}}}},
      {"sorted by updatedAt",
       {{"page", 1}, {"pageSize", 20}, {"sort", {{"field", "updatedAt"}, {"order", "desc"}}}}},
  };

  std::printf(
      "\nlistQuestions, page size 20, %lld questions, wrk %d s per point on 127.0.0.1, %s%s\n",
      static_cast<long long>(question_count), options.duration,
      options.database.empty() ? "SQLite" : "PostgreSQL",
      options.instances > 1 ? (", " + std::to_string(options.instances) + " instances").c_str()
                            : "");
  // first: the server's first answer to the query (nothing cached); write: its first answer after
  // a question was added (what the server keeps for the bank is then out of date); plan, page,
  // count: the bare SQLite times (the plan and the count are what the server then keeps).
  std::printf("%-24s %7s %8s %8s %7s %7s %7s %5s %7s %8s %8s %6s\n", "query", "matches", "first ms",
              "write ms", "plan", "page", "count", "conns", "req/s", "p50", "p99", "ratio");
  const std::string added = json::parse(varnel::bench::sample_question_json(0)).dump();
  for (const auto& [name, body] : queries) {
    auto start = Clock::now();
    auto answer = client.Post("/api/q/questions/list", auth, body.dump(), "application/json");
    const double first_ms = ms_since(start);
    // A total of -1 in the matches column marks a request that failed.
    const auto total =
        answer && answer->status == 200 ? json::parse(answer->body)["total"].get<long long>() : -1;
    auto created = client.Post("/api/q/questions", auth, added, "application/json");
    // The clock restarts after the question was added, so the time is that of the list request
    // alone.
    start = Clock::now();
    auto after_write = client.Post("/api/q/questions/list", auth, body.dump(), "application/json");
    const double write_ms = created && created->status == 200 && after_write ? ms_since(start) : -1;
    if (created && created->status == 200) {
      // Takes the added question out again, so that the next query meets a bank of the same size.
      // The delete is a write too, hence one more list request, untimed, before the load.
      client.Delete("/api/q/questions/" + json::parse(created->body)["id"].get<std::string>(),
                    auth);
      // The rates below are of a bank at rest: its totals and matches known again.
      client.Post("/api/q/questions/list", auth, body.dump(), "application/json");
    }
    // Runs before wrk starts, so the bare times do not compete with the load for the processor.
    const auto bare = bare_sqlite(database, body);
    for (int connections : options.connections) {
      const auto figures =
          run_wrk_across(urls, token, body, connections, options.duration, scratch);
      // Server overhead: the time one connection waits per request against the bare page time.
      const double per_request_ms = figures.rps > 0 ? 1000.0 * connections / figures.rps : 0;
      // With 64 connections at 16 000 requests/s, each connection waits 4 ms per request; against
      // a bare page of 2 ms that prints 2.0x. A rate or page time of zero prints 0.0x instead of
      // dividing by it.
      std::printf("%-24s %7lld %8.1f %8.1f %7.2f %7.2f %7.2f %5d %7.0f %8s %8s %5.1fx%s\n",
                  name.c_str(), total, first_ms, write_ms, bare.plan_ms, bare.page_ms,
                  bare.count_ms, connections, figures.rps, figures.p50.c_str(), figures.p99.c_str(),
                  bare.page_ms > 0 ? per_request_ms / bare.page_ms : 0.0,
                  figures.errors ? " (errors)" : "");
      // Shows each point as soon as it is measured, also when the output goes to a file or pipe.
      std::fflush(stdout);
    }
  }

  // importPaper of a 200-question paper, over HTTP.
  json questions = json::array();
  for (std::uint32_t i = 0; i < 200; ++i)
    questions.push_back(json::parse(varnel::bench::sample_question_json(i)));
  const std::string import_body =
      json{{"title", "导入压测"},
           {"sections", json::array({{{"title", "一"}, {"questions", questions}}})}}
          .dump();
  std::vector<double> imports;
  // The papers are not deleted afterwards: five imports add up to 1000 questions to the served
  // bank.
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto res = client.Post("/api/q/papers/import", auth, import_body, "application/json");
    imports.push_back(ms_since(start));
    if (!res || res->status != 200) std::cerr << "import failed\n";
  }
  // Sorted so that the first is the best and the third of the five is the median.
  std::sort(imports.begin(), imports.end());
  std::printf("\nimportPaper, 200 questions (%zu KB body): median %.1f ms, best %.1f ms\n",
              import_body.size() / 1024, imports[imports.size() / 2], imports.front());

  // Both figures need a living server: once it has been waited for, its /proc entry is gone and
  // status_kb would give -1.
  const long anon_kb = memory.stop();
  std::printf(
      "server peak memory: %.1f MB resident (VmHWM, includes the mapped database file), "
      "%.1f MB private (peak RssAnon after sign-in)\n",
      static_cast<double>(status_kb(server, "VmHWM:")) / 1024.0,
      static_cast<double>(anon_kb) / 1024.0);
  const int status = stop_servers();
  // A server ended by a signal has no exit code, and -1 is printed for it.
  std::printf("server stopped on SIGTERM with exit code %d\n",
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  // Runs with the servers stopped, so they take no time from it, and before the scratch folder it
  // works in is removed.
  varnel::bench::print_history_costs(scratch);
  fs::remove_all(scratch);
  // A folder given with --data-dir stays, for later runs to reuse.
  if (temporary) fs::remove_all(data_dir);
  return 0;
}
