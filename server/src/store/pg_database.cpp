/*
 * Holds the schema as an ordered list of SQL scripts and brings a database up to the last of them.
 * Constructing a PgDatabase opens the pool and migrates over one leased connection, so a caller
 * never gets a connection from an object whose migration failed. The one-row table varnel_schema
 * stores how many scripts have been applied, which is also the index of the next one to run. An
 * advisory lock in the database makes instances that start together take turns; once one has
 * finished, the others find nothing left to apply.
 */
#include "store/pg_database.h"

#include <array>

namespace varnel::store {

namespace {

// Append only: a released migration never changes. Text that is sorted or compared is in the
// "C" collation, so that orders and ties match SQLite's binary comparison byte for byte, and
// lower() folds ASCII only, as SQLite's NOCASE does.
constexpr std::array<const char*, 3> kMigrations = {
    R"sql(
CREATE TABLE users (
  id text COLLATE "C" PRIMARY KEY,
  username text COLLATE "C" NOT NULL,
  email text COLLATE "C",
  name text,
  image text,
  role text NOT NULL CHECK (role IN ('admin', 'user')),
  password_hash text NOT NULL,
  disabled boolean NOT NULL DEFAULT false,
  created_at text COLLATE "C" NOT NULL,
  updated_at text COLLATE "C" NOT NULL
);
CREATE UNIQUE INDEX users_by_username ON users (lower(username));
CREATE UNIQUE INDEX users_by_email ON users (lower(email));

CREATE TABLE sessions (
  token_hash text PRIMARY KEY,
  user_id text COLLATE "C" NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at bigint NOT NULL,
  last_used_at bigint NOT NULL
);
CREATE INDEX sessions_by_user ON sessions(user_id);

CREATE TABLE categories (
  id text COLLATE "C" PRIMARY KEY,
  name text COLLATE "C" NOT NULL,
  description text NOT NULL DEFAULT '',
  parent_id text COLLATE "C" REFERENCES categories(id) ON DELETE SET NULL,
  sort_order double precision NOT NULL DEFAULT 0,
  created_at text COLLATE "C" NOT NULL,
  updated_at text COLLATE "C" NOT NULL
);
CREATE INDEX categories_by_parent ON categories(parent_id);

CREATE TABLE questions (
  seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  id text COLLATE "C" NOT NULL UNIQUE,
  type text COLLATE "C" NOT NULL,
  difficulty text COLLATE "C" NOT NULL,
  status text COLLATE "C" NOT NULL,
  category_id text COLLATE "C" REFERENCES categories(id) ON DELETE SET NULL,
  title text NOT NULL,
  answer text,
  analysis text,
  options text,
  sub_questions text,
  tags text NOT NULL DEFAULT '[]',
  search_text text NOT NULL DEFAULT '',
  search_folded text NOT NULL DEFAULT '',
  search_tokens text[] NOT NULL DEFAULT '{}',
  has_analysis boolean NOT NULL DEFAULT false,
  has_tags boolean NOT NULL DEFAULT false,
  has_options boolean NOT NULL DEFAULT false,
  created_at text COLLATE "C" NOT NULL,
  updated_at text COLLATE "C" NOT NULL
);
CREATE INDEX questions_by_updated ON questions(updated_at, seq);
CREATE INDEX questions_by_created ON questions(created_at, seq);
CREATE INDEX questions_by_category ON questions(category_id, updated_at);
CREATE INDEX questions_by_type ON questions(type, updated_at);
CREATE INDEX questions_by_status ON questions(status, updated_at);
CREATE INDEX questions_search ON questions USING gin (search_tokens);

CREATE TABLE question_tags (
  question_seq bigint NOT NULL REFERENCES questions(seq) ON DELETE CASCADE,
  position integer NOT NULL,
  kind text COLLATE "C" NOT NULL,
  value text COLLATE "C" NOT NULL,
  PRIMARY KEY (question_seq, position)
);
CREATE INDEX question_tags_by_value ON question_tags(value, kind);

CREATE TABLE papers (
  id text COLLATE "C" PRIMARY KEY,
  title text NOT NULL,
  description text,
  time_limit double precision,
  total_score double precision,
  status text NOT NULL DEFAULT 'draft',
  created_at text COLLATE "C" NOT NULL,
  updated_at text COLLATE "C" NOT NULL
);

CREATE TABLE paper_sections (
  seq bigint GENERATED ALWAYS AS IDENTITY,
  id text COLLATE "C" PRIMARY KEY,
  paper_id text COLLATE "C" NOT NULL REFERENCES papers(id) ON DELETE CASCADE,
  title text NOT NULL,
  description text,
  sort_order double precision NOT NULL
);
CREATE INDEX paper_sections_by_paper ON paper_sections(paper_id, sort_order);

CREATE TABLE paper_items (
  seq bigint GENERATED ALWAYS AS IDENTITY,
  id text COLLATE "C" PRIMARY KEY,
  section_id text COLLATE "C" NOT NULL REFERENCES paper_sections(id) ON DELETE CASCADE,
  question_id text COLLATE "C" NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  score double precision,
  sort_order double precision NOT NULL
);
CREATE INDEX paper_items_by_section ON paper_items(section_id, sort_order);
CREATE INDEX paper_items_by_question ON paper_items(question_id);
)sql",
    // A counter every bank write raises: what an instance derived from the bank (the totals of
    // recent list filters, category subtrees) holds until the counter moves, on any instance.
    R"sql(
CREATE TABLE bank_version (generation bigint NOT NULL);
INSERT INTO bank_version (generation) VALUES (0);
)sql",
    // Revisions, question history and deleted questions: as in SQLite's schema.
    R"sql(
ALTER TABLE questions ADD COLUMN revision bigint NOT NULL DEFAULT 1;
ALTER TABLE questions ADD COLUMN updated_by text COLLATE "C";
ALTER TABLE questions ADD COLUMN updated_by_name text;
ALTER TABLE questions ADD COLUMN operation text NOT NULL DEFAULT 'edit';
ALTER TABLE papers ADD COLUMN revision bigint NOT NULL DEFAULT 1;
ALTER TABLE categories ADD COLUMN revision bigint NOT NULL DEFAULT 1;
CREATE TABLE question_revisions (
  question_id text COLLATE "C" NOT NULL,
  revision bigint NOT NULL,
  record text NOT NULL,
  updated_at text NOT NULL,
  updated_by text COLLATE "C",
  updated_by_name text,
  operation text NOT NULL,
  PRIMARY KEY (question_id, revision)
);
CREATE TABLE deleted_questions (
  id text COLLATE "C" PRIMARY KEY,
  revision bigint NOT NULL,
  deleted_at text COLLATE "C" NOT NULL,
  deleted_by text COLLATE "C",
  deleted_by_name text
);
CREATE INDEX deleted_questions_by_time ON deleted_questions(deleted_at);
)sql",
};

