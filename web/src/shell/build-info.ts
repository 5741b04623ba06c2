// Fixed at build time (see vite.config.ts; the version is the CMake project's); shown in the
// sidebar footer and in the settings.

export type BuildInfo = { version: string; builtAt: string; channel: "desktop" };

export const BUILD_INFO: BuildInfo = __VARNEL_BUILD_INFO__;

export function versionLabel(info: BuildInfo = BUILD_INFO): string {
  return `v${info.version}`;
}
