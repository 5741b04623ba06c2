#pragma once
// The interface files built into the executable, Brotli-compressed, keyed by path ("/index.html").
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel::app {

struct EmbeddedAsset {
  std::string_view path;
  std::string_view content_type;
  std::size_t size;             // decompressed
  std::string_view compressed;  // Brotli
};

// Generated at build time from the interface's build output (or a placeholder page).
std::span<const EmbeddedAsset> embedded_assets();

// The asset a request path names: the file itself, else index.html for a path without a file
// extension (a route of the single-page interface); nothing otherwise.
const EmbeddedAsset* find_asset(std::string_view path);

std::optional<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace varnel::app
