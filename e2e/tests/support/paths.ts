import { buildDir, repoRoot } from "@varnel/test-support/varnel-server";

export { buildDir, repoRoot };
export const hostBinary = `${buildDir}/host/varnel`;
export const webDist = process.env.VARNEL_WEB_DIST ?? `${repoRoot}web/dist`;
