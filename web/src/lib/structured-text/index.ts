export * from "./blocks";
export * from "./markers";
export * from "./parse";
export * from "./serialize";
export * from "./structured-question";
