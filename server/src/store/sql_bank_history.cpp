// SqlBankStore: a question's kept versions, and the trash of deleted questions.
#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "store/question_rows.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

namespace {

// Keeps what a question was before each recorded change, and holds deleted questions until they
// expire. keep_version copies the stored row into question_revisions and has to run before that
// row is changed or removed. retire_question relies on it: the live row goes, and the
// deleted_questions row left behind carries the revision that leads back to the copy. Readers put
// the parts together again, showing the live version ahead of the kept ones, or joining a trash
// row to its kept record. undelete_question goes the other way. One cutoff taken from history_
// decides what counts as being in the trash.
json who(const std::optional<std::string>& id, const std::optional<std::string>& name) {
  if (!id) return nullptr;
  return {{"id", *id}, {"name", name.value_or("")}};
}

// Deleted questions older than this wait no longer.
std::string trash_cutoff(const HistoryPolicy& policy) {
  // The result is compared in SQL with deleted_at, which is filled from scope.now(). With
  // deleted_days at 30, a question deleted 31 days ago falls before the cutoff and one deleted 29
  // days ago does not.
  return iso_timestamp(std::chrono::system_clock::now() -
                       std::chrono::hours(24) * policy.deleted_days);
}

// Reads the first row without testing next(), so `sql` must return one whatever matches. A plain
// SELECT count(*) does, giving 0 for no match.
std::int64_t count_of(SqlSession& db, std::string_view sql, const SqlParams& params) {
  auto rows = db.query(sql, params);
  rows->next();
  return rows->integer(0);
}

}  // namespace

// Runs in the caller's scope, so the copy belongs to the same write as the change that follows.
// With versions_kept at 10 and revision 12 stored, rows up to revision 2 are deleted and 3 to 12
// remain. A setting of 0 or less adds nothing and trims nothing.
void SqlBankStore::keep_version(SqlWrite& scope, const StoredQuestion& stored) {
  if (history_.versions_kept <= 0) return;
  auto& db = scope.db();
  const auto id = stored.record["id"].get<std::string>();
  db.exec(
      "INSERT INTO question_revisions (question_id, revision, record, updated_at, updated_by, "
      "updated_by_name, operation) VALUES ($1, CAST($2 AS BIGINT), $3, $4, $5, $6, $7) "
      "ON CONFLICT DO NOTHING",
      {id, stored.revision, stored.record.dump(), stored.updated_at, stored.updated_by,
       stored.updated_by_name, stored.operation});
  // Revisions are consecutive, so this keeps the newest `versions_kept`.
  db.exec(
      "DELETE FROM question_revisions WHERE question_id = $1 AND revision <= CAST($2 AS BIGINT)",
      {id, stored.revision - history_.versions_kept});
}

// Answers false, with nothing written, when no live question has this id; callers turn that into
// an error or leave it out of a count.
bool SqlBankStore::retire_question(SqlWrite& scope, const std::string& id, const Actor& by) {
  auto& db = scope.db();
  auto stored = load_for_write(db, id);
  if (!stored) return false;
  keep_version(scope, *stored);
  // Clears an entry left from an earlier deletion, so the id appears once in the trash, with its
  // latest revision.
  db.exec("DELETE FROM deleted_questions WHERE id = $1", {id});
  db.exec(
      "INSERT INTO deleted_questions (id, revision, deleted_at, deleted_by, deleted_by_name) "
      "VALUES ($1, CAST($2 AS BIGINT), $3, $4, $5)",
      {id, stored->revision, scope.now(), who_id(by), who_name(by)});
  // The kept versions have to outlive this row: the trash reads its record from
  // question_revisions.
  db.exec("DELETE FROM questions WHERE seq = $1", {stored->seq});
  // The trash empties itself as questions enter it.
  const auto cutoff = trash_cutoff(history_);
  // Revisions go before the trash rows because the subquery finds them through those rows. In the
  // other order nothing would match and the old revisions would stay behind.
  db.exec(
      "DELETE FROM question_revisions WHERE question_id IN "
      "(SELECT id FROM deleted_questions WHERE deleted_at < $1)",
      {cutoff});
  db.exec("DELETE FROM deleted_questions WHERE deleted_at < $1", {cutoff});
  return true;
}

