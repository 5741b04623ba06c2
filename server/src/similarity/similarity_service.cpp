/*
 * Answers similarity questions from an index in memory that each call first brings level with the
 * store through sync(). A single lookup ranks the matches of one text; a group report joins
 * matching pairs into sets, at once for a small scope or through a queue to one worker thread.
 * Index state lives under index_mutex_ and report state under reports_mutex_; code that needs both
 * takes the index lock first. A report belongs to one index version, so it is dropped once a sync
 * moves the index on.
 */
#include "similarity/similarity_service.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "similarity/question_text.h"
#include "store/store_error.h"

namespace varnel::similarity {

namespace {

// Used only where the threshold may be left out; a group report must name its own.
constexpr double kDefaultThreshold = 0.8;
constexpr std::int64_t kDefaultLimit = 10;
constexpr std::int64_t kMaxLimit = 100;
constexpr std::int64_t kDefaultPageSize = 20;
constexpr std::int64_t kMaxPageSize = 100;
// Reports kept: the newest per request, for the current and recent bank versions.
constexpr std::size_t kKeptReports = 16;

Error invalid(std::string message) { return make_error(ErrorKind::invalid, std::move(message)); }

// An absent key and an explicit null count as the same: an error when `required`, the default
// otherwise. Both ends of the range are allowed, so 0 and 1 pass.
Result<double> read_threshold(const json& body, bool required) {
  auto found = body.find("threshold");
  if (found == body.end() || found->is_null()) {
    if (required) return invalid("threshold: 请提供相似度阈值（0 到 1）");
    return kDefaultThreshold;
  }
  if (!found->is_number()) return invalid("threshold: 必须是 0 到 1 之间的数");
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < 0 || value > 1) {
    return invalid("threshold: 必须是 0 到 1 之间的数");
  }
  return value;
}

// A positive whole number no larger than `max`, or `fallback` when absent.
Result<std::int64_t> read_count(const json& body, const char* key, std::int64_t fallback,
                                std::int64_t max, const std::string& too_large) {
  auto found = body.find(key);
  if (found == body.end() || found->is_null()) return fallback;
  const std::string name(key);
  if (!found->is_number()) return invalid(name + ": 必须是正整数");
  // Read as a double so that 2.0 is accepted and 2.5 refused. The bound is also compared as a
  // double, before the cast, so a huge number such as 1e30 is refused and never reaches the
  // integer conversion.
  const double value = found->get<double>();
  if (!std::isfinite(value) || value < 1 || value != std::floor(value)) {
    return invalid(name + ": 必须是正整数");
  }
  if (value > static_cast<double>(max)) return invalid(name + ": " + too_large);
  return static_cast<std::int64_t>(value);
}

// Lets callers treat a missing key and a null alike. The reference points into `body` or to the
// shared static null, so it must not outlive `body`.
const json& member(const json& body, const char* key) {
  static const json null_value;
  auto found = body.find(key);
  return found == body.end() ? null_value : *found;
}

// Four decimals, for output only: 0.87654 becomes 0.8765. Sorting works on the unrounded values.
double rounded(double similarity) { return std::round(similarity * 10000) / 10000; }

// A NULL column becomes a JSON null. Text that does not parse gives a discarded value instead of
// an exception, so one bad row does not stop a sync.
json parse_stored(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return json::parse(*text, nullptr, false);
}

// What the bank's row says that changes when the question does: its revision rises with every
// write, so two writes within one millisecond are told apart too.
std::string fingerprint_of(const store::SqlRows& row) {
  // The column numbers follow the SELECT in sync() and must change with it. A row updated at T
  // with revision 7, a title of 12, no options and sub-questions of 40 gives "T/7/12/-1/40".
  return row.text(2) + "/" + std::to_string(row.integer(8)) + "/" + std::to_string(row.integer(3)) +
         "/" + std::to_string(row.integer(4)) + "/" + std::to_string(row.integer(5));
}

// What the first scan of a sync keeps per question: enough to decide whether its text must be read
// again, without loading the text.
struct RowState {
  std::int64_t seq = 0;
  std::string fingerprint;
  std::string status;
  std::optional<std::string> category_id;
};

// Union-find over index slots: each slot starts as its own set, and two slots are in one set when
// root() gives the same value for both.
struct DisjointSets {
  std::vector<std::uint32_t> parent;
  explicit DisjointSets(std::size_t size) : parent(size) {
    std::iota(parent.begin(), parent.end(), 0);
  }
  // Each step also points the visited slot at its grandparent, which shortens later walks. With
  // parents 1→2→3, root(1) sets the parent of 1 to 3 and returns 3.
  std::uint32_t root(std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  // Only a root gets a new parent, so no loop can form; joining two slots of the same set changes
  // nothing.
  void join(std::uint32_t a, std::uint32_t b) { parent[root(a)] = root(b); }
};

}  // namespace

// The threshold is taken in millionths, so version 12 at 0.8 without a category gives
// "12|800000|". The version must stay in front: run_reports() reads it back from the start of the
// key to find the oldest report.
std::string SimilarityService::ReportRequest::key() const {
  return std::to_string(version) + "|" + std::to_string(std::llround(threshold * 1e6)) + "|" +
         category_id.value_or("");
}

SimilarityService::SimilarityService(std::unique_ptr<store::SqlBackend> backend,
                                     std::function<std::uint64_t()> bank_version,
                                     SimilarityOptions options)
    : backend_(std::move(backend)), bank_version_(std::move(bank_version)), options_(options) {
  // Started in the body, when all members exist, because the thread uses the mutexes and the queue
  // straight away.
  worker_ = std::thread([this] { run_reports(); });
}

SimilarityService::~SimilarityService() {
  {
    // Set under the mutex so that the worker cannot test the flag, miss the notification and then
    // sleep for good. A report under way sees the flag at its next progress check, so join() waits
    // at most for the stretch up to there.
    std::lock_guard lock(reports_mutex_);
    stopping_ = true;
  }
  reports_changed_.notify_all();
  worker_.join();
}

// Compares a light scan of all rows with the index, reads texts only for new or changed questions,
// then applies everything under one unique lock. All queries come before the first change, so an
// exception from one leaves the index and its version as they were and the next call tries again.
Result<std::uint64_t> SimilarityService::sync() {
  return store::catch_store_errors([&]() -> Result<std::uint64_t> {
    // Callers that waited here read the version only after the sync before them, so they often
    // find the index already level and return early.
    std::lock_guard sync_lock(sync_mutex_);
    // Read before the rows: a write committed meanwhile leaves a newer version to catch up on.
    const std::uint64_t version = bank_version_();
    {
      std::shared_lock lock(index_mutex_);
      if (synced_version_ == version) return version;
    }
    auto db = backend_->reader(true);
    std::unordered_map<std::string, RowState> rows;
    {
      // The -1 keeps a NULL column apart from one whose text has length 0.
      auto scan = db->query(
          "SELECT id, seq, updated_at, length(title), coalesce(length(options), -1), "
          "coalesce(length(sub_questions), -1), status, category_id, revision FROM questions");
      while (scan->next()) {
        rows.emplace(scan->text(0), RowState{scan->integer(1), fingerprint_of(*scan), scan->text(6),
                                             scan->optional_text(7)});
      }
    }
    // Only this thread changes the index, so it reads it here without the lock.
    std::vector<std::string> gone;
    std::set<std::string> changed;
    for (const auto& [id, row] : rows) {
      const auto* held = index_.find(id);
      if (held == nullptr || held->fingerprint != row.fingerprint || held->seq != row.seq) {
        changed.insert(id);
      }
    }
    // Ids are only collected here; the removal waits for the unique lock below, since other
    // threads may be reading the index now.
    for (std::uint32_t slot = 0; slot < index_.slot_count(); ++slot) {
      if (index_.live(slot) && rows.count(index_.at(slot).id) == 0) {
        gone.push_back(index_.at(slot).id);
      }
    }
    std::vector<IndexedQuestion> fresh;
    // `first` is the column of the title, as the two queries below differ by a leading id. The id
    // must be in `rows`, or at() throws. The fingerprint stored is the one from the first scan,
    // not one taken with this text.
    auto read_text = [&](const std::string& id, const store::SqlRows& row, int first) {
      const json title = parse_stored(row.optional_text(first));
      const auto& state = rows.at(id);
      fresh.push_back({id, state.seq, state.fingerprint, state.status, state.category_id,
                       stem_preview(title),
                       question_text(title, parse_stored(row.optional_text(first + 1)),
                                     parse_stored(row.optional_text(first + 2)))});
    };
    // Past 256 changes one pass over the table replaces a query per question: filling an empty
    // index with 5000 questions takes one query here, not 5000.
    if (changed.size() > 256) {
      auto all = db->query("SELECT id, title, options, sub_questions FROM questions");
      while (all->next()) {
        const std::string id = all->text(0);
        // The second scan covers the whole table, so ids that did not change are skipped here.
        if (changed.count(id) > 0 && rows.count(id) > 0) read_text(id, *all, 1);
      }
    } else {
      for (const auto& id : changed) {
        auto one =
            db->query("SELECT title, options, sub_questions FROM questions WHERE id = $1", {id});
        // A row that no longer exists is passed over.
        if (one->next()) read_text(id, *one, 0);
      }
    }
    std::unordered_map<std::string, std::vector<std::string>> children;
    {
      auto tree = db->query("SELECT id, parent_id FROM categories");
      while (tree->next()) {
        // Root categories have no parent and get no entry as a child; report_scope() walks this
        // map downwards.
        if (!tree->is_null(1)) children[tree->text(1)].push_back(tree->text(0));
      }
    }
    // Gives up the reader before waiting for the unique lock, which may take as long as the
    // current readers of the index need.
    db.reset();

    // Removals, new texts, the category tree and the version change together, so a reader under
    // the shared lock sees either the old state or the new one, never a mix.
    std::unique_lock lock(index_mutex_);
    for (const auto& id : gone) index_.remove(id);
    for (auto& question : fresh) index_.put(std::move(question));
    // A changed status or category without a changed text (a category deleted) is taken too.
    for (const auto& [id, row] : rows) {
      if (changed.count(id) == 0) {
        index_.set_filter_fields(id, row.status, row.category_id, row.fingerprint);
      }
    }
    category_children_ = std::move(children);
    synced_version_ = version;
    return version;
  });
}

// All checks of the body come before sync(), so a malformed request costs no store access. When
// both an id and a text are given, the id decides and the text is ignored.
Result<json> SimilarityService::similar(const json& body) {
  if (!body.is_object() || body.empty()) return invalid("请求体不能为空：请提供题目内容或题目 id");
  auto threshold = read_threshold(body, false);
  if (!threshold) return threshold.error();
  auto limit = read_count(body, "limit", kDefaultLimit, kMaxLimit, "不能超过 100");
  if (!limit) return limit.error();
  const json& archived = member(body, "includeArchived");
  if (!archived.is_null() && !archived.is_boolean()) {
    return invalid("includeArchived: 必须是布尔值");
  }
  const bool include_archived = archived.is_boolean() && archived.get<bool>();
  const json& id = member(body, "id");
  if (!id.is_null() && (!id.is_string() || id.get_ref<const std::string&>().empty())) {
    return invalid("id: 必须是题目 id");
  }
  if (id.is_null() && member(body, "title").is_null() && member(body, "options").is_null() &&
      member(body, "subQuestions").is_null()) {
    return invalid("请提供题目内容（title）或题目 id");
  }
  if (auto synced = sync(); !synced) return synced.error();

  // Held to the end: the matches are slot numbers and the questions are references into the index,
  // and both would lose their meaning if a sync ran in between.
  std::shared_lock lock(index_mutex_);
  std::u32string text;
  std::optional<std::uint32_t> self;
  if (id.is_string()) {
    const auto* question = index_.find(id.get<std::string>());
    if (question == nullptr) return make_error(ErrorKind::not_found, "题目不存在");
    text = question->text;
    self = index_.slot_of(question->id);
  } else {
    text =
        question_text(member(body, "title"), member(body, "options"), member(body, "subQuestions"));
  }
  // For a free text `self` is empty and differs from every slot, so nothing is excluded on that
  // account.
  auto found = index_.matches(text, *threshold, [&](std::uint32_t slot) {
    return slot != self && (include_archived || index_.at(slot).status != "archived");
  });
  // Equal similarities are ordered by `seq`, which keeps the answer stable between calls.
  std::sort(found.begin(), found.end(), [&](const IndexMatch& a, const IndexMatch& b) {
    if (a.similarity != b.similarity) return a.similarity > b.similarity;
    return index_.at(a.slot).seq < index_.at(b.slot).seq;
  });
  json items = json::array();
  for (const auto& match : found) {
    if (static_cast<std::int64_t>(items.size()) == *limit) break;
    const auto& question = index_.at(match.slot);
    items.push_back({{"id", question.id},
                     {"similarity", rounded(match.similarity)},
                     {"title", question.title}});
  }
  return json{{"items", std::move(items)}};
}

// The caller must hold index_mutex_. Slots come back in ascending order.
std::vector<std::uint32_t> SimilarityService::report_scope(
    const std::optional<std::string>& category_id) const {
  std::set<std::string> categories;
  if (category_id) {
    // The category with its whole subtree; a loop in the tree is cut.
    std::vector<std::string> pending{*category_id};
    while (!pending.empty()) {
      auto next = std::move(pending.back());
      pending.pop_back();
      // An id met before is not expanded again: with A→B→A the walk takes A, then B, then drops
      // the second A and ends.
      if (!categories.insert(next).second) continue;
      if (auto children = category_children_.find(next); children != category_children_.end()) {
        pending.insert(pending.end(), children->second.begin(), children->second.end());
      }
    }
  }
  std::vector<std::uint32_t> scope;
  for (std::uint32_t slot = 0; slot < index_.slot_count(); ++slot) {
    if (!index_.live(slot)) continue;
    const auto& question = index_.at(slot);
    if (question.status == "archived") continue;
    // With a category given, questions that have none are left out; without one they are included.
    if (category_id && (!question.category_id || categories.count(*question.category_id) == 0)) {
      continue;
    }
    scope.push_back(slot);
  }
  return scope;
}

std::optional<json> SimilarityService::make_groups(const ReportRequest& request,
                                                   const std::function<bool(double)>& keep_going) {
  const auto scope = report_scope(request.category_id);
  // These arrays are indexed by slot, not by position in `scope`, and are valid only while the
  // slots stay unchanged.
  std::vector<bool> in_scope(index_.slot_count(), false);
  for (auto slot : scope) in_scope[slot] = true;
  DisjointSets sets(index_.slot_count());
  std::vector<double> best(index_.slot_count(), 0);
  for (std::size_t i = 0; i < scope.size(); ++i) {
    // The callback may release the index lock for a moment, so no reference into the index is held
    // across this call, and after a false answer the function leaves without touching the index
    // again.
    if (i % 256 == 0 && !keep_going(static_cast<double>(i) / static_cast<double>(scope.size()))) {
      return std::nullopt;
    }
    const auto slot = scope[i];
    // Each pair once: from its first member.
    auto found = index_.matches(index_.at(slot).text, request.threshold, [&](std::uint32_t other) {
      return other > slot && in_scope[other];
    });
    for (const auto& match : found) {
      sets.join(slot, match.slot);
      // Both sides keep their closest match: in the example above A and B end with 0.9 and C with
      // 0.85.
      best[slot] = std::max(best[slot], match.similarity);
      best[match.slot] = std::max(best[match.slot], match.similarity);
    }
  }
  std::map<std::uint32_t, std::vector<std::uint32_t>> members;
  for (auto slot : scope) {
    // A question that matched nothing still has 0 here and appears in no group.
    if (best[slot] > 0) members[sets.root(slot)].push_back(slot);
  }
  struct Group {
    double top = 0;
    std::int64_t first_seq = 0;
    json questions = json::array();
  };
  std::vector<Group> groups;
  for (auto& [root, slots] : members) {
    // Oldest first, which also makes front() the source of `first_seq`, the tie-breaker between
    // groups.
    std::sort(slots.begin(), slots.end(), [&](std::uint32_t a, std::uint32_t b) {
      return index_.at(a).seq < index_.at(b).seq;
    });
    Group group;
    group.first_seq = index_.at(slots.front()).seq;
    for (auto slot : slots) {
      const auto& question = index_.at(slot);
      group.top = std::max(group.top, best[slot]);
      group.questions.push_back(
          {{"id", question.id}, {"title", question.title}, {"similarity", rounded(best[slot])}});
    }
    groups.push_back(std::move(group));
  }
  // The closest copies first; equal ones by the age of their oldest question.
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.top != b.top) return a.top > b.top;
    return a.first_seq < b.first_seq;
  });
  json out = json::array();
  for (auto& group : groups) out.push_back({{"questions", std::move(group.questions)}});
  return out;
}

