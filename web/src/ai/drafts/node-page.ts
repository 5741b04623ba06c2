// For tests that run under Node (to start a real server) yet render React: a page's globals, set before
// React and the UI primitives load, since they decide at load time whether a DOM exists.
import { Window } from "happy-dom";

const page = new Window({ url: "http://localhost/" });
const names = [
  ...[
    "window",
    "document",
    "navigator",
    "localStorage",
    "Node",
    "Element",
    "HTMLElement",
    "HTMLInputElement",
  ],
  ...[
    "Event",
    "MouseEvent",
    "KeyboardEvent",
    "FocusEvent",
    "CustomEvent",
    "MutationObserver",
    "ResizeObserver",
  ],
  ...[
    "DocumentFragment",
    "ShadowRoot",
    "NodeFilter",
    "HTMLButtonElement",
    "HTMLFormElement",
    "HTMLSelectElement",
    "SVGElement",
    "getComputedStyle",
    "requestAnimationFrame",
    "cancelAnimationFrame",
  ],
];
for (const name of names) {
  const value = page[name as keyof Window] as unknown;
  if (value === undefined) continue;
  const bound = typeof value === "function" && /^[a-z]/.test(name) ? value.bind(page) : value;
  Object.defineProperty(globalThis, name, { value: bound, configurable: true, writable: true });
}
