/*
 * Connects page code to the host in both directions. A call is posted as JSON text and its promise
 * settles from the JSON envelope that comes back; an event arrives when the host evaluates a call
 * to emit, which runs the callbacks that listen stored under host-issued ids.
 */
#pragma once
// The user script injected at document start of every top-level page: the host presence flag,
// the invoke/listen bridge over the "varnel" script message handler, and native alert/confirm.
namespace varnel::platform {

// A second injection returns early, so listeners already registered survive. A callback is stored
// only after the host answers event_listen, so events before that do not reach it. emit walks a
// copy of the listeners, and one that throws is logged without stopping the rest. confirm returns
// a promise, which callers must await; a failed call counts as false.
inline constexpr const char* kBridgeScript = R"JS(
(() => {
  "use strict";
  if (window.__VARNEL_BRIDGE__) return;
  const handler = window.webkit?.messageHandlers?.varnel;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);

  // Answers travel as {"ok":true,"value":…} or {"ok":false,"error":…}; a rejection keeps its value.
  const invoke = (command, args) =>
    new Promise((resolve) => {
      resolve(post(JSON.stringify({ command: String(command), args: args ?? {} })));
    }).then((text) => {
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    });

  const listeners = new Map();
  const bridge = Object.freeze({
    invoke,
    listen(event, callback) {
      return invoke("event_listen", { event }).then((id) => {
        listeners.set(id, { event, callback });
        return id;
      });
    },
    unlisten(event, id) {
      listeners.delete(id);
      return invoke("event_unlisten", { event, id });
    },
    emit(event, payload) {
      for (const listener of Array.from(listeners.values())) {
        if (listener.event !== event) continue;
        try {
          listener.callback(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
  Object.defineProperty(window, "__VARNEL_BRIDGE__", { value: bridge });
  Object.defineProperty(window, "__VARNEL_HOST__", { value: true });

  const text = (message) => (message === undefined ? "" : String(message));
  window.alert = (message) => {
    invoke("dialog_message", { message: text(message) }).catch(() => {});
  };
  window.confirm = (message) =>
    invoke("dialog_confirm", { message: text(message) }).then(
      (answer) => answer === true,
      () => false,
    );
})();
)JS";

}  // namespace varnel::platform
