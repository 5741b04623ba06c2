// `varnel-server serve`: runs the HTTP server until SIGTERM or SIGINT, then stops cleanly.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

#include "app/commands.h"
#include "app/server_app.h"

namespace varnel::app {

namespace {

// Owner-only from the start: the password never sits in a file others may read.
bool write_secret(const std::filesystem::path& file, const std::string& text) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
  // password cannot land in whatever file a link points to. O_CLOEXEC keeps the descriptor out of
  // programs the process might start.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open counts only when the file is created. An existing file keeps its old
  // mode, so fchmod narrows it before the first byte is written. A short write counts as failure.
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first in the condition so that it runs even when the write failed.
  return ::close(fd) == 0 && written;
}

// Takes what ensure_first_admin returned: empty means accounts already exist, and
// generated_password is set only when nobody configured one. If the password file cannot be
// written, control falls through to printing, so the operator still gets the password.
void print_sign_in_hint(const std::optional<FirstAdmin>& admin, const Settings& settings) {
  if (admin && admin->generated_password && settings.admin_password_file) {
    const auto& file = *settings.admin_password_file;
    if (write_secret(file, *admin->generated_password + "\n")) {
      std::cout << "created the first administrator account \"" << admin->username
                << "\"; its password is in " << file.string()
                << " (readable by this service's user only); delete that file once you have "
                   "signed in and changed the password\n";
      return;
    }
    std::cerr << "varnel-server: cannot write " << file.string() << "; printing the password\n";
  }
  if (admin && admin->generated_password) {
    std::cout << "created the first administrator account:\n"
              << "  user name: " << admin->username << "\n"
              << "  password:  " << *admin->generated_password << "\n"
              << "this password is shown only now; change it with\n"
              << "  varnel-server user passwd " << admin->username << " --data-dir "
              << settings.data_dir.string() << "\n";
  } else if (admin) {
    std::cout << "created the first administrator account \"" << admin->username
              << "\" with the password from VARNEL_ADMIN_PASSWORD\n";
  } else {
    std::cout << "sign in with an existing account; add one with\n"
              << "  varnel-server user add NAME --data-dir " << settings.data_dir.string()
              << "   (password on standard input)\n";
  }
}

}  // namespace

// Returns 2 for a bad command line, 1 when startup or listening fails, and 0 after help or a clean
// stop.
int run_serve(int argc, char** argv, int first) {
  auto parsed = parse_settings(argc, argv, first);
  if (!parsed.error.empty()) {
    std::cerr << "varnel-server: " << parsed.error << " (see --help)\n";
    return 2;
  }
  if (parsed.show_help) {
    print_usage();
    return 0;
  }
  if (!parsed.positional.empty()) {
    std::cerr << "varnel-server: unexpected argument " << parsed.positional.front() << "\n";
    return 2;
  }
  const Settings& settings = parsed.settings;

  // Signals are taken by one waiting thread; every other thread (the workers too) blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // A new thread inherits the signal mask of its creator, so this must come before ServerApp is
  // built. A thread left unblocked could receive SIGTERM and end the process with no orderly stop.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Without this, writing to a connection the client has closed could kill the process; now the
  // write just fails.
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<ServerApp> app;
  try {
    app = std::make_unique<ServerApp>(settings);
  } catch (const std::exception& e) {
    std::cerr << "varnel-server: " << e.what() << "\n";
    return 1;
  }
  auto admin = app->ensure_first_admin();
  if (!admin) {
    std::cerr << "varnel-server: cannot create the first administrator: " << admin.error().message
              << "\n";
    return 1;
  }
  // Binding comes before the banner, so a port already in use never shows as listening.
  if (!app->http().bind(settings.host, settings.port)) {
    std::cerr << "varnel-server: cannot listen on " << settings.host << ":" << settings.port
              << "\n";
    return 1;
  }

  // Lets the waiting thread end when listen returns without a signal; otherwise the join below
  // would block forever.
  std::atomic<bool> finished{false};
  std::thread signal_waiter([&] {
    const timespec tick{0, 200L * 1000 * 1000};
    while (!finished.load()) {
      // Returns the signal number, or -1 once the 200 ms tick passes, after which the loop looks
      // at finished again.
      if (sigtimedwait(&stop_signals, nullptr, &tick) > 0) {
        std::cerr << "varnel-server: stopping\n";
        app->http().stop();
        return;
      }
    }
  });

  std::cout << "varnel-server listening on http://" << settings.host << ":" << settings.port
            << " (data in " << settings.data_dir.string() << ")\n";
  print_sign_in_hint(*admin, settings);
  // listen blocks for the server's whole life, and redirected output is usually buffered, so an
  // unflushed hint could stay unseen until exit.
  std::cout.flush();
  const bool clean = app->http().listen();
  finished = true;
  signal_waiter.join();
  // Only after the join, because the waiting thread uses app through a reference.
  app.reset();
  std::cerr << "varnel-server: stopped\n";
  return clean ? 0 : 1;
}

}  // namespace varnel::app
