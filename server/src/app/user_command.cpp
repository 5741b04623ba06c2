// `varnel-server user add | list | passwd | disable | enable | role`: account administration on
// the data folder. Passwords come from standard input (or a prompt), never from an argument.
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "app/commands.h"
#include "app/server_app.h"
#include "auth/auth_service.h"
#include "store/pg_backend.h"
#include "store/sql_user_store.h"
#include "store/sqlite_backend.h"

namespace varnel::app {

namespace {

// Printed to standard output when help is asked for, and to standard error with exit status 2 when
// the command line is wrong.
const char* kUserUsage =
    "usage: varnel-server user add NAME [--email E] [--name DISPLAY] [--role admin|user]\n"
    "       varnel-server user list\n"
    "       varnel-server user passwd NAME|EMAIL\n"
    "       varnel-server user disable NAME|EMAIL\n"
    "       varnel-server user enable NAME|EMAIL\n"
    "       varnel-server user role NAME|EMAIL admin|user\n"
    "every form takes --data-dir DIR (or VARNEL_DATA_DIR), or --database postgresql://...\n"
    "(or VARNEL_DATABASE) for a bank on PostgreSQL; add and passwd read the password\n"
    "from standard input, or prompt for it on a terminal\n";

// Piped input gives its first line as the password, without a prompt. On a terminal the password
// is asked for twice with echo off, and end of input or two different answers give nothing. An
// empty line is returned as an empty string, which password_problem refuses later.
std::optional<std::string> read_password() {
  if (!isatty(STDIN_FILENO)) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    // getline strips only the '\n', so with CRLF input the '\r' would otherwise become part of the
    // password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  auto ask = [&](const char* prompt) {
    // Prompts go to standard error, which keeps standard output for the command's result.
    std::cerr << prompt << std::flush;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // With echo off the terminal does not show the user's Enter, so the line is ended here.
    std::cerr << "\n";
    return got ? std::optional<std::string>(line) : std::nullopt;
  };
  auto first = ask("password: ");
  auto second = ask("repeat password: ");
  if (!first || !second || *first != *second) {
    std::cerr << "varnel-server: the passwords do not match\n";
    return std::nullopt;
  }
  return first;
}

// Turns a Status into the exit status: 0 with `done` on standard output, or 1 with the error on
// standard error. Callers that already hold an error pass an empty `done`, which is then not
// printed.
int report(const Status& status, const std::string& done) {
  if (!status) {
    std::cerr << "varnel-server: " << status.error().message << "\n";
    return 1;
  }
  std::cout << done << "\n";
  return 0;
}

struct UserFlags {
  std::optional<std::string> email;
  std::optional<std::string> name;
  std::string role = "user";
};

}  // namespace

// Exit status 0 means done, 1 that the store or a check refused, 2 that the command line is wrong.
// `first` is the index of the action word.
int run_user_command(int argc, char** argv, int first) {
  // Pull out the user-specific flags, then read the shared settings (--data-dir) from the rest.
  UserFlags flags;
  std::vector<char*> rest = {argv[0]};
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the flag and moves `i` past it, so the loop does not see the value
    // again. False means the flag came last, with no value.
    auto take = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::optional<std::string> role;
    if (arg == "--email") {
      if (!take(flags.email)) return std::cerr << kUserUsage, 2;
    } else if (arg == "--name") {
      if (!take(flags.name)) return std::cerr << kUserUsage, 2;
    } else if (arg == "--role") {
      if (!take(role)) return std::cerr << kUserUsage, 2;
      flags.role = *role;
    } else {
      rest.push_back(argv[i]);
    }
  }
  auto parsed = parse_settings(static_cast<int>(rest.size()), rest.data(), 1);
  if (parsed.show_help) {
    std::cout << kUserUsage;
    return 0;
  }
  if (!parsed.error.empty() || parsed.positional.empty()) {
    if (!parsed.error.empty()) std::cerr << "varnel-server: " << parsed.error << "\n";
    std::cerr << kUserUsage;
    return 2;
  }
  const auto& args = parsed.positional;
  const std::string& action = args[0];
  // Counts include the action word: `list` is 1, `role ann admin` is 3, the others 2. An unknown
  // action also gets 2 and, if the count fits, falls through to the usage text at the end.
  const std::size_t wanted = action == "list" ? 1 : action == "role" ? 3 : 2;
  if (args.size() != wanted) {
    std::cerr << kUserUsage;
    return 2;
  }

  // One of the two databases is opened, the other pointer stays null. user_store is declared last
  // so that it is destroyed before the database its backend was built from.
  std::unique_ptr<store::Database> database;
  std::unique_ptr<store::PgDatabase> pg_database;
  std::unique_ptr<store::UserStore> user_store;
  try {
    if (!parsed.settings.database_url.empty()) {
      pg_database = std::make_unique<store::PgDatabase>(parsed.settings.database_url, 2);
      user_store =
          std::make_unique<store::SqlUserStore>(std::make_unique<store::PgBackend>(*pg_database));
    } else {
      database = open_database(parsed.settings.data_dir);
      user_store =
          std::make_unique<store::SqlUserStore>(std::make_unique<store::SqliteBackend>(*database));
    }
  } catch (const std::exception& e) {
    std::cerr << "varnel-server: " << e.what() << "\n";
    return 1;
  }
  store::UserStore& users = *user_store;
  // The limits matter only to sign_in, which no action here calls, so the defaults do.
  // Constructing the service computes one password hash, even for `list`.
  auth::AuthService auth(users, auth::SignInLimits{});

  if (action == "list") {
    auto all = users.list_users();
    if (!all) return report(all.error(), "");
    for (const auto& user : *all) {
      std::cout << user.username << "\t" << user.email.value_or("-") << "\t"
                << user.name.value_or("-") << "\t" << user.role << "\t"
                << (user.disabled ? "disabled" : "active") << "\n";
    }
    return 0;
  }
  if (action == "add") {
    auto password = read_password();
    if (!password) return report(Error{ErrorKind::invalid, "no password given"}, "");
    auto created =
        auth.add_user(auth::NewAccount{args[1], flags.email, flags.name, flags.role, *password});
    if (!created) return report(created.error(), "");
    std::cout << "added " << created->role << " " << created->username << "\n";
    return 0;
  }
  if (action == "passwd") {
    auto password = read_password();
    if (!password) return report(Error{ErrorKind::invalid, "no password given"}, "");
    return report(auth.change_password(args[1], *password),
                  "password changed; the user's sessions have ended");
  }
  if (action == "disable") {
    return report(auth.set_disabled(args[1], true), "disabled " + args[1]);
  }
  if (action == "enable") {
    return report(auth.set_disabled(args[1], false), "enabled " + args[1]);
  }
  if (action == "role") {
    return report(auth.set_role(args[1], args[2]), args[1] + " is now " + args[2]);
  }
  // Reached by an unknown action with one argument, such as `user remove ann`.
  std::cerr << kUserUsage;
  return 2;
}

}  // namespace varnel::app
