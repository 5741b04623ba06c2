// `varnel-server backup` and `varnel-server restore`: one archive (tar.gz) of a SQLite data
// folder's bank and images, made while the server serves, and its return into an empty folder.
// The database is copied with VACUUM INTO, which reads one snapshot, so the archive holds exactly
// the writes committed before the copy began; images are copied after it, so that every image
// the copy names is there (images are named by their content and never change). Both commands
// check what they wrote: SQLite's integrity check and the row counts of the bank's tables.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "core/clock.h"
#include "store/sqlite.h"

// Turns a bank folder into a checked tar archive, or an archive back into a bank folder. A backup
// gathers the database copy, the images and a JSON manifest in a scratch folder and packs them
// with tar; restore unpacks, then compares rows and files with that manifest. The manifest is thus
// the contract between the two directions, and both count with the same helpers. Trouble travels
// as exceptions up to run_backup_command, which turns them into a message and an exit code. tar
// runs as a child process with the environment declared here.
extern char** environ;

namespace varnel::app {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kBackupUsage =
    "usage: varnel-server backup --data-dir DATA_DIR --to FILE.tar.gz [--media-dir DIR]\n"
    "       varnel-server restore --from FILE.tar.gz --data-dir NEW_DATA_DIR\n"
    "backup copies the bank (one consistent snapshot, also while the server runs) and the images\n"
    "into one archive; restore unpacks it into an empty data folder. Both check the database\n"
    "(integrity check, row counts) and print a summary. A bank on PostgreSQL (--database) is\n"
    "backed up with pg_dump: backup prints the commands.\n";

// Backup writes this name into the archive and restore looks for it, so changing it makes existing
// archives unreadable to restore.
constexpr const char* kManifest = "varnel-backup.json";
constexpr const char* kDatabase = "varnel.db";

// The tables whose rows a backup counts and a restore checks, in the order printed.
constexpr const char* kCountedTables[] = {
    "users",       "categories",    "questions",          "papers",           "paper_sections",
    "paper_items", "question_tags", "question_revisions", "deleted_questions"};

// Thrown for the failures these commands word themselves. It does not derive from std::exception,
// so it needs its own catch clause.
struct Failure {
  std::string message;
};

// Runs a program (no shell) and answers whether it exited with 0.
bool run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into the strings of args, which must outlive the call. The cast is there
  // because posix_spawnp takes non-const pointers, and the null pointer added below ends the list.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program is looked up in PATH. An error comes back as the return value, not as -1 with
  // errno.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait while the program still runs; giving up then would report a
  // failure and leave the child uncollected.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A program killed by a signal has no exit code and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The database's integrity check and its row counts; a Failure when the check finds a fault.
std::map<std::string, std::int64_t> check_database(const fs::path& file) {
  store::Connection db(file.string());
  {
    auto check = db.prepare("PRAGMA integrity_check");
    std::string first;
    // SQLite answers with the single row "ok" or with one row for each problem, of which the first
    // is quoted. With no row at all the text stays empty and fails as well.
    if (check.step()) first = check.text(0);
    if (first != "ok") throw Failure{"integrity check of " + file.string() + " failed: " + first};
  }
  std::map<std::string, std::int64_t> counts;
  for (const char* table : kCountedTables) {
    auto exists =
        db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = $1");
    exists.bind(1, table);
    // Such a table is left out of the counts, not recorded as 0; the summary still prints 0 for it
    // by default.
    if (!exists.step() || exists.integer(0) == 0) continue;  // a bank from before the table
    // A table name cannot be bound as a parameter, so it is joined into the text, which works here
    // because it comes from the constant list.
    auto count = db.prepare(std::string("SELECT count(*) FROM ") + table);  // a fixed name
    count.step();
    counts[table] = count.integer(0);
  }
  return counts;
}

std::int64_t count_files(const fs::path& folder) {
  std::int64_t files = 0;
  // A bank without an images folder counts as 0 files, which matches on both sides of a backup and
  // restore.
  if (!fs::exists(folder)) return 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) ++files;
  }
  return files;
}

