// What the page scripts use of a browser, for running them in Node.js: a document in a fresh
// script context of its own whose global is the page's `window`, with the web view's message
// channel (window.chrome.webview), `location`, a `document`, timers, crypto, btoa, console and
// the page's own boxes. Used by the page script's tests here and by the Windows checks' script
// host (tests/windows/script_host.js).
//
//   const page = createPage({ url, webview, report, console, alert, confirm, navigate });
//   page.run(source, name)   runs a script in the document; its value, or undefined when it threw
//   page.receive(data)       the host posts `data` to the page: its message listeners get it
//   page.close()             the document goes: its timers stop, nothing more reaches it
//
// Options: `url` the document's address; `webview` false for a document without the message
// channel, else { postMessage(value) }; `report(error)` gets every exception the page's code does
// not catch (a script, a timer, a message listener), by default kept in page.errors; `console`
// { log(text) }; `alert`, `confirm`, `prompt` the page's boxes; `navigate(url)` a navigation the
// page starts (url null: a reload).
"use strict";
const vm = require("node:vm");
const { webcrypto } = require("node:crypto");
const { format } = require("node:util");

function createPage(options = {}) {
  const url = new URL(options.url ?? "about:blank");
  const errors = [];
  const report = options.report ?? ((error) => errors.push(error));
  const navigate = options.navigate ?? (() => {});
  let open = true;

  // The page's own code runs through here: what it throws is reported, never lost.
  const guarded = (fn, args = []) => {
    if (!open) return undefined;
    try {
      return fn(...args);
    } catch (error) {
      report(error);
      return undefined;
    }
  };

  const timers = new Set();
  function timer(start, stop) {
    return (fn, delay, ...args) => {
      if (typeof fn !== "function") return 0;
      const handle = start(() => {
        if (start === setTimeout) timers.delete(handle);
        guarded(fn, args);
      }, delay);
      timers.add(handle);
      handle.unref?.();
      return handle;
    };
  }

  const messageListeners = new Set();
  const webview = options.webview === false ? undefined : {
    postMessage(message) {
      if (open) options.webview?.postMessage(message);
    },
    addEventListener(type, listener) {
      if (type === "message" && typeof listener === "function") messageListeners.add(listener);
    },
    removeEventListener(type, listener) {
      if (type === "message") messageListeners.delete(listener);
    },
  };

  const location = {
    assign(target) {
      this.href = target;
    },
    replace(target) {
      this.href = target;
    },
    reload() {
      navigate(null);
    },
    toString() {
      return url.href;
    },
  };
  for (const part of ["origin", "protocol", "host", "hostname", "port", "pathname", "search", "hash"]) {
    Object.defineProperty(location, part, { get: () => url[part], enumerable: true });
  }
  Object.defineProperty(location, "href", {
    get: () => url.href,
    set: (target) => navigate(new URL(String(target), url).href),
    enumerable: true,
  });

  const windowEvents = new EventTarget();
  const documentEvents = new EventTarget();
  const document = {
    readyState: "loading",
    location,
    documentElement: {},
    addEventListener: documentEvents.addEventListener.bind(documentEvents),
    removeEventListener: documentEvents.removeEventListener.bind(documentEvents),
    dispatchEvent: documentEvents.dispatchEvent.bind(documentEvents),
  };
  const log = (...args) => options.console?.log(format(...args));

  const window = {
    document,
    crypto: webcrypto,
    TextEncoder,
    TextDecoder,
    btoa: (text) => Buffer.from(String(text), "binary").toString("base64"),
    atob: (text) => Buffer.from(String(text), "base64").toString("binary"),
    setTimeout: timer(setTimeout, clearTimeout),
    setInterval: timer(setInterval, clearInterval),
    clearTimeout: (handle) => timers.delete(handle) && clearTimeout(handle),
    clearInterval: (handle) => timers.delete(handle) && clearInterval(handle),
    queueMicrotask: (fn) => queueMicrotask(() => guarded(fn)),
    console: { log, info: log, warn: log, error: log, debug: log },
    alert: options.alert ?? (() => {}),
    confirm: options.confirm ?? (() => false),
    prompt: options.prompt ?? (() => null),
    addEventListener: windowEvents.addEventListener.bind(windowEvents),
    removeEventListener: windowEvents.removeEventListener.bind(windowEvents),
    dispatchEvent: windowEvents.dispatchEvent.bind(windowEvents),
    EventTarget,
    Event,
    HTMLAnchorElement: class HTMLAnchorElement {},
    HTMLAreaElement: class HTMLAreaElement {},
    Notification: undefined,
  };
  if (webview !== undefined) window.chrome = { webview };
  Object.defineProperty(window, "location", {
    get: () => location,
    set: (target) => (location.href = target),
    enumerable: true,
  });
  window.window = window;
  window.self = window;
  const context = vm.createContext(window, { name: url.href });

  return {
    window,
    errors,
    run(source, name) {
      return guarded(() => vm.runInContext(source, context, { filename: name ?? url.href }));
    },
    receive(data) {
      for (const listener of [...messageListeners]) guarded(listener, [{ type: "message", data }]);
    },
    close() {
      open = false;
      for (const handle of timers) clearTimeout(handle);
      timers.clear();
      messageListeners.clear();
    },
  };
}

module.exports = { createPage };
