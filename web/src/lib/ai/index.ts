export * from "./bridge";
export * from "./errors";
export * from "./events";
export * from "./runtime";
export * from "./types";
