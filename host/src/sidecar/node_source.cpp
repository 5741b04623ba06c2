/*
 * Maps a NodeSource to fixed text; the views point at string literals and stay valid for the whole
 * run.
 */
#include "sidecar/node_source.h"

namespace varnel::sidecar {

std::string_view to_text(NodeSource source) {
  switch (source) {
    case NodeSource::kBundled:
      return "bundled";
    case NodeSource::kOverride:
      return "override";
  }
  // Reached only by a value outside the enumerators.
  return "bundled";
}

std::string_view label(NodeSource source) {
  switch (source) {
    case NodeSource::kBundled:
      return "应用内置";
    case NodeSource::kOverride:
      return "环境变量";
  }
  return "应用内置";
}

}  // namespace varnel::sidecar
