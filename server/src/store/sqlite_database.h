#pragma once
// The SQLite database of one data folder: WAL mode, foreign keys on, schema migrated on open.
// Reads run on pooled connections in parallel; writes are serialised by one writer lock so that
// transactions never wait on SQLite's busy handler.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "store/sqlite.h"

namespace varnel::store {

class Database {
 public:
  // Opens (creating when needed) and migrates the database at `path`. Throws SqliteError.
  Database(const std::string& path, std::size_t max_connections);

  ConnectionPool::Lease read() { return pool_.lease(); }

  // A connection together with the writer lock; hold it for the whole write transaction.
  struct WriteLease {
    std::unique_lock<std::mutex> lock;
    ConnectionPool::Lease connection;
  };
  WriteLease write();

  int schema_version();

  // Grows after every committed bank write, so that what was derived from the bank (counts, the
  // category tree) can be kept until the next change. Read it before the snapshot it describes.
  std::uint64_t bank_generation() const { return bank_generation_.load(); }
  void note_bank_change() { ++bank_generation_; }

 private:
  ConnectionPool pool_;
  std::mutex writer_mutex_;  // one write transaction at a time
  std::atomic<std::uint64_t> bank_generation_{0};
};

}  // namespace varnel::store
