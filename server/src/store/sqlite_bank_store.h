#pragma once
// The bank store over the SQLite database of the data folder.
#include <memory>

#include "store/sql_bank_store.h"
#include "store/sqlite_backend.h"

namespace varnel::store {

class SqliteBankStore final : public SqlBankStore {
 public:
  explicit SqliteBankStore(Database& database, HistoryPolicy history = {})
      : SqlBankStore(std::make_unique<SqliteBackend>(database), history) {}
};

}  // namespace varnel::store
