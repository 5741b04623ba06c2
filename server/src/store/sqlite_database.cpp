/*
 * Opens the pool, switches the file to WAL and migrates it, all before the constructor returns, so
 * later leases see the finished schema.
 */
#include "store/sqlite_database.h"

#include "store/sqlite_schema.h"

namespace varnel::store {

namespace {

void configure(Connection& connection) {
  sqlite3_busy_timeout(connection.raw(), 10000);
  // foreign_keys belongs to a connection, not to the file, so it has to be set on each one.
  connection.exec(
      "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY;"
      "PRAGMA cache_size = -8000; PRAGMA mmap_size = 1073741824;");
}

}  // namespace

Database::Database(const std::string& path, std::size_t max_connections)
    : pool_(path, max_connections, configure) {
  auto lease = write();
  lease.connection->exec("PRAGMA journal_mode = WAL");
  migrate(*lease.connection);
}

Database::WriteLease Database::write() {
  // The lock comes first: a waiting writer holds no pooled connection that readers could use.
  std::unique_lock lock(writer_mutex_);
  return WriteLease{std::move(lock), pool_.lease()};
}

int Database::schema_version() {
  auto connection = read();
  auto stmt = connection->prepare("PRAGMA user_version");
  stmt.step();
  return static_cast<int>(stmt.integer(0));
}

}  // namespace varnel::store
