#pragma once
// A PostgreSQL database shared by any number of varnel-server instances: a pool of connections,
// the schema migrated once under an advisory lock (instances may start together), and the frame
// of every bank write: one transaction, retried a bounded number of times when PostgreSQL
// reports a serialisation failure or a deadlock.
#include <cstddef>
#include <string>

#include "store/pg.h"

namespace varnel::store {

class PgDatabase {
 public:
  // Connects and migrates; throws PgError.
  PgDatabase(const std::string& url, std::size_t max_connections);

  PgPool::Lease connection() { return pool_.lease(); }
  int schema_version();
  // Whether the database answers a trivial query now.
  bool reachable();

 private:
  PgPool pool_;
};

// Migrates the schema of `connection`'s database to the newest version.
void migrate_pg(PgConnection& connection);
int latest_pg_schema_version();

// Key of the advisory locks this server takes (migrations; bank writes).
inline constexpr std::int64_t kPgMigrationLock = 0x7661726e656c01;  // "varnel" 01
inline constexpr std::int64_t kPgBankWriteLock = 0x7661726e656c02;

}  // namespace varnel::store
