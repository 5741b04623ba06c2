// The desktop executable: everything happens in the window shell's run.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "varnel_version.h"

#ifdef VARNEL_SANITIZE_BUILD
// Sanitizer builds: GTK, WebKit, fontconfig and their friends keep caches for the life of the
// process; those are not leaks of ours.
// The sanitizer runtime looks this name up; it is reserved for exactly this use.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libwebkit2gtk-4.1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\nleak:libfontconfig.so\nleak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libpango\nleak:libcairo.so\n"
         "leak:libharfbuzz.so\nleak:libatk\nleak:libsecret-1.so\nleak:libsoup-3.0.so\n"
         "leak:libgdk_pixbuf\nleak:libepoxy\nleak:libdbus-1.so\nleak:libatspi.so\n";
}
#endif

int main(int argc, char** argv) {
  // For installers and scripts; the window itself takes no options.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("varnel %s\n", std::string(varnel::build::kVersion).c_str());
    return 0;
  }
  return varnel::platform::run(argc, argv);
}
