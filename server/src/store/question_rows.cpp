/*
 * Reads a question as a write finds it, and handles its tags in two forms: the JSON text made by
 * tags_text and the question_tags rows made by write_tags. Renaming and removing work on lists in
 * memory, so their result reaches the database only when a caller stores it.
 */
#include "store/question_rows.h"

#include <algorithm>

namespace varnel::store {

using nlohmann::json;

std::optional<StoredQuestion> load_for_write(SqlSession& db, const std::string& id) {
  auto row = db.query(std::string("SELECT ") + kQuestionColumns +
                          ", q.seq, q.updated_by, q.updated_by_name, q.operation "
                          "FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                          "WHERE q.id = $1",
                      {id});
  if (!row->next()) return std::nullopt;
  StoredQuestion stored;
  stored.record = read_question(*row);
  stored.revision = stored.record["revision"].get<std::int64_t>();
  stored.updated_at = stored.record["updatedAt"].get<std::string>();
  // Columns 0 to 14 are those of kQuestionColumns; a column added there shifts these four indexes.
  stored.seq = row->integer(15);
  stored.updated_by = row->optional_text(16);
  stored.updated_by_name = row->optional_text(17);
  stored.operation = row->text(18);
  return stored;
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
    // Keeps the first of equal entries. With tags a and b of one kind, renaming a to b leaves a
    // single b in a's place.
    if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(std::move(entry));
  }
  return out;
}

std::vector<TagRef> without_tag(std::vector<TagRef> tags, const TagRef& tag) {
  // The list is a copy, so the caller's own stays unchanged.
  tags.erase(std::remove(tags.begin(), tags.end(), tag), tags.end());
  return tags;
}

std::vector<TagRef> parse_tags(const std::string& text) {
  std::vector<TagRef> tags;
  // Malformed JSON throws; a missing kind or value becomes an empty string.
  for (const auto& entry : json::parse(text)) {
    tags.push_back({entry.value("kind", ""), entry.value("value", "")});
  }
  return tags;
}

void write_tags(SqlSession& db, std::int64_t seq, const std::vector<TagRef>& tags) {
  db.exec("DELETE FROM question_tags WHERE question_seq = $1", {seq});
  // The old rows are already gone, so an empty list simply clears them; an INSERT without any
  // VALUES would be invalid SQL.
  if (tags.empty()) return;
  // One statement for the whole list: ($1, $2, $3, $4), ($1, $5, $6, $7), ...
  std::string sql = "INSERT INTO question_tags (question_seq, position, kind, value) VALUES ";
  SqlParams params = {seq};
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Taken before the three values are added: params holds one value for the first tag, giving
    // $2, and four for the second, giving $5.
    const auto first = params.size() + 1;
    sql += (i == 0 ? "($1, $" : ", ($1, $") + std::to_string(first) + ", $" +
           std::to_string(first + 1) + ", $" + std::to_string(first + 2) + ")";
    params.emplace_back(static_cast<std::int64_t>(i));
    params.emplace_back(tags[i].kind);
    params.emplace_back(tags[i].value);
  }
  db.exec(sql, params);
}

}  // namespace varnel::store
