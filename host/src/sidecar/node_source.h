#pragma once
// Where the Node executable that runs the AI runtime came from.
#include <string_view>

namespace varnel::sidecar {

enum class NodeSource { kBundled, kOverride };

// "bundled" or "override".
std::string_view to_text(NodeSource source);
// The label the interface and the start-up failure show: "应用内置" or "环境变量".
std::string_view label(NodeSource source);

}  // namespace varnel::sidecar
