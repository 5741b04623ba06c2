/*
 * Fills in the desktop defaults; both folder lookups are stored as functions and run when called.
 */
#include "sidecar/settings.h"

#include "sidecar/data_folders.h"
#include "sidecar/runtime_locator.h"

namespace varnel::sidecar {

SidecarSettings default_settings() {
  SidecarSettings settings;
  settings.resource_dir = default_resource_dir;
  settings.data_dir = default_data_dir;
  return settings;
}

}  // namespace varnel::sidecar
