/*
 * Gives a PostgreSQL test a database of its own. The cluster's address comes from the environment
 * or a file, a uniquely named database is created through it, and tests get that address with the
 * name swapped in. The destructor reconnects to the original address to drop the database.
 */
#include "test_backends.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "store/pg.h"

namespace varnel::testing {

std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "sqlite" : "postgresql";
}

std::string test_postgres_url() {
  if (const char* url = std::getenv("VARNEL_TEST_POSTGRES_URL"); url != nullptr && *url != '\0') {
    return url;
  }
  std::ifstream file(std::string(VARNEL_TEST_POSTGRES_DIR) + "/url");
  std::string url;
  // If the file can't be opened, url stays empty, which the skip macro takes as no cluster.
  std::getline(file, url);
  return url;
}

namespace {

// `url` with its database name replaced by `name`.
std::string with_database(const std::string& url, const std::string& name) {
  const auto authority = url.find("://");
  const auto slash = url.find('/', authority == std::string::npos ? 0 : authority + 3);
  if (slash == std::string::npos) return url + "/" + name;
  const auto query = url.find('?', slash);
  return url.substr(0, slash + 1) + name + (query == std::string::npos ? "" : url.substr(query));
}

}  // namespace

TestPgDatabase::TestPgDatabase() {
  static std::atomic<int> counter{0};
  // The pid separates test processes running at once; the counter separates databases within one
  // process.
  name_ = "varnel_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  const auto admin = test_postgres_url();
  store::PgConnection connection(admin);
  connection.exec("CREATE DATABASE " + name_);  // a name made here, never from input
  url_ = with_database(admin, name_);
}

TestPgDatabase::~TestPgDatabase() {
  try {
    // PostgreSQL can't drop the database a session is connected to, so this uses the maintenance
    // one.
    store::PgConnection connection(test_postgres_url());
    connection.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const store::PgError& e) {
    ADD_FAILURE() << "cannot drop the test database " << name_ << ": " << e.what();
  }
}

}  // namespace varnel::testing