// Pages count from 1, newest version first. A question in the trash has no live row, so its list
// consists of kept versions alone.
Result<json> SqlBankStore::question_revisions(const std::string& id, std::int64_t page,
                                              std::int64_t page_size) {
  return read(
      [&](SqlSession& db) -> Result<json> {
        json entries = json::array();
        {
          auto current = db.query(
              "SELECT revision, updated_at, updated_by, updated_by_name, operation "
              "FROM questions WHERE id = $1",
              {id});
          if (current->next()) {
            entries.push_back(
                {{"revision", current->integer(0)},
                 {"updatedAt", current->text(1)},
                 {"updatedBy", who(current->optional_text(2), current->optional_text(3))},
                 {"operation", current->text(4)}});
          } else if (!row_exists(db, "deleted_questions", id)) {
            return make_error(ErrorKind::not_found, "题目不存在");
          }
        }
        const auto total =
            count_of(db, "SELECT count(*) FROM question_revisions WHERE question_id = $1", {id}) +
            static_cast<std::int64_t>(entries.size());
        // The current version is entry 0; the kept ones follow it.
        const std::int64_t first = (page - 1) * page_size;
        // For a live question and a page size of 20, page 1 takes the current version and 19 kept
        // ones from offset 0, and page 2 starts at 20 - 1 = 19. Without the max, page 1 would ask
        // for offset -1.
        const std::int64_t kept_from =
            std::max<std::int64_t>(first - static_cast<std::int64_t>(entries.size()), 0);
        json items = json::array();
        if (first < static_cast<std::int64_t>(entries.size())) items.push_back(entries[0]);
        auto rows = db.query(
            "SELECT revision, updated_at, updated_by, updated_by_name, operation "
            "FROM question_revisions WHERE question_id = $1 ORDER BY revision DESC "
            "LIMIT CAST($2 AS BIGINT) OFFSET CAST($3 AS BIGINT)",
            {id, page_size - static_cast<std::int64_t>(items.size()), kept_from});
        while (rows->next()) {
          items.push_back({{"revision", rows->integer(0)},
                           {"updatedAt", rows->text(1)},
                           {"updatedBy", who(rows->optional_text(2), rows->optional_text(3))},
                           {"operation", rows->text(4)}});
        }
        return json{{"items", std::move(items)}, {"total", total}};
      },
      true);
}

// Kept versions are tried first and come back as they were stored. The live row answers only if
// its present revision is the one asked for.
Result<json> SqlBankStore::question_revision(const std::string& id, std::int64_t revision) {
  return read([&](SqlSession& db) -> Result<json> {
    {
      auto kept = db.query(
          "SELECT record FROM question_revisions WHERE question_id = $1 AND revision = "
          "CAST($2 AS BIGINT)",
          {id, revision});
      if (kept->next()) return json::parse(kept->text(0));
    }
    auto row = db.query(std::string("SELECT ") + kQuestionColumns +
                            " FROM questions q LEFT JOIN categories c ON c.id = q.category_id "
                            "WHERE q.id = $1 AND q.revision = CAST($2 AS BIGINT)",
                        {id, revision});
    if (!row->next()) return make_error(ErrorKind::not_found, "该版本不存在");
    return read_question(*row);
  });
}

// Uses the same limit as undelete_question, so an expired row not yet swept away already counts as
// gone.
Result<bool> SqlBankStore::question_deleted(const std::string& id) {
  return read([&](SqlSession& db) -> Result<bool> {
    return count_of(db, "SELECT count(*) FROM deleted_questions WHERE id = $1 AND deleted_at >= $2",
                    {id, trash_cutoff(history_)}) > 0;
  });
}

Result<json> SqlBankStore::deleted_questions(std::int64_t page, std::int64_t page_size) {
  return read(
      [&](SqlSession& db) -> Result<json> {
        // Taken once, so the total and the page are cut at the same moment.
        const auto cutoff = trash_cutoff(history_);
        const auto total =
            count_of(db, "SELECT count(*) FROM deleted_questions WHERE deleted_at >= $1", {cutoff});
        // Joining on the revision as well picks the one version kept at deletion, not the
        // question's whole history. The id settles equal deletion times, which keeps the page
        // order fixed.
        auto rows = db.query(
            "SELECT d.id, r.record, d.deleted_at, d.deleted_by, d.deleted_by_name "
            "FROM deleted_questions d JOIN question_revisions r "
            "ON r.question_id = d.id AND r.revision = d.revision "
            "WHERE d.deleted_at >= $1 ORDER BY d.deleted_at DESC, d.id "
            "LIMIT CAST($2 AS BIGINT) OFFSET CAST($3 AS BIGINT)",
            {cutoff, page_size, (page - 1) * page_size});
        json items = json::array();
        while (rows->next()) {
          items.push_back({{"id", rows->text(0)},
                           {"record", json::parse(rows->text(1))},
                           {"deletedAt", rows->text(2)},
                           {"deletedBy", who(rows->optional_text(3), rows->optional_text(4))}});
        }
        return json{{"items", std::move(items)}, {"total", total}};
      },
      true);
}

// The content comes from the caller, while the id and the revision continue from the trash row.
Status SqlBankStore::undelete_question(const std::string& id, const QuestionData& question,
                                       const Actor& by) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    std::int64_t revision = 0;
    {
      auto deleted =
          db.query("SELECT revision FROM deleted_questions WHERE id = $1 AND deleted_at >= $2",
                   {id, trash_cutoff(history_)});
      if (!deleted->next()) return make_error(ErrorKind::not_found, "回收站中没有这道题目");
      revision = deleted->integer(0);
    }
    QuestionData restored = question;
    restored.operation = "restore";
    // A category deleted in the meantime is dropped, and the question comes back uncategorised.
    if (restored.category_id && !row_exists(db, "categories", *restored.category_id))
      restored.category_id.reset();
    db.exec("DELETE FROM deleted_questions WHERE id = $1", {id});
    // Deleted at revision 7, the question returns as 8. The number stays clear of the kept version
    // 7 and keeps the sequence consecutive, which the trimming in keep_version depends on.
    insert_question(scope, restored, by, id, revision + 1);
    return ok_status();
  });
}

}  // namespace varnel::store
