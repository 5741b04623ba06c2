// The records that cross a process boundary, declared once for the interface and the runtime.
// Types only, apart from the one plain-text routine that both sides must agree on.
export type * from "./bank";
export { contentToPlainText, type JSONContent, type JSONMark } from "./content";
export type * from "./host";
export type * from "./line-protocol";
export type * from "./proposals";
export type * from "./runtime-events";
export type * from "./runtime-methods";
export type * from "./runtime-records";
