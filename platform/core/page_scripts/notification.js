// The notification service's page part: the notification commands, and the page's Notification
// object replaced so that a page the host lets use notifications raises system notifications.
// Other pages get the web view's own Notification.
(function (bridge) {
  "use strict";
  const Native = window.Notification;

  bridge.host.notification = {
    show(options) {
      return bridge.invoke(commands.notification.show, Object.assign({}, options));
    },
    isPermissionGranted() {
      return bridge.invoke(commands.notification.is_permission_granted, {});
    },
    requestPermission() {
      return bridge.invoke(commands.notification.request_permission, {});
    },
    // The handler gets each notification closed or action chosen; resolves to the listener's id.
    addListener(handler) {
      const id = bridge.callback(handler);
      return bridge
        .invoke(commands.notification.add_listener, { handler: id, frame: bridge.frameToken })
        .catch((error) => {
          bridge.dropCallback(id);
          throw error;
        });
    },
  };

  function allowed() {
    return bridge.features().notification;
  }

  class Notification extends EventTarget {
    constructor(title, options) {
      if (!allowed()) {
        if (Native === undefined) throw new TypeError("Notification is not supported");
        return new Native(title, options);
      }
      super();
      if (arguments.length === 0) throw new TypeError("Notification needs a title");
      const settings = options || {};
      this.title = String(title);
      this.body = settings.body === undefined ? "" : String(settings.body);
      this.tag = settings.tag === undefined ? "" : String(settings.tag);
      this.icon = settings.icon === undefined ? "" : String(settings.icon);
      this.onshow = this.onclick = this.onclose = this.onerror = null;
      this.id = null;
      bridge.invoke(commands.notification.show, { title: this.title, body: this.body }).then(
        (id) => {
          this.id = id;
          this.fire("show");
        },
        () => this.fire("error"),
      );
    }

    fire(type) {
      const event = new Event(type);
      const handler = this["on" + type];
      if (typeof handler === "function") {
        try {
          handler.call(this, event);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
      this.dispatchEvent(event);
    }

    close() {
      if (this.id !== null) {
        bridge.invoke(commands.notification.remove_active, { ids: [this.id] }).catch(() => {});
      }
    }

    static get permission() {
      if (allowed()) return "granted";
      return Native === undefined ? "denied" : Native.permission;
    }

    static requestPermission(done) {
      if (!allowed()) {
        if (Native === undefined) return Promise.resolve("denied");
        return Native.requestPermission(done);
      }
      const answer = bridge
        .invoke(commands.notification.request_permission, {})
        .catch(() => "denied");
      if (typeof done === "function") answer.then(done);
      return answer;
    }
  }

  Object.defineProperty(window, "Notification", {
    value: Notification,
    writable: true,
    configurable: true,
    enumerable: false,
  });
})
