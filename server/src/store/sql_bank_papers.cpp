// SqlBankStore: papers as a whole: listing, reading with their structure, writing, import.
#include <unordered_map>
#include <vector>

#include "core/random.h"
#include "store/paper_rows.h"
#include "store/question_rows.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

// Treats a paper as one document, from its head down to the questions in it. The listing reads
// heads alone, while reading one paper takes three queries and nests their rows through an index
// from section id to array position. Creating and updating touch just the papers table, the update
// claiming the revision first. Import builds the whole tree inside one write, parents before
// children so that the ids exist when they are referred to. Deleting can send the paper's
// questions through retire_question before the paper itself goes.
Result<json> SqlBankStore::papers() {
  return read([](SqlSession& db) -> Result<json> {
    auto rows = db.query(std::string("SELECT ") + kPaperColumns +
                         " FROM papers ORDER BY updated_at DESC, id");
    json out = json::array();
    while (rows->next()) out.push_back(read_paper(*rows));
    return out;
  });
}

Result<json> SqlBankStore::paper(const std::string& id) {
  // Decides between rows with an equal sort_order. It is used bare for sections and behind "i."
  // for items, so it has to be a plain column name that is valid on both tables.
  const std::string tie = std::string(backend_->insertion_order());
  return read(
      [&](SqlSession& db) -> Result<json> {
        auto head =
            db.query(std::string("SELECT ") + kPaperColumns + " FROM papers WHERE id = $1", {id});
        if (!head->next()) return make_error(ErrorKind::not_found, "试卷不存在");
        json paper = read_paper(*head);
        head.reset();
        json sections = json::array();
        // Holds positions rather than pointers, because `sections` may move its elements as it
        // grows.
        std::unordered_map<std::string, std::size_t> section_index;
        auto section_rows = db.query(
            "SELECT id, title, description FROM paper_sections WHERE paper_id = $1 "
            "ORDER BY sort_order, " +
                tie,
            {id});
        while (section_rows->next()) {
          json section = {{"id", section_rows->text(0)},
                          {"title", section_rows->text(1)},
                          {"items", json::array()}};
          // A NULL description leaves the key out altogether, unlike an item's score, which
          // appears as null.
          if (!section_rows->is_null(2)) section["description"] = section_rows->text(2);
          section_index[section_rows->text(0)] = sections.size();
          sections.push_back(std::move(section));
        }
        section_rows.reset();
        // One query fetches the items of all sections. The inner join requires the question to
        // exist, while the left join lets uncategorised ones through. The question's columns start
        // at index 4, after the item's four, and read_question is given that offset.
        auto items = db.query(
            std::string("SELECT i.id, i.section_id, i.question_id, i.score, ") + kQuestionColumns +
                " FROM paper_items i JOIN paper_sections s ON s.id = i.section_id "
                "JOIN questions q ON q.id = i.question_id "
                "LEFT JOIN categories c ON c.id = q.category_id "
                "WHERE s.paper_id = $1 ORDER BY i.sort_order, i." +
                tie,
            {id});
        while (items->next()) {
          const auto found = section_index.find(items->text(1));
          if (found == section_index.end()) continue;
          // Rows arrive sorted across the whole paper, and appending keeps that order inside each
          // section. Orders 0 and 1 in one section and 0 in another may arrive interleaved, yet
          // each section still ends up sorted.
          sections[found->second]["items"].push_back({{"id", items->text(0)},
                                                      {"sectionId", items->text(1)},
                                                      {"questionId", items->text(2)},
                                                      {"score", nullable_number(*items, 3)},
                                                      {"question", read_question(*items, 4)}});
        }
        paper["sections"] = std::move(sections);
        return paper;
      },
      true);
}

Result<std::string> SqlBankStore::create_paper(const PaperFields& paper) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    std::string id = new_record_id();
    // A missing title becomes an empty string and a missing status becomes draft. $7 is used
    // twice, so both timestamps start out equal.
    scope.db().exec(
        "INSERT INTO papers (id, title, description, time_limit, total_score, status, created_at, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7)",
        {id, paper.title.value_or(""), paper.description, paper.time_limit, paper.total_score,
         paper.status.value_or("draft"), scope.now()});
    return id;
  });
}