// Gives the number of applied scripts, 0 on a fresh database. Both statements change nothing once
// the table and its row exist, so the call can be repeated. WHERE NOT EXISTS keeps the table at
// one row, which the reads of row 0 and the UPDATE without a WHERE clause in migrate_pg rely on.
// As it may write, it is called under the migration lock and inside a transaction.
int read_version(PgConnection& connection) {
  connection.exec_script(
      "CREATE TABLE IF NOT EXISTS varnel_schema (version integer NOT NULL); "
      "INSERT INTO varnel_schema (version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM "
      "varnel_schema)");
  auto result = connection.exec("SELECT version FROM varnel_schema");
  return static_cast<int>(result.integer(0, 0));
}

}  // namespace

// The script count, 3 here, so a script appended to kMigrations raises the target version without
// another edit.
int latest_pg_schema_version() { return static_cast<int>(kMigrations.size()); }

// Applies the missing scripts, each in its own transaction: at version 1 it runs kMigrations[1]
// and stores 2, then runs kMigrations[2] and stores 3. When a script fails, those before it stay
// committed and the next start resumes at the failed one.
void migrate_pg(PgConnection& connection) {
  // A session lock: held across the migrations' own transactions, released on every path.
  connection.exec("SELECT pg_advisory_lock($1)", {kPgMigrationLock});
  // Neither COMMIT nor ROLLBACK gives up a session lock, so every exception has to pass through
  // the unlock in the handler. A connection that stayed open with the lock held would block the
  // migration of every other instance.
  try {
    // The lambda's scope destroys this transaction object before the loop opens the next one on
    // the same connection. The commit keeps the version table that read_version may just have
    // created.
    const int current = [&] {
      PgTransaction tx(connection, "BEGIN");
      const int version = read_version(connection);
      tx.commit();
      return version;
    }();
    // Without this check a database at version 4 would skip the loop, and this build would go on
    // to use tables it does not know.
    if (current > latest_pg_schema_version()) {
      throw PgError("the database was written by a newer varnel-server (schema " +
                        std::to_string(current) + ")",
                    "");
    }
    for (int version = current; version < latest_pg_schema_version(); ++version) {
      // The script and its version number commit together, as PostgreSQL can roll back schema
      // changes too. A crash in between leaves neither, so a script is not run a second time,
      // where CREATE TABLE would fail on the existing table.
      PgTransaction tx(connection, "BEGIN");
      connection.exec_script(kMigrations[static_cast<std::size_t>(version)]);
      connection.exec("UPDATE varnel_schema SET version = $1", {version + 1});
      tx.commit();
    }
  } catch (...) {
    connection.exec("SELECT pg_advisory_unlock($1)", {kPgMigrationLock});
    throw;
  }
  connection.exec("SELECT pg_advisory_unlock($1)", {kPgMigrationLock});
}

// Every start takes the migration lock, even when the schema is current, so it may wait for
// another instance's migration. An exception here leaves no PgDatabase behind; otherwise the lease
// ends with the constructor body.
PgDatabase::PgDatabase(const std::string& url, std::size_t max_connections)
    : pool_(url, max_connections) {
  auto lease = pool_.lease();
  migrate_pg(*lease);
}

// Reads the stored number rather than latest_pg_schema_version(), since a newer instance may have
// migrated the shared database after this one started. The row exists because the constructor ran
// read_version.
int PgDatabase::schema_version() {
  auto lease = pool_.lease();
  return static_cast<int>(lease->exec("SELECT version FROM varnel_schema").integer(0, 0));
}

// A PgError from taking the lease counts as unreachable just like one from the query; other
// exception types pass through to the caller.
bool PgDatabase::reachable() {
  try {
    auto lease = pool_.lease();
    lease->exec("SELECT 1");
    return true;
  } catch (const PgError&) {
    return false;
  }
}

}  // namespace varnel::store
