// The dialog service's page part: the dialog commands, and the page's alert and confirm shown as
// native message boxes where the host lets the page use dialogs and a call can block the page.
// Elsewhere (the game service's pages) alert and confirm stay the web view's own, so nothing the
// page asks is swallowed.
(function (bridge) {
  "use strict";
  const apply = Reflect.apply;
  const nativeAlert = window.alert;
  const nativeConfirm = window.confirm;

  function text(args) {
    return args.length === 0 || args[0] === undefined ? "" : String(args[0]);
  }

  bridge.host.dialog = {
    message(message, options) {
      return bridge.invoke("dialog:message", Object.assign({}, options, { message: message }));
    },
    ask(message, options) {
      return bridge.invoke("dialog:ask", Object.assign({}, options, { message: message }));
    },
    confirm(message, options) {
      return bridge.invoke("dialog:confirm", Object.assign({}, options, { message: message }));
    },
    open(options) {
      return bridge.invoke("dialog:open", Object.assign({}, options));
    },
    save(options) {
      return bridge.invoke("dialog:save", Object.assign({}, options));
    },
  };

  // Both block the page until the player answers, as the web view's own boxes do.
  window.alert = function alert() {
    if (!bridge.canBlock || !bridge.features().dialog) return apply(nativeAlert, window, arguments);
    bridge.invokeSync("dialog:message", { message: text(arguments) });
  };
  window.confirm = function confirm() {
    if (!bridge.canBlock || !bridge.features().dialog) return apply(nativeConfirm, window, arguments);
    return bridge.invokeSync("dialog:confirm", { message: text(arguments) }).ok === true;
  };
})
