#pragma once
// The application's identity and its one window, fixed at build time.
#include <string_view>

#include "varnel_version.h"

namespace varnel::app {

inline constexpr std::string_view kProductName = "Varnel";
inline constexpr std::string_view kVersion = build::kVersion;
inline constexpr int kVersionMajor = build::kVersionMajor;
inline constexpr int kVersionMinor = build::kVersionMinor;
inline constexpr int kVersionPatch = build::kVersionPatch;
inline constexpr std::string_view kIdentifier = "com.varnel.desktop";

struct WindowSettings {
  std::string_view label;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};
inline constexpr WindowSettings kMainWindow{"main", "Varnel", 1200, 800, 800, 600};

// The embedded interface is served on this scheme and origin; index.html is the entry page.
inline constexpr std::string_view kAppScheme = "varnel";
inline constexpr std::string_view kAppOrigin = "varnel://app";
inline constexpr std::string_view kAppEntry = "varnel://app/index.html";
inline constexpr std::string_view kDevServerUrl = "http://localhost:1420/";

}  // namespace varnel::app