// Prints the integrity line without checking anything, so it may be called only after
// check_database has returned, as both callers do.
void print_summary(const char* what, const fs::path& where, const json& manifest) {
  std::cout << what << " " << where.string() << "\n";
  for (const char* table : kCountedTables) {
    std::cout << "  " << table << "\t" << manifest["counts"].value(table, 0) << "\n";
  }
  std::cout << "  media files\t" << manifest.value("mediaFiles", 0) << "\n"
            << "  integrity check\tok\n";
}

// A folder beside `near` for the work of one command, removed when it ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& near) {
    std::string pattern = (near.parent_path() / (".varnel-backup-XXXXXX")).string();
    // mkdtemp replaces the six X in place, hence the writable string, and makes a folder open to
    // its owner alone.
    if (mkdtemp(pattern.data()) == nullptr)
      throw Failure{"cannot make a folder beside " + near.string()};
    path_ = pattern;
  }
  // Also runs when an exception leaves backup, so a failed attempt leaves no database copy behind.
  // The error code keeps the destructor from throwing during that unwinding.
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void backup(const fs::path& data_dir, const fs::path& media_dir, const fs::path& to) {
  const auto source = data_dir / kDatabase;
  if (!fs::exists(source)) throw Failure{data_dir.string() + " holds no " + kDatabase};
  // Tested before any work, so an earlier archive is not overwritten.
  if (fs::exists(to)) throw Failure{to.string() + " already exists; name a new file"};
  // The scratch folder goes beside the target, and a bare name such as bank.tar.gz has no parent
  // path until it is made absolute.
  const auto target = fs::absolute(to);
  ScratchFolder scratch(target);
  const auto copy = scratch.path() / kDatabase;
  {
    store::Connection db(source.string());
    // Waits up to 10 seconds for a lock the running server holds instead of failing at once.
    db.exec("PRAGMA busy_timeout = 10000");
    // SQLite demands that the target not exist or be empty, which the new scratch folder
    // guarantees. The block closes the statement and connection before the copy is checked.
    auto vacuum = db.prepare("VACUUM INTO $1");
    vacuum.bind(1, copy.string());
    vacuum.run();
  }
  // After the snapshot: every image it names was stored before it.
  if (fs::exists(media_dir)) {
    // Images stored since the snapshot may come along too. They do no harm, because the manifest
    // counts the copied folder and not the live one.
    fs::copy(media_dir, scratch.path() / "media", fs::copy_options::recursive);
  }
  // Checks the copy, not the live database, whose rows may have changed since; the counts must
  // describe what goes into the archive.
  const auto counts = check_database(copy);
  json manifest = {{"format", 1},
                   {"createdAt", now_timestamp()},
                   {"counts", counts},
                   {"mediaFiles", count_files(scratch.path() / "media")}};
  std::ofstream(scratch.path() / kManifest) << manifest.dump(2) << "\n";
  // tar writes under another name in the same folder and the rename comes last, so a file with the
  // final name is a complete archive.
  const auto partial = target.string() + ".partial";
  std::vector<std::string> tar = {"tar",     "-czf",   partial, "-C", scratch.path().string(),
                                  kManifest, kDatabase};
  // tar fails on a name that does not exist, so a bank without images must not list the folder.
  if (fs::exists(scratch.path() / "media")) tar.emplace_back("media");
  if (!run_program(tar)) {
    fs::remove(partial);
    throw Failure{"tar could not write " + partial};
  }
  fs::rename(partial, target);
  print_summary("backup written to", target, manifest);
}

