// The dialog service's page part: the dialog commands, and the page's alert and confirm shown as
// native message boxes where the host lets the page use dialogs and a call can block the page.
// Elsewhere (the game service's pages) alert and confirm stay the web view's own, so nothing the
// page asks is swallowed.
// A box takes at most `longestMessage` bytes of text (UTF-8): the page's alert and confirm cut a
// longer text, at a character, rather than lose the box.
(function (bridge, longestMessage) {
  "use strict";
  const apply = Reflect.apply;
  const nativeAlert = window.alert;
  const nativeConfirm = window.confirm;
  const encoder = new TextEncoder();
  const encodeInto = TextEncoder.prototype.encodeInto;
  const slice = String.prototype.slice;
  const ellipsis = "\u2026"; // 3 bytes

  // How many UTF-16 units of `text` fit whole into `bytes` bytes of UTF-8.
  function fitting(text, bytes) {
    return apply(encodeInto, encoder, [text, new Uint8Array(bytes)]).read;
  }

  function text(args) {
    const full = args.length === 0 || args[0] === undefined ? "" : String(args[0]);
    if (full.length * 3 <= longestMessage || fitting(full, longestMessage) === full.length) {
      return full;
    }
    return apply(slice, full, [0, fitting(full, longestMessage - 3)]) + ellipsis;
  }

  bridge.host.dialog = {
    message(message, options) {
      return bridge.invoke(
        commands.dialog.message,
        Object.assign({}, options, { message: message }),
      );
    },
    ask(message, options) {
      return bridge.invoke(commands.dialog.ask, Object.assign({}, options, { message: message }));
    },
    confirm(message, options) {
      return bridge.invoke(
        commands.dialog.confirm,
        Object.assign({}, options, { message: message }),
      );
    },
    open(options) {
      return bridge.invoke(commands.dialog.open, Object.assign({}, options));
    },
    save(options) {
      return bridge.invoke(commands.dialog.save, Object.assign({}, options));
    },
  };

  // Both block the page until the player answers, as the web view's own boxes do.
  window.alert = function alert() {
    if (!bridge.canBlock || !bridge.features().dialog) return apply(nativeAlert, window, arguments);
    bridge.invokeSync(commands.dialog.message, { message: text(arguments) });
  };
  window.confirm = function confirm() {
    if (!bridge.canBlock || !bridge.features().dialog) return apply(nativeConfirm, window, arguments);
    return bridge.invokeSync(commands.dialog.confirm, { message: text(arguments) }).ok === true;
  };
})
