// `varnel-server publish-desktop FILE.deb [--notes TEXT] [--force]`: offers a desktop package to
// the clients. The package goes into the data folder's downloads/desktop/ beside its checksum,
// and latest.json, which the desktop's update check reads, names it.
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/settings.h"

// Checks a desktop package with dpkg-deb, copies it into the downloads folder and announces it in
// latest.json. The order of steps carries the design: package and checksum are in place before the
// manifest names them, and the package named before is removed only after the new manifest stands.
// Each of the three files is written under a .partial name and then renamed. The Debian tools run
// as child processes with the environment declared here, and their output or exit code is the
// answer.
extern char** environ;

namespace varnel::app {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kPublishUsage =
    "usage: varnel-server publish-desktop FILE.deb [--notes TEXT] [--force]\n"
    "  copies the desktop package into DATA_DIR/downloads/desktop/ and writes latest.json there\n"
    "  (version, sha256, size, notes), which the desktop's update check reads\n"
    "  --data-dir DIR     the server's data folder (VARNEL_DATA_DIR)\n"
    "  --public-url URL   the server's public address, for the download link (VARNEL_PUBLIC_URL)\n"
    "  --notes TEXT       what changed, shown beside the download\n"
    "  --force            publish even when the package is older than the published one\n";

// Both the package name demanded of the file and the start of the published file name. The
// clean-up at the end of run_publish_desktop tests for the same prefix, so the two must change
// together.
constexpr const char* kDesktopPackage = "varnel";

// Runs a program (no shell) and gives its standard output, or nothing when it fails.
std::optional<std::string> run(const std::vector<std::string>& args, int* exit_code = nullptr) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 puts on its
  // standard output does not inherit the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its writing end before it reads, or the pipe never reports its end and
  // the loop below hangs.
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t got = 0;
    // Reads to the end before waiting for the program: one that fills the pipe would block, and
    // waiting first would then never finish.
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return std::nullopt;
  // A caller that passes exit_code judges the code itself, so a code other than 0 is no failure
  // here. Without it, only 0 gives the text.
  if (exit_code != nullptr) {
    *exit_code = WEXITSTATUS(status);
    return text;
  }
  if (WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The control fields of a Debian package, read by dpkg-deb.
std::optional<std::map<std::string, std::string>> package_fields(const fs::path& deb) {
  // Asked for several fields, dpkg-deb prints a line "Name: value" for each, which the loop below
  // takes apart.
  auto text = run({"dpkg-deb", "--field", deb.string(), "Package", "Version", "Architecture"});
  if (!text) return std::nullopt;
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < text->size()) {
    auto end = text->find('\n', start);
    // The last line may lack its newline; it then runs to the end of the text.
    if (end == std::string::npos) end = text->size();
    const auto line = text->substr(start, end - start);
    if (auto colon = line.find(": "); colon != std::string::npos) {
      // Splits at the first colon followed by a space, so a version with an epoch stays whole:
      // "Version: 1:2.0" gives "1:2.0".
      fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    start = end + 1;
  }
  return fields;
}

// Debian's own ordering of versions ("0.10.0" after "0.9.2", "1.0~rc1" before "1.0").
bool version_less(const std::string& a, const std::string& b) {
  // dpkg answers through its exit code, 0 for true and 1 for false, which is why the code is asked
  // for. If dpkg cannot be run the result is false, the same as for a version that is not older.
  int code = 1;
  return run({"dpkg", "--compare-versions", a, "lt", b}, &code) && code == 0;
}

// Checksum and size of the bytes written, taken in the same pass as the copy, so both describe the
// published file even if the source changes afterwards.
struct Copied {
  std::string sha256;
  std::uintmax_t size = 0;
};

// Copies beside the target and renames, hashing on the way: a client never sees half a file.
std::optional<Copied> copy_hashed(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  // Beside the target, so that the rename stays within one file system.
  const fs::path partial = to.string() + ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  if (!in || !out) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> buffer(1 << 16);
  Copied copied;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A short last read sets the stream's fail state but still delivers bytes, so the count
    // decides: 100 000 bytes come as 65 536 and 34 464. A size that is a multiple of the buffer
    // ends with a read of 0.
    if (got == 0) break;
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), got);
    out.write(buffer.data(), static_cast<std::streamsize>(got));
    copied.size += got;
  }
  // Closing writes out what is still buffered, so a full disk shows in the test below and not
  // after the rename.
  out.close();
  // Reaching the end of the input sets its fail bit as well, so only bad() tells a read error.
  if (in.bad() || !out) {
    fs::remove(partial);
    return std::nullopt;
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  // Two digits for each of the 32 bytes and the terminating zero make 65.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  copied.sha256 = hex;
  std::error_code error;
  fs::rename(partial, to, error);
  if (error) {
    fs::remove(partial);
    return std::nullopt;
  }
  return copied;
}

// Replaces a small file in one step. The flush is tested while the old file still stands, and the
// block closes the stream before the rename.
bool write_aside(const fs::path& file, const std::string& text) {
  const fs::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, file, error);
  return !error;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return stamp;
}

// Gives back the exit code, so a caller can report and leave in one statement.
int fail(const std::string& message) {
  std::cerr << "varnel-server publish-desktop: " << message << "\n";
  return 1;
}

}  // namespace

