// Carries the page API's calls as messages to the host over the web view's message channel.
// The host takes only the top-level document's messages and tells the calling page from the
// document address the engine reports with each, never from the message. Each message names
// this document (its token) and a sequence number; the host's answers, and what it delivers to
// the document's callbacks, come back as messages naming the same token, and anything else on
// the channel is ignored. Nothing here can block, so blocking calls are refused.
(function () {
  "use strict";
  const webview = window.chrome !== undefined ? window.chrome.webview : undefined;
  const postMessage = webview !== undefined ? webview.postMessage.bind(webview) : undefined;
  const listen = webview !== undefined ? webview.addEventListener.bind(webview) : undefined;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseOriginal = Promise;
  const MapOriginal = Map;

  return function connect(frameToken, deliver) {
    const waiting = new MapOriginal();
    let lastSequence = 0;
    let delivered = 0;

    // A message the host does not answer.
    function tell(path, body) {
      if (postMessage === undefined) return;
      postMessage(stringify({ frame: frameToken, sequence: 0, path: path, body: body }));
    }

    function receive(event) {
      if (typeof event.data !== "string") return;
      let answer;
      try {
        answer = parse(event.data);
      } catch (error) {
        return;
      }
      if (answer === null || typeof answer !== "object" || answer.frame !== frameToken) return;
      if (Array.isArray(answer.items)) {
        // The host counts what it sent against this document's bound until told it came.
        delivered += answer.items.length;
        deliver(answer);
        tell("delivered", String(delivered));
        return;
      }
      const settle = waiting.get(answer.sequence);
      if (settle === undefined || typeof answer.body !== "string") return;
      waiting.delete(answer.sequence);
      settle(answer.body);
    }

    function post(path, body) {
      if (postMessage === undefined) return PromiseOriginal.reject("the host cannot be reached");
      lastSequence += 1;
      const sequence = lastSequence;
      return new PromiseOriginal((resolve) => {
        waiting.set(sequence, resolve);
        postMessage(stringify({ frame: frameToken, sequence: sequence, path: path, body: body }));
      });
    }

    if (listen !== undefined) listen("message", receive);
    return {
      blocking: false,
      post: post,
      postSync() {
        throw "the host cannot answer at once here";
      },
      watch() {},
    };
  };
})
