// SqliteBankStore: tags, which live inside each question with an index table beside them.
#include <algorithm>
#include <functional>

#include "store/question_rows.h"
#include "store/sqlite_bank_store.h"
#include "store/write_transaction.h"

namespace varnel::store {

namespace {

// Rewrites the tag list of every question carrying `tag`: `rewrite` edits one list.
std::int64_t rewrite_tags(WriteScope& scope, const TagRef& tag,
                          const std::function<std::vector<TagRef>(std::vector<TagRef>)>& rewrite) {
  // The carriers are read into memory before the first write, because write_tags changes the table
  // the subquery reads. The inner block ends the reading statement before the updates start.
  auto& db = scope.db();
  std::vector<std::pair<std::int64_t, std::string>> carriers;
  {
    // IN picks a question once even when several of its positions hold this tag, so no list is
    // rewritten twice.
    auto find = db.prepare(
        "SELECT q.seq, q.tags FROM questions q WHERE q.seq IN "
        "(SELECT question_seq FROM question_tags WHERE kind = ?1 AND value = ?2)");
    find.bind(1, tag.kind).bind(2, tag.value);
    while (find.step()) carriers.emplace_back(find.integer(0), find.text(1));
  }
  auto update =
      db.prepare("UPDATE questions SET tags = ?2, has_tags = ?3, updated_at = ?4 WHERE seq = ?1");
  for (const auto& [seq, text] : carriers) {
    const auto tags = rewrite(parse_tags(text));
    // has_tags follows the new list: removing the only tag of a question stores 0, and the list's
    // has_tags filter then sees it as untagged.
    update.bind(1, seq).bind(2, tags_text(tags)).bind(3, tags.empty() ? 0 : 1);
    update.bind(4, scope.now()).run();
    write_tags(db, seq, tags);
  }
  return static_cast<std::int64_t>(carriers.size());
}

}  // namespace

Result<json> SqliteBankStore::question_tags() {
  return guarded([&]() -> Result<json> {
    auto db = database_.read();
    // DISTINCT counts a question once when it holds the same tag at two positions. Ties in use
    // fall back to kind and value, which keeps the order stable between calls.
    auto stmt = db->cached(
        "SELECT kind, value, count(DISTINCT question_seq) AS uses FROM question_tags "
        "GROUP BY kind, value ORDER BY uses DESC, kind, value");
    json out = json::array();
    while (stmt.step()) {
      out.push_back({{"kind", stmt.text(0)}, {"value", stmt.text(1)}, {"count", stmt.integer(2)}});
    }
    return out;
  });
}

Result<std::int64_t> SqliteBankStore::rename_tag(const TagRef& tag, const std::string& to) {
  // An unchanged name ends here with 0, so the writer is not taken and no question gets a new
  // updated_at.
  if (tag.value == to) return std::int64_t{0};
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::int64_t> {
    return rewrite_tags(
        scope, tag, [&](const std::vector<TagRef>& tags) { return renamed_tag(tags, tag, to); });
  });
}

Result<std::int64_t> SqliteBankStore::delete_tag(const TagRef& tag) {
  return write_transaction(database_, [&](WriteScope& scope) -> Result<std::int64_t> {
    return rewrite_tags(scope, tag,
                        [&](const std::vector<TagRef>& tags) { return without_tag(tags, tag); });
  });
}

}  // namespace varnel::store
