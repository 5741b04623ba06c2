import { fileURLToPath } from "node:url";

export const repoRoot = fileURLToPath(new URL("../../../", import.meta.url));
/** The build tree that `make test` configures (override with VARNEL_BUILD_DIR). */
export const buildDir = process.env.VARNEL_BUILD_DIR ?? `${repoRoot}build/debug`;
export const serverBinary = `${buildDir}/server/varnel-server`;
export const hostBinary = `${buildDir}/host/varnel`;
export const webDist = process.env.VARNEL_WEB_DIST ?? `${repoRoot}web/dist`;