// Tries a kept or running report first, then computes a small scope on the calling thread, and
// otherwise queues the work. A client polls by repeating the same request; while the version
// stands, it leads to the same key.
Result<StatusAnswer> SimilarityService::duplicate_groups(const json& body) {
  if (!body.is_object() || body.empty())
    return invalid("请求体不能为空：请提供相似度阈值 threshold");
  auto threshold = read_threshold(body, true);
  if (!threshold) return threshold.error();
  auto page = read_count(body, "page", 1, INT32_MAX, "过大");
  if (!page) return page.error();
  auto page_size = read_count(body, "pageSize", kDefaultPageSize, kMaxPageSize, "不能超过 100");
  if (!page_size) return page_size.error();
  const json& category = member(body, "categoryId");
  if (!category.is_null() && (!category.is_string() || category.get<std::string>().empty())) {
    return invalid("categoryId: 必须是分类 id");
  }
  if (auto synced = sync(); !synced) return synced.error();
  ReportRequest request{
      0, *threshold,
      category.is_string() ? std::optional(category.get<std::string>()) : std::nullopt};
  {
    // The version the index holds now (another call may have brought it further than ours).
    std::shared_lock lock(index_mutex_);
    request.version = synced_version_.value_or(0);
  }
  const std::string key = request.key();

  // Page 3 with a size of 20 starts at index 40 and ends before 60. A page past the end gives no
  // items but still the full total.
  auto page_of = [&](const json& groups) {
    json items = json::array();
    const auto from = static_cast<std::size_t>((*page - 1) * *page_size);
    for (std::size_t i = from; i < groups.size() && i < from + static_cast<std::size_t>(*page_size);
         ++i) {
      items.push_back(groups[i]);
    }
    return StatusAnswer{200, json{{"items", std::move(items)},
                                  {"total", static_cast<std::int64_t>(groups.size())}}};
  };
  auto running = [](double progress) {
    return StatusAnswer{202, json{{"status", "running"}, {"progress", rounded(progress)}}};
  };

  {
    std::lock_guard lock(reports_mutex_);
    if (auto report = reports_.find(key); report != reports_.end()) {
      if (report->second.done) return page_of(report->second.groups);
      return running(report->second.progress);
    }
  }
  std::size_t scope_size = 0;
  {
    std::shared_lock lock(index_mutex_);
    // The slots may differ from those of the requested version, so nothing is computed; the next
    // call syncs and builds a fresh request.
    if (synced_version_ != request.version) return running(0);  // the bank moved meanwhile
    scope_size = report_scope(request.category_id).size();
    // The limit itself still runs here: with 3000, a scope of 3000 is answered directly and 3001
    // goes to the worker.
    if (scope_size <= options_.background_report_above) {
      // This callback never stops the work, so the result always holds a value.
      auto groups = make_groups(request, [](double) { return true; });
      return page_of(*groups);
    }
  }
  std::lock_guard lock(reports_mutex_);
  // reports_mutex_ was free since the first lookup, so another call may have queued the same key;
  // this check keeps it from being queued twice.
  if (!reports_.count(key)) {
    reports_[key] = Report{};
    queue_.push_back(request);
    reports_changed_.notify_all();
  }
  return running(reports_[key].progress);
}

