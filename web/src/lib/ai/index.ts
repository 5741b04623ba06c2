export { hasDesktopHost, MISSING_BRIDGE_MESSAGE } from "../host-bridge";
export * from "./errors";
export * from "./events";
export * from "./runtime";
export * from "./types";