void restore(const fs::path& from, const fs::path& data_dir) {
  if (!fs::exists(from)) throw Failure{from.string() + " does not exist"};
  // The emptiness matters for the clean-up as well: after a failure everything in the folder is
  // removed, which is right only if nothing was there before.
  if (fs::exists(data_dir) && !fs::is_empty(data_dir)) {
    throw Failure{data_dir.string() + " is not empty; restore into a new or empty folder"};
  }
  // Has to be read before the next line creates the folder.
  const bool made = !fs::exists(data_dir);
  fs::create_directories(data_dir);
  // Set before tar writes anything, so other users cannot enter the folder while the bank is being
  // unpacked.
  fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace);
  try {
    // --no-same-owner gives the files to the user who runs the command, even for root, who would
    // otherwise get the owners recorded in the archive.
    if (!run_program({"tar", "-xzf", fs::absolute(from).string(), "-C", data_dir.string(),
                      "--no-same-owner"})) {
      throw Failure{"tar could not unpack " + from.string()};
    }
    std::ifstream manifest_file(data_dir / kManifest);
    // With false as the last argument bad JSON gives a discarded value instead of an exception.
    // That is no object, so a missing or broken manifest ends in the same message.
    const json manifest = json::parse(manifest_file, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("counts")) {
      throw Failure{from.string() + " is not a varnel-server backup"};
    }
    const auto counts = check_database(data_dir / kDatabase);
    for (const auto& [table, rows] : counts) {
      // The default of -1 equals no row count, so a table the manifest does not name fails too.
      // With 120 recorded and 118 restored, the restore stops here.
      if (manifest["counts"].value(table, std::int64_t{-1}) != rows) {
        throw Failure{"the restored " + table + " hold " + std::to_string(rows) +
                      " rows; the backup recorded " +
                      manifest["counts"].value(table, json()).dump()};
      }
    }
    if (count_files(data_dir / "media") != manifest.value("mediaFiles", std::int64_t{0})) {
      throw Failure{"the restored media folder does not hold the files the backup recorded"};
    }
    // Removed only after the comparisons; what stays is an ordinary data folder.
    fs::remove(data_dir / kManifest);
    print_summary("restored into", data_dir, manifest);
  } catch (...) {
    // Leave the target as it was found: empty, or not there.
    std::error_code ignored;
    if (made) {
      fs::remove_all(data_dir, ignored);
    } else {
      // The folder itself was there before and stays; only what tar put into it goes.
      for (const auto& entry : fs::directory_iterator(data_dir, ignored)) {
        fs::remove_all(entry.path(), ignored);
      }
    }
    throw;
  }
}

// Prints the variable's name for the user's shell to expand, not the address, which may hold a
// password.
void explain_postgres_backup(const fs::path& data_dir) {
  std::cerr
      << "varnel-server: this bank is in PostgreSQL. Back it up with its own tools, the database\n"
         "and the images folder together:\n"
         "  pg_dump --format=custom --file varnel.dump \"$VARNEL_DATABASE\"\n"
         "  tar -czf varnel-media.tar.gz -C "
      << data_dir.string()
      << " media\n"
         "and restore into an empty database with\n"
         "  pg_restore --no-owner --dbname \"$VARNEL_DATABASE\" varnel.dump\n";
}

}  // namespace

// Exits with 0 when done or asked for help, 1 when the work failed, and 2 for wrong usage or a
// PostgreSQL bank, which is not archived here.
int run_backup_command(int argc, char** argv, int first, bool restoring) {
  std::map<std::string, std::string> options;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kBackupUsage;
      return 0;
    }
    const bool known = arg == "--data-dir" || arg == "--to" || arg == "--from" ||
                       arg == "--media-dir" || arg == "--database";
    // Every option takes a value, so one standing last is wrong usage. A value is taken as it
    // stands, and a repeated option keeps the last one.
    if (!known || i + 1 >= argc) {
      std::cerr << kBackupUsage;
      return 2;
    }
    options[arg] = argv[++i];
  }
  if (const char* url = std::getenv("VARNEL_DATABASE"); url != nullptr && *url != '\0') {
    // try_emplace leaves an existing entry alone, so the flag wins over the environment.
    options.try_emplace("--database", url);
  }
  const bool complete =
      options.count("--data-dir") > 0 && options.count(restoring ? "--from" : "--to") > 0;
  if (!complete) {
    std::cerr << kBackupUsage;
    return 2;
  }
  const fs::path data_dir = options["--data-dir"];
  try {
    // An empty value counts as no PostgreSQL bank, so --database "" sets the environment's address
    // aside for one call.
    if (options.count("--database") > 0 && !options["--database"].empty()) {
      explain_postgres_backup(data_dir);
      return 2;
    }
    if (restoring) {
      restore(options["--from"], data_dir);
    } else {
      const fs::path media =
          options.count("--media-dir") > 0 ? fs::path(options["--media-dir"]) : data_dir / "media";
      backup(data_dir, media, options["--to"]);
    }
    return 0;
  } catch (const Failure& failure) {
    std::cerr << "varnel-server: " << failure.message << "\n";
  } catch (const std::exception& e) {
    std::cerr << "varnel-server: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace varnel::app
