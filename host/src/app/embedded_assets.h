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

// The decoded bytes of an asset, decoded once and kept for the life of the process, so a page
// load costs no Brotli work after the first; null when the asset does not decode. Thread-safe.
const std::string* decoded(const EmbeddedAsset& asset);

}  // namespace varnel::app