Status SqlBankStore::update_paper(const std::string& id, const PaperFields& paper) {
  return write([&](SqlWrite& scope) -> Status {
    if (auto claimed = claim_revision(scope, Revisioned::paper, id, paper.base_revision);
        !claimed) {
      return claimed.error();
    }
    // The three columns that may be emptied have a clear flag that beats a value: clear_time_limit
    // with a limit of 90 still stores NULL. Title and status have no flag and can be replaced but
    // not emptied. The step added to the revision comes from raise_unless_claimed, given the same
    // base_revision as the claim above.
    const auto changed = scope.db().exec(
        "UPDATE papers SET title = coalesce(CAST($2 AS TEXT), title), "
        "description = CASE WHEN CAST($3 AS BOOLEAN) THEN NULL "
        "ELSE coalesce(CAST($4 AS TEXT), description) END, "
        "time_limit = CASE WHEN CAST($5 AS BOOLEAN) THEN NULL "
        "ELSE coalesce(CAST($6 AS DOUBLE PRECISION), time_limit) END, "
        "total_score = CASE WHEN CAST($7 AS BOOLEAN) THEN NULL "
        "ELSE coalesce(CAST($8 AS DOUBLE PRECISION), total_score) END, "
        "status = coalesce(CAST($9 AS TEXT), status), updated_at = $10, "
        "revision = revision + CAST($11 AS BIGINT) WHERE id = $1",
        {id, paper.title, paper.clear_description, paper.description, paper.clear_time_limit,
         paper.time_limit, paper.clear_total_score, paper.total_score, paper.status, scope.now(),
         raise_unless_claimed(paper.base_revision)});
    // No row matched the id, so there was no paper to update.
    if (changed == 0) return make_error(ErrorKind::not_found, "试卷不存在");
    return ok_status();
  });
}

Status SqlBankStore::delete_paper(const std::string& id, bool with_questions, const Actor& by) {
  return write([&](SqlWrite& scope) -> Status {
    auto& db = scope.db();
    if (!row_exists(db, "papers", id)) return make_error(ErrorKind::not_found, "试卷不存在");
    if (with_questions) {
      // The ids are collected before the first question is retired, so the query is finished when
      // the deletes begin. It also has to run while the paper still has its sections and items.
      // DISTINCT lists a question placed twice just once. Other papers are not consulted: a
      // question they share is retired as well.
      std::vector<std::string> question_ids;
      {
        auto rows = db.query(
            "SELECT DISTINCT i.question_id FROM paper_items i "
            "JOIN paper_sections s ON s.id = i.section_id WHERE s.paper_id = $1",
            {id});
        while (rows->next()) question_ids.push_back(rows->text(0));
      }
      // A false answer means that the question is already gone, which is no reason to stop
      // deleting the paper.
      for (const auto& question_id : question_ids) retire_question(scope, question_id, by);
    }
    db.exec("DELETE FROM papers WHERE id = $1", {id});
    return ok_status();
  });
}

Result<std::string> SqlBankStore::import_paper(const std::string& title,
                                               const std::vector<ImportSection>& sections,
                                               const Actor& by) {
  return write([&](SqlWrite& scope) -> Result<std::string> {
    auto& db = scope.db();
    std::string paper_id = new_record_id();
    db.exec(
        "INSERT INTO papers (id, title, status, created_at, updated_at) "
        "VALUES ($1, $2, 'draft', $3, $3)",
        {paper_id, title, scope.now()});
    // List positions become sort orders, from 0 for sections and again from 0 for the items in
    // each section, so paper() returns them in the order given here.
    for (std::size_t s = 0; s < sections.size(); ++s) {
      const std::string section_id = new_record_id();
      db.exec(
          "INSERT INTO paper_sections (id, paper_id, title, sort_order) VALUES ($1, $2, $3, $4)",
          {section_id, paper_id, sections[s].title, static_cast<double>(s)});
      for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
        const auto& item = sections[s].items[i];
        // The given item is const, so the operation is set on a copy.
        QuestionData imported = item.question;
        imported.operation = "import";
        // insert_question joins this scope, whereas create_question would open a write of its own.
        // The id it answers is needed for the item's row.
        const auto question_id = insert_question(scope, imported, by);
        db.exec(
            "INSERT INTO paper_items (id, section_id, question_id, score, sort_order) "
            "VALUES ($1, $2, $3, $4, $5)",
            {new_record_id(), section_id, question_id, item.score, static_cast<double>(i)});
      }
    }
    return paper_id;
  });
}

}  // namespace varnel::store
