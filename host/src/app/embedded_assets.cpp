#include "app/embedded_assets.h"

#include <brotli/decode.h>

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
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace varnel::app
