#include "store/question_rows.h"

#include <algorithm>

#include "core/random.h"
#include "store/sqlite_rows.h"

namespace varnel::store {

using nlohmann::json;

json read_question(const Statement& stmt, int first) {
  json q = {{"id", stmt.text(first)},
            {"type", stmt.text(first + 1)},
            {"title", json_column(stmt, first + 2)},
            {"answer", json_column(stmt, first + 3)},
            {"analysis", json_column(stmt, first + 4)},
            {"options", json_column(stmt, first + 5)},
            {"categoryId", optional_text(stmt, first + 7)},
            {"categoryName", optional_text(stmt, first + 8)},
            {"difficulty", stmt.text(first + 9)},
            {"status", stmt.text(first + 10)},
            {"tags", json_column(stmt, first + 11)},
            {"createdAt", stmt.text(first + 12)},
            {"updatedAt", stmt.text(first + 13)}};
  if (!stmt.is_null(first + 6)) q["subQuestions"] = json_column(stmt, first + 6);
  return q;
}

std::string tags_text(const std::vector<TagRef>& tags) {
  json out = json::array();
  for (const auto& tag : tags) out.push_back({{"kind", tag.kind}, {"value", tag.value}});
  return out.dump();
}

std::vector<TagRef> renamed_tag(const std::vector<TagRef>& tags, const TagRef& tag,
                                const std::string& to) {
  std::vector<TagRef> out;
  for (auto entry : tags) {
    if (entry == tag) entry.value = to;
    if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(std::move(entry));
  }
  return out;
}

std::vector<TagRef> without_tag(std::vector<TagRef> tags, const TagRef& tag) {
  tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
  return tags;
}

std::vector<TagRef> parse_tags(const std::string& text) {
  std::vector<TagRef> tags;
  for (const auto& entry : json::parse(text)) {
    tags.push_back({entry.value("kind", ""), entry.value("value", "")});
  }
  return tags;
}

void write_tags(Connection& db, std::int64_t seq, const std::vector<TagRef>& tags) {
  db.cached("DELETE FROM question_tags WHERE question_seq = ?1").bind(1, seq).run();
  auto insert = db.cached(
      "INSERT INTO question_tags (question_seq, position, kind, value) VALUES (?1, ?2, ?3, ?4)");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    insert.bind(1, seq).bind(2, static_cast<std::int64_t>(i)).bind(3, tags[i].kind);
    insert.bind(4, tags[i].value).run();
  }
}

Status check_category(Connection& db, const std::optional<std::string>& category_id) {
  if (category_id && !exists(db, "categories", *category_id)) {
    return make_error(ErrorKind::invalid, "categoryId: 分类不存在");
  }
  return ok_status();
}

std::string insert_question(Connection& db, const QuestionData& q, const std::string& now) {
  std::string id = new_record_id();
  auto stmt = db.cached(
      "INSERT INTO questions (id, type, difficulty, status, category_id, title, answer, analysis, "
      "options, sub_questions, tags, search_text, has_analysis, has_tags, has_options, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
      "?14, ?15, ?16, ?16)");
  stmt.bind(1, id).bind(2, q.type).bind(3, q.difficulty).bind(4, q.status.value_or("active"));
  stmt.bind(5, q.category_id).bind(6, q.title).bind(7, q.answer).bind(8, q.analysis);
  stmt.bind(9, q.options).bind(10, q.sub_questions).bind(11, tags_text(q.tags));
  stmt.bind(12, q.search_text).bind(13, q.has_analysis ? 1 : 0).bind(14, q.tags.empty() ? 0 : 1);
  stmt.bind(15, q.has_options ? 1 : 0).bind(16, now);
  stmt.run();
  write_tags(db, db.last_insert_rowid(), q.tags);
  return id;
}

}  // namespace varnel::store
