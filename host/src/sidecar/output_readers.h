#pragma once
// The two reader threads of one child. Standard output carries protocol lines to the line
// handler; when it ends, its reader reaps the child and tells the page ("ai://exit"). Standard
// error goes to the page line by line ("ai://stderr"). Both stop at the first line that is not
// UTF-8, run detached, and are counted by the state so that the host can wait for them.
#include <cstdint>

#include "sidecar/process.h"
#include "sidecar/settings.h"
#include "sidecar/sidecar_state.h"

namespace varnel::sidecar {

// False when a thread could not be started.
bool start_output_readers(const SidecarState& state, const AppHandle& app, UniqueFd stdout_pipe,
                          UniqueFd stderr_pipe, std::uint64_t generation);

}  // namespace varnel::sidecar
