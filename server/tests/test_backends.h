#pragma once
// The two stores the server runs on, for tests that must give the same answers on both: SQLite
// in the data folder, and PostgreSQL in the throwaway cluster the test run starts
// (scripts/test-postgres.sh as a CTest fixture; or VARNEL_TEST_POSTGRES_URL).
#include <gtest/gtest.h>

#include <string>

namespace varnel::testing {

enum class Backend { sqlite, postgresql };

inline const auto kBothBackends = ::testing::Values(Backend::sqlite, Backend::postgresql);
std::string backend_name(const ::testing::TestParamInfo<Backend>& info);

// The address of the test cluster's maintenance database; empty when there is none.
std::string test_postgres_url();

// A fresh, empty database in the test cluster, dropped (with its connections) on destruction.
class TestPgDatabase {
 public:
  TestPgDatabase();
  ~TestPgDatabase();
  TestPgDatabase(const TestPgDatabase&) = delete;
  TestPgDatabase& operator=(const TestPgDatabase&) = delete;
  const std::string& url() const { return url_; }

 private:
  std::string name_;
  std::string url_;
};

}  // namespace varnel::testing

// Skips the running test when it asks for PostgreSQL and no cluster could be started.
#define VARNEL_SKIP_WITHOUT(backend)                                                     \
  do {                                                                                   \
    if ((backend) == ::varnel::testing::Backend::postgresql &&                           \
        ::varnel::testing::test_postgres_url().empty()) {                                \
      GTEST_SKIP() << "no PostgreSQL test cluster: run through ctest (which starts one " \
                      "with scripts/test-postgres.sh) or set VARNEL_TEST_POSTGRES_URL";  \
    }                                                                                    \
  } while (false)
