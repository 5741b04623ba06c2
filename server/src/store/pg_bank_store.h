#pragma once
// The bank store over a PostgreSQL database that several instances may share.
#include <memory>

#include "store/pg_backend.h"
#include "store/sql_bank_store.h"

namespace varnel::store {

class PgBankStore final : public SqlBankStore {
 public:
  explicit PgBankStore(PgDatabase& database, HistoryPolicy history = {})
      : SqlBankStore(std::make_unique<PgBackend>(database), history) {}
};

}  // namespace varnel::store
