export * from "./category-tree";
export * from "./content";
export * from "./contract";
export * from "./enums";
export * from "./list-search";
export * from "./question-write";
export * from "./records";
