export * from "./media-client";
export * from "./provider";
