// What every chat tool is: a name the model sees, texts for the tools centre, its kind, and an
// execute function that answers the model with text.
import type { Static, TSchema, Type as TypeBuilder } from "@mariozechner/pi-ai";
import type { KnowledgeAccess, ToolSource } from "@varnel/protocol";
import type { ConversationRecord } from "../chat/conversations";
import type { Engine } from "../pi/engine";
import type { AnyModel } from "../pi/models";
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
  record: ConversationRecord;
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
  schema: (T: typeof TypeBuilder) => S;
  execute: (context: ToolContext, args: Static<S>, signal?: AbortSignal) => Promise<string>;
};

export function defineTool<S extends TSchema>(spec: ToolSpec<S>): ToolSpec {
  return spec as unknown as ToolSpec;
}
