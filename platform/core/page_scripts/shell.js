// The shell service's page part: opening an address with the system's default handler, and
// links that open in a new browsing context (target "_blank") sent there, for pages the host
// lets use the shell. Other pages keep the web view's behaviour: the host opens their web
// links as a browser's new tab would and drops the rest.
(function (bridge) {
  "use strict";
  const handled = /^(https?:\/\/|mailto:|tel:)/i;

  bridge.host.shell = {
    open(path) {
      return bridge.invoke(commands.shell.open, { path: path });
    },
  };

  function linkOf(event) {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node;
    }
    return null;
  }

  // Last in line (bubbling, on window), so a page that handles the click itself keeps it.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = linkOf(event);
    if (link === null || link.target !== "_blank" || !handled.test(link.href)) return;
    if (!bridge.features().shell) return;
    event.preventDefault();
    bridge.invoke(commands.shell.open, { path: link.href }).catch(() => {});
  });
})
