// What every chat tool is: a name the model sees, texts for the tools centre, its kind, and an
// execute function that answers the model with text.
import type { KnowledgeAccess, ToolSource } from "@varnel/protocol";
import type { AnyModel, Engine, SchemaBuilder, Static, TSchema } from "../pi/types";
import type { EventSink } from "../protocol/events";

export type { ToolSource };

/** The bank connection of one chat, as the interface hands it over. */
export type Knowledge = KnowledgeAccess;

/** Everything a tool may use during one chat; `knowledge` lives only here, in memory. */
export type ToolContext = {
  chatId: string;
  workDir: string;
  knowledge?: Knowledge;
  emit: EventSink;
  engine: Engine;
  model: AnyModel;
  apiKey: string | undefined;
  /** Counts a web search that found results into the conversation's usage. */
  countWebSearch: () => void;
};

export type ToolSpec<S extends TSchema = TSchema> = {
  name: string;
  title: string;
  description: string;
  source: ToolSource;
  /** knowledge: "read" or "propose"; file: "read", "write" or "delete"; others "read" or "run". */
  effect: string;
  /** Tools that need the question-bank server are offered only when the chat has a token. */
  needsKnowledge?: boolean;
  schema: (T: SchemaBuilder) => S;
  execute: (context: ToolContext, args: Static<S>, signal?: AbortSignal) => Promise<string>;
};

export function defineTool<S extends TSchema>(spec: ToolSpec<S>): ToolSpec {
  return spec as unknown as ToolSpec;
}
