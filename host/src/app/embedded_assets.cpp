/*
 * Finds interface files built into the program by path and unpacks them with Brotli, keeping each
 * unpacked body for later calls.
 */
#include "app/embedded_assets.h"

#include <brotli/decode.h>

#include <map>
#include <memory>
#include <mutex>

namespace varnel::app {

const EmbeddedAsset* find_asset(std::string_view path) {
  if (path.empty() || path == "/") {
    path = "/index.html";
  }
  for (const auto& asset : embedded_assets()) {
    if (asset.path == path) {
      return &asset;
    }
  }
  // "/accounts/42" has no dot in its last segment and gets the index page; a missing "/app.js"
  // gets nullptr. "/index.html" has a dot, so the recursion ends.
  const auto last_segment = path.substr(path.rfind('/') + 1);
  if (last_segment.find('.') == std::string_view::npos) {
    return find_asset("/index.html");
  }
  return nullptr;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  const auto status = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()),
      &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  // A shorter result than the recorded size counts as failure too.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return std::nullopt;
  }
  return out;
}

const std::string* decoded(const EmbeddedAsset& asset) {
  static std::mutex mutex;
  static std::map<const EmbeddedAsset*, std::unique_ptr<const std::string>> cache;
  const std::scoped_lock lock(mutex);
  auto& slot = cache[&asset];
  if (!slot) {
    auto body = decompress(asset);
    if (!body) {
      // The slot stays empty, so the next call tries again.
      return nullptr;
    }
    slot = std::make_unique<const std::string>(std::move(*body));
  }
  return slot.get();
}

}  // namespace varnel::app
