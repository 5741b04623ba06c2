// The engine's types, for the whole runtime: every type the runtime names from Pi comes from
// here, so the engine's packages are imported only inside pi/.
import type * as PiAgentCore from "@mariozechner/pi-agent-core";
import type * as PiAi from "@mariozechner/pi-ai";
import type { AuthStorage, ModelRegistry } from "./coding-core";

export type { AgentEvent, AgentMessage, AgentTool } from "@mariozechner/pi-agent-core";
export type {
  AssistantMessage,
  Static,
  ToolResultMessage,
  TSchema,
  UserMessage,
} from "@mariozechner/pi-ai";

/** Any model of any provider, as the registry lists it. */
export type AnyModel = PiAi.Model<PiAi.Api>;

/** The schema builder tools describe their parameters with (TypeBox's `Type`). */
export type SchemaBuilder = typeof PiAi.Type;

/** The loaded engine: its two libraries, credential store, model registry and version. */
export type Engine = {
  ai: typeof PiAi;
  agentCore: typeof PiAgentCore;
  auth: AuthStorage;
  registry: ModelRegistry;
  version: string;
};