// Handles one request at a time. reports_mutex_ is held while waiting and bookkeeping, but not
// while groups are made.
void SimilarityService::run_reports() {
  std::unique_lock lock(reports_mutex_);
  while (true) {
    reports_changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const ReportRequest request = queue_.front();
    queue_.pop_front();
    const std::string key = request.key();
    // Must be released before the index lock is taken: the progress callback locks this mutex
    // again while holding the index, and would otherwise block on its own thread.
    lock.unlock();
    std::optional<json> groups;
    {
      std::shared_lock index_lock(index_mutex_);
      // A request that waited in the queue past a sync is not started at all.
      if (synced_version_ == request.version) {
        groups = make_groups(request, [&](double progress) {
          {
            std::lock_guard progress_lock(reports_mutex_);
            if (stopping_) return false;
            reports_[key].progress = progress;
          }
          // Lets a sync waiting for the index in between; the report goes on only while the
          // index still holds the version it reports on (its slots unchanged).
          index_lock.unlock();
          std::this_thread::yield();
          index_lock.lock();
          return synced_version_ == request.version;
        });
      }
    }
    lock.lock();
    // Also reached when the service is stopping; the next wait then returns at once and the loop
    // ends.
    if (!groups) {
      // The bank moved before the report began: a later call asks again at its version.
      reports_.erase(key);
      continue;
    }
    auto& report = reports_[key];
    report.done = true;
    report.progress = 1;
    report.groups = std::move(*groups);
    // Reports of older bank versions go first when too many are kept.
    while (reports_.size() > kKeptReports) {
      // Versions are compared as numbers, because the map sorts its keys as text and would put
      // "10|" before "9|". stoull stops at the first "|".
      auto oldest = std::min_element(reports_.begin(), reports_.end(), [](auto& a, auto& b) {
        return std::stoull(a.first) < std::stoull(b.first);
      });
      // An unfinished entry belongs to a request still in the queue, so it stays, even if more
      // reports than the limit are then kept.
      if (!oldest->second.done) break;
      reports_.erase(oldest);
    }
  }
}

}  // namespace varnel::similarity
