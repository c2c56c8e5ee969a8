// The dialog service's page part: the dialog commands. Where the page may use dialogs, the
// engine hands the page's own alert and confirm to the host, which shows them as this service's
// boxes; elsewhere (the game service's pages) they stay the web view's own, so nothing the page
// asks is swallowed.
(function (bridge) {
  "use strict";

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
})
