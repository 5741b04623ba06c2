// `varnel-server migrate --from DIR --to URL`: moves the bank of a SQLite data folder into a new
// PostgreSQL database, in one transaction, and prints what it copied.
#include <filesystem>
#include <iostream>
#include <string>

#include "app/commands.h"
#include "app/server_app.h"
#include "store/pg_copy.h"

namespace varnel::app {

namespace {

const char* kMigrateUsage =
    "usage: varnel-server migrate --from DATA_DIR --to postgresql://... [--with-sessions]\n"
    "copies accounts, categories, questions, tags and papers (and, with --with-sessions, the\n"
    "signed-in sessions) from a SQLite data folder into an empty PostgreSQL database; media\n"
    "files stay in DATA_DIR/media (serve them with --media-dir, or copy that folder)\n";

}  // namespace

int run_migrate_command(int argc, char** argv, int first) {
  std::string from;
  std::string to;
  store::CopyOptions options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kMigrateUsage;
      return 0;
    }
    if (arg == "--with-sessions") {
      options.with_sessions = true;
    } else if ((arg == "--from" || arg == "--to") && i + 1 < argc) {
      (arg == "--from" ? from : to) = argv[++i];
    } else {
      std::cerr << kMigrateUsage;
      return 2;
    }
  }
  if (from.empty() || to.empty()) {
    std::cerr << kMigrateUsage;
    return 2;
  }
  if (!std::filesystem::exists(std::filesystem::path(from) / "varnel.db")) {
    std::cerr << "varnel-server: " << from << " holds no varnel.db\n";
    return 1;
  }
  try {
    auto source = open_database(from);
    store::PgDatabase target(to, 2);
    auto copied = store::copy_sqlite_to_pg(*source, target, options);
    if (!copied) {
      std::cerr << "varnel-server: " << copied.error().message << "\n";
      return 1;
    }
    for (const auto& [table, rows] : *copied) std::cout << table << "\t" << rows << "\n";
    // The address is not echoed: it may carry a password.
    std::cout << "copied and verified; serve the bank with --database and the same address\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "varnel-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace varnel::app
