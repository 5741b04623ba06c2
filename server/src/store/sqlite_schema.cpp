/*
 * Brings a database up to a wanted schema version by running SQL scripts in array order, with
 * user_version recording how many have run. The scripts build on each other: the second replaces
 * the search table and triggers of the first, and the third fills its counts from the questions
 * already there. From then on triggers keep question_search and question_counts in step with
 * questions, so code that writes a question leaves both alone; question_tags has no such trigger
 * and is written separately. The second script names the varnel_search tokenizer, which the
 * connection must have registered beforehand.
 */
#include "store/sqlite_schema.h"

#include <algorithm>
#include <array>
#include <string>

namespace varnel::store {

namespace {

// Append only: a released migration never changes.
constexpr std::array<const char*, 4> kMigrations = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  email TEXT UNIQUE COLLATE NOCASE,
  name TEXT,
  image TEXT,
  role TEXT NOT NULL CHECK (role IN ('admin', 'user')),
  password_hash TEXT NOT NULL,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_by_user ON sessions(user_id);

CREATE TABLE categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  parent_id TEXT REFERENCES categories(id) ON DELETE SET NULL,
  sort_order REAL NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX categories_by_parent ON categories(parent_id);

CREATE TABLE questions (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  type TEXT NOT NULL,
  difficulty TEXT NOT NULL,
  status TEXT NOT NULL,
  category_id TEXT REFERENCES categories(id) ON DELETE SET NULL,
  title TEXT NOT NULL,
  answer TEXT,
  analysis TEXT,
  options TEXT,
  sub_questions TEXT,
  tags TEXT NOT NULL DEFAULT '[]',
  search_text TEXT NOT NULL DEFAULT '',
  has_analysis INTEGER NOT NULL DEFAULT 0,
  has_tags INTEGER NOT NULL DEFAULT 0,
  has_options INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX questions_by_updated ON questions(updated_at, seq);
CREATE INDEX questions_by_category ON questions(category_id, updated_at);
CREATE INDEX questions_by_type ON questions(type, updated_at);
CREATE INDEX questions_by_status ON questions(status, updated_at);

CREATE TABLE question_tags (
  question_seq INTEGER NOT NULL REFERENCES questions(seq) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  kind TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (question_seq, position)
) WITHOUT ROWID;
CREATE INDEX question_tags_by_value ON question_tags(value, kind);

-- Substring search over the question text: trigrams serve three characters and more.
CREATE VIRTUAL TABLE question_search USING fts5(body, tokenize = 'trigram');
CREATE TRIGGER questions_search_insert AFTER INSERT ON questions BEGIN
  INSERT INTO question_search(rowid, body) VALUES (new.seq, new.search_text);
END;
CREATE TRIGGER questions_search_update AFTER UPDATE OF search_text ON questions BEGIN
  UPDATE question_search SET body = new.search_text WHERE rowid = new.seq;
END;
CREATE TRIGGER questions_search_delete AFTER DELETE ON questions BEGIN
  DELETE FROM question_search WHERE rowid = old.seq;
END;

CREATE TABLE papers (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  description TEXT,
  time_limit REAL,
  total_score REAL,
  status TEXT NOT NULL DEFAULT 'draft',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE paper_sections (
  id TEXT PRIMARY KEY,
  paper_id TEXT NOT NULL REFERENCES papers(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  description TEXT,
  sort_order REAL NOT NULL
);
CREATE INDEX paper_sections_by_paper ON paper_sections(paper_id, sort_order);

CREATE TABLE paper_items (
  id TEXT PRIMARY KEY,
  section_id TEXT NOT NULL REFERENCES paper_sections(id) ON DELETE CASCADE,
  question_id TEXT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,
  score REAL,
  sort_order REAL NOT NULL
);
CREATE INDEX paper_items_by_section ON paper_items(section_id, sort_order);
CREATE INDEX paper_items_by_question ON paper_items(question_id);
)sql",
    // Search through single characters and bigrams (every word length served by the index, the
    // text read from the questions table), and list indexes that answer filters without the row.
    R"sql(
DROP TRIGGER questions_search_insert;
DROP TRIGGER questions_search_update;
DROP TRIGGER questions_search_delete;
DROP TABLE question_search;

CREATE VIRTUAL TABLE question_search USING fts5(
  search_text, content = 'questions', content_rowid = 'seq', columnsize = 0,
  tokenize = 'varnel_search');
CREATE TRIGGER questions_search_insert AFTER INSERT ON questions BEGIN
  INSERT INTO question_search(rowid, search_text) VALUES (new.seq, new.search_text);
END;
CREATE TRIGGER questions_search_update AFTER UPDATE OF search_text ON questions BEGIN
  INSERT INTO question_search(question_search, rowid, search_text)
    VALUES ('delete', old.seq, old.search_text);
  INSERT INTO question_search(rowid, search_text) VALUES (new.seq, new.search_text);
END;
CREATE TRIGGER questions_search_delete AFTER DELETE ON questions BEGIN
  INSERT INTO question_search(question_search, rowid, search_text)
    VALUES ('delete', old.seq, old.search_text);
END;
INSERT INTO question_search(question_search) VALUES ('rebuild');

DROP INDEX questions_by_updated;
CREATE INDEX questions_by_updated ON questions(
  updated_at, seq, status, type, difficulty, category_id, has_analysis, has_tags, has_options);
CREATE INDEX questions_by_created ON questions(
  created_at, seq, status, type, difficulty, category_id, has_analysis, has_tags, has_options);
DROP INDEX questions_by_category;
CREATE INDEX questions_by_category ON questions(
  category_id, updated_at, seq, status, type, difficulty, has_analysis, has_tags, has_options);
DROP INDEX questions_by_type;
CREATE INDEX questions_by_type ON questions(
  type, updated_at, seq, status, category_id, difficulty, has_analysis, has_tags, has_options);
)sql",
    // The number of questions per category, type, difficulty and status, kept in step with every
    // write by triggers: the list's totals of those filters without counting the bank.
    R"sql(
CREATE TABLE question_counts (
  category_id TEXT NOT NULL,  -- '' for the uncategorised
  type TEXT NOT NULL,
  difficulty TEXT NOT NULL,
  status TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (category_id, type, difficulty, status)
) WITHOUT ROWID;
INSERT INTO question_counts
  SELECT coalesce(category_id, ''), type, difficulty, status, count(*) FROM questions
  GROUP BY 1, 2, 3, 4;
CREATE TRIGGER questions_count_insert AFTER INSERT ON questions BEGIN
  INSERT INTO question_counts
    VALUES (coalesce(new.category_id, ''), new.type, new.difficulty, new.status, 1)
    ON CONFLICT DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER questions_count_delete AFTER DELETE ON questions BEGIN
  UPDATE question_counts SET n = n - 1
    WHERE category_id = coalesce(old.category_id, '') AND type = old.type
      AND difficulty = old.difficulty AND status = old.status;
END;
CREATE TRIGGER questions_count_update
AFTER UPDATE OF category_id, type, difficulty, status ON questions BEGIN
  UPDATE question_counts SET n = n - 1
    WHERE category_id = coalesce(old.category_id, '') AND type = old.type
      AND difficulty = old.difficulty AND status = old.status;
  INSERT INTO question_counts
    VALUES (coalesce(new.category_id, ''), new.type, new.difficulty, new.status, 1)
    ON CONFLICT DO UPDATE SET n = n + 1;
END;
)sql",
    // Revisions: every write to a question, paper or category raises its own by one. A question
    // keeps who made its current version and how; each write first keeps the version it replaces
    // in question_revisions, and a deleted question waits in deleted_questions with its history.
    R"sql(
ALTER TABLE questions ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;
ALTER TABLE questions ADD COLUMN updated_by TEXT;
ALTER TABLE questions ADD COLUMN updated_by_name TEXT;
ALTER TABLE questions ADD COLUMN operation TEXT NOT NULL DEFAULT 'edit';
ALTER TABLE papers ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;
ALTER TABLE categories ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;
CREATE TABLE question_revisions (
  question_id TEXT NOT NULL,
  revision INTEGER NOT NULL,
  record TEXT NOT NULL,  -- the question as the client read it
  updated_at TEXT NOT NULL,
  updated_by TEXT,
  updated_by_name TEXT,
  operation TEXT NOT NULL,
  PRIMARY KEY (question_id, revision)
) WITHOUT ROWID;
CREATE TABLE deleted_questions (
  id TEXT PRIMARY KEY,
  revision INTEGER NOT NULL,  -- its last version, kept in question_revisions
  deleted_at TEXT NOT NULL,
  deleted_by TEXT,
  deleted_by_name TEXT
);
CREATE INDEX deleted_questions_by_time ON deleted_questions(deleted_at);
)sql",
};

}  // namespace

