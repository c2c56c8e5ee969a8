// The host's page-side API, installed at the start of every document of every frame before any
// of the page's own scripts. Each service's part is handed the object this returns.
//
// Calls travel to the host through the transport this is handed (the application's own scheme,
// or the web view's message channel). The host tells the calling page from what the engine
// reports of each call, never from anything written here, so a page that tampers with this
// script can only break its own calls. Replies come back as JSON text and are parsed as data.
(function (connect) {
  "use strict";

  // The page may replace any of these later; calls keep using the originals.
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const apply = Reflect.apply;
  const toBase64 = window.btoa;
  const fromCharCode = String.fromCharCode;
  const PromiseOriginal = Promise;
  const assign = Object.assign;
  const MapOriginal = Map;
  const setTimeoutOriginal = window.setTimeout;
  const warn = console.warn.bind(console);
  const getRandomValues = crypto.getRandomValues.bind(crypto);

  const maxId = Number.MAX_SAFE_INTEGER;
  let lastId = 0;

  // Identifies this document to the host when it asks for events (listeners, shortcuts).
  const frameToken = (() => {
    const bytes = new Uint8Array(16);
    getRandomValues(bytes);
    let text = "";
    for (const byte of bytes) text += (byte + 0x100).toString(16).slice(1);
    return text;
  })();

  function nextId() {
    lastId = lastId >= maxId ? 1 : lastId + 1;
    return lastId;
  }

  function bytesOf(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }

  function base64(bytes) {
    let binary = "";
    const step = 0x8000;
    for (let i = 0; i < bytes.length; i += step) {
      binary += apply(fromCharCode, null, bytes.subarray(i, i + step));
    }
    return apply(toBase64, window, [binary]);
  }

  // The request text: {"id", "cmd", "args"} or, for bytes, {"id", "cmd", "raw"}.
  function message(id, command, args) {
    const request = { id: id, cmd: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      request.raw = base64(bytesOf(args));
    } else if (args !== undefined && args !== null) {
      request.args = args;
    }
    return stringify(request);
  }

  function outcome(text, id) {
    const reply = parse(text);
    if (reply === null || typeof reply !== "object") throw "malformed reply from the host";
    if (reply.id !== id && reply.id !== null) throw "reply for another call";
    if ("error" in reply) throw reply.error;
    return reply.ok;
  }

  // Calls a host command; the promise settles with its reply or rejects with its error text.
  function invoke(command, args) {
    let id;
    let body;
    try {
      id = nextId();
      body = message(id, command, args);
    } catch (error) {
      return PromiseOriginal.reject("the arguments cannot be sent to the host: " + error);
    }
    return transport.post("invoke", body).then((text) => outcome(text, id));
  }

  // What the host lets this document use of the dialog, shell and notification services, asked
  // once: at once where the transport can block, else in the background (nothing until the
  // answer comes). Where the host cannot be reached, nothing: the web view then keeps its own
  // behaviour.
  const noFeatures = Object.freeze({ dialog: false, shell: false, notification: false });
  let featureSet = null;
  let featuresAsked = false;

  function takeFeatures(text) {
    const answer = parse(text);
    featureSet = {
      dialog: answer.dialog === true,
      shell: answer.shell === true,
      notification: answer.notification === true,
    };
  }

  function features() {
    if (featureSet !== null) return featureSet;
    if (transport.blocking) {
      try {
        takeFeatures(transport.postSync("features", "{}"));
      } catch (error) {
        featureSet = noFeatures;
      }
      return featureSet;
    }
    if (!featuresAsked) {
      featuresAsked = true;
      transport.post("features", "{}").then(takeFeatures, () => {
        featureSet = noFeatures;
      });
    }
    return noFeatures;
  }

  // Page functions the host calls back (event listeners, shortcut handlers), by id. While any
  // is registered, the transport receives what the host has to deliver to this document.
  const callbacks = new MapOriginal();
  let lastCallback = 0;

  function callback(fn) {
    if (typeof fn !== "function") throw new TypeError("a callback must be a function");
    lastCallback += 1;
    callbacks.set(lastCallback, fn);
    transport.watch();
    return lastCallback;
  }

  function dropCallback(id) {
    callbacks.delete(id);
  }

  function deliverItem(item) {
    const fn = callbacks.get(item.handler);
    if (fn === undefined) return;
    try {
      fn(item.payload);
    } catch (error) {
      setTimeoutOriginal(() => {
        throw error;
      });
    }
  }

  // What the host sends for this document's callbacks. When the document let too much wait
  // untaken, the host has dropped some, and says how many.
  function deliver(answer) {
    if (answer === null || typeof answer !== "object") return;
    if (Array.isArray(answer.items)) answer.items.forEach(deliverItem);
    if (typeof answer.dropped === "number" && answer.dropped > 0) {
      warn("velmoriaHost: " + answer.dropped + " deliveries to this page's callbacks were dropped");
    }
  }

  // A menu command whose menu sends its clicks to onClick, when there is one.
  function withClicks(command, args, onClick) {
    args.frame = frameToken;
    if (onClick === undefined || onClick === null) return invoke(command, args);
    const id = callback(onClick);
    args.handler = id;
    return invoke(command, args).catch((error) => {
      dropCallback(id);
      throw error;
    });
  }

  const transport = connect(frameToken, deliver, () => callbacks.size > 0);
  if (!transport.blocking) features();

  const host = {
    invoke: invoke,
    // This document's token: the "frame" of the calls that make resources it holds.
    frame: frameToken,
    event: {
      // Resolves to a function that stops listening.
      listen(event, handler) {
        const id = callback(handler);
        return invoke(commands.event.listen, { event: event, handler: id, frame: frameToken }).then(
          (listener) => () => {
            dropCallback(id);
            return invoke(commands.event.unlisten, { event: event, id: listener });
          },
          (error) => {
            dropCallback(id);
            throw error;
          },
        );
      },
      emit(event, payload) {
        return invoke(commands.event.emit, { event: event, payload: payload });
      },
      emitTo(target, event, payload) {
        return invoke(commands.event.emit_to, { target: target, event: event, payload: payload });
      },
    },
    tray: {
      // Makes a tray icon: the options are tray:create's. onEvent, when given, gets each click,
      // double click and pointer event on it. Resolves to {rid, id}.
      create(options, onEvent) {
        return withClicks(commands.tray.create, assign({}, options), onEvent);
      },
    },
    menu: {
      // Makes a menu or an entry: the options are menu:create's. onClick, when given, gets
      // {id, rid, checked} for each choice of this entry or of an entry below it that has none.
      create(options, onClick) {
        return withClicks(commands.menu.create, assign({}, options), onClick);
      },
      // Makes the default menu; onClick gets the choices of its entries.
      createDefault(onClick) {
        return withClicks(commands.menu.create_default, {}, onClick);
      },
    },
    hotkey: {
      // The handler gets {shortcut, id, state} with state "Pressed" or "Released".
      register(shortcuts, handler) {
        const id = callback(handler);
        return invoke(commands.hotkey.register, {
          shortcuts: [].concat(shortcuts),
          handler: id,
          frame: frameToken,
        }).catch((error) => {
          dropCallback(id);
          throw error;
        });
      },
      unregister(shortcuts) {
        return invoke(commands.hotkey.unregister, {
          shortcuts: [].concat(shortcuts),
          frame: frameToken,
        });
      },
      isRegistered(shortcut) {
        return invoke(commands.hotkey.is_registered, { shortcut: shortcut });
      },
    },
  };

  return {
    host: host,
    invoke: invoke,
    features: features,
    callback: callback,
    dropCallback: dropCallback,
    frameToken: frameToken,
    // Publishes the API once every service has added its part.
    seal() {
      const freeze = (object) => {
        for (const value of Object.values(object)) {
          if (value !== null && typeof value === "object") freeze(value);
        }
        return Object.freeze(object);
      };
      Object.defineProperty(window, "velmoriaHost", {
        value: freeze(host),
        writable: false,
        configurable: false,
        enumerable: false,
      });
    },
  };
})
