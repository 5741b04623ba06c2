// SqlBankStore: the revision check of a paper or category write made from the revision its client
// read. (A question's update checks its own, as it reads the question to keep it anyway.)
#include <string>

#include "store/paper_rows.h"
#include "store/question_rows.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

namespace {

struct RevisionedTable {
  const char* table;
  const char* noun;  // in the conflict message: "该题目已被其他人修改（当前版本 7）"
  const char* missing;
};

RevisionedTable table_of(SqlBankStore::Revisioned what) {
  switch (what) {
    case SqlBankStore::Revisioned::paper:
      return {"papers", "试卷", "试卷不存在"};
    case SqlBankStore::Revisioned::category:
      return {"categories", "分类", "分类不存在"};
  }
  return {"papers", "试卷", "试卷不存在"};
}

// The record as this transaction sees it (nothing of it changed yet), or null when it is gone.
json stored_record(SqlSession& db, SqlBankStore::Revisioned what, const std::string& id) {
  switch (what) {
    case SqlBankStore::Revisioned::paper: {
      auto row =
          db.query(std::string("SELECT ") + kPaperColumns + " FROM papers WHERE id = $1", {id});
      return row->next() ? read_paper(*row) : json(nullptr);
    }
    case SqlBankStore::Revisioned::category: {
      auto row = db.query(
          std::string("SELECT ") + kCategoryColumns + " FROM categories WHERE id = $1", {id});
      return row->next() ? read_category(*row) : json(nullptr);
    }
  }
  return nullptr;
}

}  // namespace

Status SqlBankStore::claim_revision(SqlWrite& scope, Revisioned what, const std::string& id,
                                    std::optional<std::int64_t> base) {
  if (!base) return ok_status();
  const auto table = table_of(what);
  // One statement checks and raises: of writers racing from one revision exactly one matches.
  const auto raised = scope.db().exec(std::string("UPDATE ") + table.table +
                                          " SET revision = revision + 1 "
                                          "WHERE id = $1 AND revision = CAST($2 AS BIGINT)",
                                      {id, *base});
  if (raised > 0) {
    if (what == Revisioned::paper) scope.paper_revision_raised(id);
    return ok_status();
  }
  json current = stored_record(scope.db(), what, id);
  if (current.is_null()) return make_error(ErrorKind::not_found, table.missing);
  Error conflict =
      make_error(ErrorKind::conflict, std::string("该") + table.noun + "已被其他人修改（当前版本 " +
                                          current["revision"].dump() + "）");
  conflict.current_json = current.dump();
  return conflict;
}

}  // namespace varnel::store