// Rebuilds the counts from the questions themselves, without relying on what the triggers added
// up. Three uncategorised questions of the same type, difficulty and status become one row with
// category '' and n = 3; a fourth that differs only in having a category gets its own row with n =
// 1. Combinations whose count the triggers had brought down to 0 disappear, as no question groups
// into them. It opens no transaction, so a caller that needs the deletion and the refill to land
// together must hold one.
void recount_questions(Connection& connection) {
  // The deletion has to come first, or the insert would meet existing primary keys. The coalesce
  // must match the one in the triggers: category_id is NOT NULL here, and a different marker for
  // the uncategorised would split their count over two rows.
  connection.exec(
      "DELETE FROM question_counts; "
      "INSERT INTO question_counts "
      "SELECT coalesce(category_id, ''), type, difficulty, status, count(*) FROM questions "
      "GROUP BY 1, 2, 3, 4");
}

// The version equals the number of scripts, so appending one to the array raises it with no other
// constant to change.
int latest_schema_version() { return static_cast<int>(kMigrations.size()); }

// Runs the scripts between the stored version and `target`. A database at version 2 with target 4
// runs the scripts at index 2 and 3; with target 3 it stops after index 2. A target above the
// latest version is cut to it, and one at or below the stored version changes nothing, as there is
// no way back down. The caller must not have a transaction open on this connection, because each
// step begins its own and SQLite does not nest them.
void migrate(Connection& connection, int target) {
  // A new database reports 0, so it starts with the first script. The statement lives only inside
  // the lambda, which leaves no read open when a script drops tables.
  auto read_version = [&] {
    auto stmt = connection.prepare("PRAGMA user_version");
    stmt.step();
    return static_cast<int>(stmt.integer(0));
  };
  const int current = read_version();
  // Checked before anything is written: with four scripts, a stored version of 5 throws and the
  // file stays as it was.
  if (current > latest_schema_version()) {
    throw SqliteError(SQLITE_ERROR, "the database was written by a newer varnel-server (schema " +
                                        std::to_string(current) + ")");
  }
  // The index of a script is the version it starts from, so reordering or removing an entry would
  // make existing databases skip a script or run one twice.
  for (int version = current; version < std::min(target, latest_schema_version()); ++version) {
    // One transaction per step, so the steps committed earlier stay when a later one fails, and
    // the next open resumes from the version they reached. Immediate mode takes SQLite's write
    // lock at the start instead of partway through the script.
    Transaction tx(connection, Transaction::Mode::immediate);
    connection.exec(kMigrations[static_cast<std::size_t>(version)]);
    connection.exec("PRAGMA user_version = " + std::to_string(version + 1));
    tx.commit();
  }
}

}  // namespace varnel::store