int run_publish_desktop(int argc, char** argv, int first) {
  fs::path data_dir = default_data_dir();
  // The data folder is settled in three steps: the built-in default, then a non-empty variable,
  // then the flag in the loop below.
  if (const char* env = std::getenv("VARNEL_DATA_DIR"); env != nullptr && *env != '\0') {
    data_dir = env;
  }
  std::string public_url;
  if (const char* env = std::getenv("VARNEL_PUBLIC_URL"); env != nullptr) public_url = env;
  std::string notes;
  bool force = false;
  std::vector<std::string> files;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kPublishUsage;
      return 0;
    }
    if (arg == "--force") {
      force = true;
    } else if (arg == "--notes" && has_value) {
      notes = argv[++i];
    } else if (arg == "--data-dir" && has_value) {
      data_dir = argv[++i];
    } else if (arg == "--public-url" && has_value) {
      public_url = argv[++i];
    } else if (arg.rfind("--", 0) != 0) {
      files.push_back(arg);
    } else {
      // Reached by unknown options and also by a known one that stands last without its value.
      std::cerr << kPublishUsage;
      return 2;
    }
  }
  if (files.size() != 1) {
    std::cerr << kPublishUsage;
    return 2;
  }
  const fs::path package = files.front();
  if (!fs::is_regular_file(package)) return fail("no such file: " + package.string());
  const auto fields = package_fields(package);
  if (!fields) return fail(package.string() + " is not a Debian package (dpkg-deb cannot read it)");
  const auto field = [&](const char* name) {
    const auto found = fields->find(name);
    // A missing field reads as empty and is turned away by the checks that follow.
    return found == fields->end() ? std::string() : found->second;
  };
  if (field("Package") != kDesktopPackage) {
    return fail(package.string() + " holds the package \"" + field("Package") +
                "\", not the desktop client \"" + kDesktopPackage + "\"");
  }
  const std::string version = field("Version");
  const std::string arch = field("Architecture");
  if (version.empty() || arch != "amd64") {
    return fail(package.string() + ": expected an amd64 package with a version");
  }

  const fs::path folder = data_dir / "downloads" / "desktop";
  const fs::path manifest_file = folder / "latest.json";
  json previous;
  // Without a manifest this stays null, and broken JSON gives a discarded value. Neither is an
  // object, so the version check and the later clean-up are skipped, as on a first publication.
  if (std::ifstream in(manifest_file); in) previous = json::parse(in, nullptr, false);
  // On a non-const object, [] adds a null for a missing key, so the type test is false instead of
  // an error.
  if (previous.is_object() && previous["version"].is_string()) {
    const auto published = previous["version"].get<std::string>();
    // Publishing the same version again needs no --force, because equal is not less.
    if (version_less(version, published) && !force) {
      return fail("version " + version + " is older than the published " + published +
                  "; add --force to publish it all the same");
    }
  }

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());
  // Version 1.4.0, for instance, gives varnel_1.4.0_amd64.deb.
  const std::string name = std::string(kDesktopPackage) + "_" + version + "_" + arch + ".deb";
  const auto copied = copy_hashed(package, folder / name);
  if (!copied) return fail("cannot copy the package into " + folder.string());
  // Hash, two spaces and name is the format that sha256sum -c reads.
  if (!write_aside(folder / (name + ".sha256"), copied->sha256 + "  " + name + "\n")) {
    return fail("cannot write the checksum into " + folder.string());
  }

  while (!public_url.empty() && public_url.back() == '/') public_url.pop_back();
  // Starts with a slash, and trailing slashes were taken off the public address, so joining the
  // two gives exactly one between them.
  const std::string path = "/api/media/downloads/desktop/" + name;
  json entry = {{"file", name}, {"sha256", copied->sha256}, {"size", copied->size}};
  // Without a public address the desktop falls back to the server's /download page.
  if (!public_url.empty()) entry["url"] = public_url + path;
  const json manifest = {{"version", version},
                         {"file", name},
                         {"path", path},
                         {"sha256", copied->sha256},
                         {"size", copied->size},
                         {"notes", notes},
                         {"publishedAt", utc_now()},
                         {"platforms", {{"linux-x64", entry}}}};
  // From this rename on, clients that read the manifest are pointed to the new package.
  if (!write_aside(manifest_file, manifest.dump(2) + "\n")) {
    return fail("cannot write " + manifest_file.string());
  }
  // The package the manifest named before is no longer offered.
  if (previous.is_object() && previous["file"].is_string()) {
    const auto old = previous["file"].get<std::string>();
    // The old name comes from a file, so it may delete only within this folder and only packages
    // of this client. The comparison with the new name keeps a repeated publication from removing
    // what it has just copied.
    if (old != name && old.find('/') == std::string::npos && old.rfind("varnel_", 0) == 0) {
      // Errors are ignored: the new version is already published, and a leftover or missing old
      // file does not change that.
      fs::remove(folder / old, error);
      fs::remove(folder / (old + ".sha256"), error);
    }
  }
  std::cout << "published the desktop client " << version << " (" << copied->size
            << " bytes, sha256 " << copied->sha256 << ")\n"
            << "  manifest: " << manifest_file.string() << "\n"
            << "  download: " << (public_url.empty() ? std::string("<server address>") : public_url)
            << path << "\n";
  return 0;
}

}  // namespace varnel::app
