// Carries the page API's calls as POST requests on the application's own scheme. The host tells
// the calling frame from the Origin header the engine sets on each request; the call header
// cannot be set by a navigation or a form, so only scripts reach the channel. Blocking calls are
// synchronous requests. While the page has callbacks, one request waits at the host for what it
// has to deliver.
(function (channel) {
  "use strict";
  const fetchOriginal = window.fetch;
  const XHR = window.XMLHttpRequest;
  const xhrOpen = XHR.prototype.open;
  const xhrSend = XHR.prototype.send;
  const xhrSetRequestHeader = XHR.prototype.setRequestHeader;
  const xhrResponseText = Object.getOwnPropertyDescriptor(XHR.prototype, "responseText").get;
  const xhrStatus = Object.getOwnPropertyDescriptor(XHR.prototype, "status").get;
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const setTimeoutOriginal = window.setTimeout;
  const header = { "Velmoria-Call": "1", "Content-Type": "text/plain;charset=UTF-8" };

  return function connect(frameToken, deliver, wanted) {
    function post(path, body) {
      return apply(fetchOriginal, window, [
        channel + path,
        { method: "POST", headers: header, body: body, cache: "no-store", credentials: "omit" },
      ]).then((response) => response.text());
    }

    function postSync(path, body) {
      const xhr = new XHR();
      apply(xhrOpen, xhr, ["POST", channel + path, false]);
      apply(xhrSetRequestHeader, xhr, ["Velmoria-Call", "1"]);
      apply(xhrSend, xhr, [body]);
      if (apply(xhrStatus, xhr, []) !== 200) throw "the host did not answer";
      return apply(xhrResponseText, xhr, []);
    }

    let polling = false;
    function poll() {
      if (polling || !wanted()) return;
      polling = true;
      post("poll", stringify({ frame: frameToken })).then(
        (text) => {
          polling = false;
          deliver(parse(text));
          poll();
        },
        () => {
          polling = false;
          setTimeoutOriginal(poll, 1000);
        },
      );
    }

    return { blocking: true, post: post, postSync: postSync, watch: poll };
  };
})
