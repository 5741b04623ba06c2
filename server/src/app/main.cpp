// varnel-server: the question-bank server. `serve` (the default) runs it; `user` manages accounts.
#include <iostream>
#include <string_view>

#include "app/commands.h"
#include "app/settings.h"
#include "varnel_version.h"

namespace varnel::app {

// The serve options come from settings_help(), so a new setting is described there and not in this
// text.
void print_usage() {
  std::cout
      << "usage: varnel-server [serve] [options]   run the server\n"
         "       varnel-server user ...            manage accounts (user --help)\n"
         "       varnel-server migrate ...         move a SQLite bank to PostgreSQL "
         "(migrate --help)\n"
         "       varnel-server backup ...          archive the bank and its images "
         "(backup --help)\n"
         "       varnel-server restore ...         unpack an archive into an empty data "
         "folder\n"
         "       varnel-server publish-desktop FILE.deb   offer a desktop update to the clients "
         "(publish-desktop --help)\n"
         "       varnel-server --version           print the version\n"
         "\noptions of serve (a flag wins over its environment variable):\n"
      << settings_help()
      << "\non the first start of an empty data folder an administrator is created from\n"
         "VARNEL_ADMIN_USER and VARNEL_ADMIN_PASSWORD, else \"admin\" with a random\n"
         "password that is printed once.\n";
}

}  // namespace varnel::app

// Picks the sub-command by the first argument. The number handed on is the index of the first
// argument the sub-command should read: 2 after a name, 1 when serve is implied.
int main(int argc, char** argv) {
  using namespace varnel::app;
  // Empty without arguments, which matches no name and so ends in serve.
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "serve") return run_serve(argc, argv, 2);
  if (command == "user") return run_user_command(argc, argv, 2);
  if (command == "migrate") return run_migrate_command(argc, argv, 2);
  // Backup and restore share one function; the last argument tells them apart.
  if (command == "backup") return run_backup_command(argc, argv, 2, false);
  if (command == "restore") return run_backup_command(argc, argv, 2, true);
  if (command == "publish-desktop") return run_publish_desktop(argc, argv, 2);
  if (command == "--version" || command == "version") {
    std::cout << "varnel-server " << varnel::build::kVersion << "\n";
    return 0;
  }
  // Only the bare word is caught here; --help as the first argument goes on to run_serve.
  if (command == "help") {
    print_usage();
    return 0;
  }
  // Flags without a sub-command and unknown words both end here, and starting at 1 lets run_serve
  // see them.
  return run_serve(argc, argv, 1);
}
