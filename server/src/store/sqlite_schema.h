#pragma once
// Schema migrations, numbered by SQLite's user_version; each runs in its own transaction.
#include "store/sqlite.h"

namespace varnel::store {

// The schema version this build writes.
int latest_schema_version();
// Applies every migration above the database's version up to `target` (by default the latest).
// Refuses a database from a newer build.
void migrate(Connection& connection, int target = latest_schema_version());

// Counts the questions of each category, type, difficulty and status anew, for a writer that
// bypassed the triggers that keep those counts.
void recount_questions(Connection& connection);

}  // namespace varnel::store
