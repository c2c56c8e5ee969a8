// The script host of the Windows checks: the stand-in engine (fake_engine.cpp, a Windows library
// under Wine) has the page scripts run here, for real, in Node.js. Each document the engine
// creates gets a fresh script context (tests/scripts/page_environment.js) in which the document
// scripts in effect run, then the page's own script, if the pages module has one for its address;
// the program's ExecuteScript runs there too, and the web messages go both ways.
//
//   node script_host.js PORT_FILE LOG_FILE PAGES_MODULE
//
// Listens on a free loopback port and writes its number to PORT_FILE once it listens. The pages
// module maps an address to the page's own script, a function whose source runs in the document.
//
// The engine speaks first on a connection; each side sends one JSON object a line:
//   engine: {do: "document", view, document, url, scripts}  a new document of the view (the
//                                                           view's document before it is gone)
//           {do: "execute", document, call, script}          ExecuteScript
//           {do: "deliver", document, text}                  PostWebMessageAsString
//           {do: "gone", view}                               the view's document is gone
//   host:   {do: "post", document, text | json}              the page's postMessage
//           {do: "navigate", document, url}                  the page navigates (url null: reload)
//           {do: "result", call, json}                       ExecuteScript's result
//
// LOG_FILE gets a line for each thing a document does, which the checks read:
//   document D URL | console D TEXT | error D TEXT | execute D SCRIPT | navigate D URL |
//   reload D | gone D
// An exception no page code caught is an "error" line (its stack on stderr).
"use strict";
const fs = require("node:fs");
const net = require("node:net");
const path = require("node:path");
const { createPage } = require("../scripts/page_environment.js");

const [portFile, logFile, pagesModule] = process.argv.slice(2);
if (pagesModule === undefined) {
  console.error("usage: script_host.js PORT_FILE LOG_FILE PAGES_MODULE");
  process.exit(2);
}
const { pages } = require(path.resolve(pagesModule));
const logFd = fs.openSync(logFile, "a");

const oneLine = (text) => String(text).replace(/\r/g, "\\r").replace(/\n/g, "\\n");
function log(what, document, text) {
  fs.writeSync(logFd, `${what} ${document}${text === undefined ? "" : " " + oneLine(text)}\n`);
}

function reporter(document) {
  return (error) => {
    log("error", document, error instanceof Error ? `${error.name}: ${error.message}` : error);
    console.error(`document ${document}:`, error);
  };
}

process.on("unhandledRejection", (reason) => reporter("-")(`unhandled rejection: ${reason}`));

function serve(socket) {
  const documents = new Map(); // document id -> page
  const current = new Map(); // view -> document id
  const send = (message) => socket.write(JSON.stringify(message) + "\n");

  function leave(view) {
    const document = current.get(view);
    if (document === undefined) return;
    current.delete(view);
    documents.get(document)?.close();
    documents.delete(document);
    log("gone", document);
  }

  function open({ view, document, url, scripts }) {
    leave(view);
    log("document", document, url);
    const page = createPage({
      url,
      report: reporter(document),
      console: { log: (text) => log("console", document, text) },
      webview: {
        postMessage: (message) =>
          send(typeof message === "string"
            ? { do: "post", document, text: message }
            : { do: "post", document, json: JSON.stringify(message) }),
      },
      navigate: (target) => {
        if (target === null) log("reload", document);
        else log("navigate", document, target);
        send({ do: "navigate", document, url: target });
      },
    });
    documents.set(document, page);
    current.set(view, document);
    scripts.forEach((script, i) => page.run(script, `document script ${i + 1}`));
    const own = pages[url];
    if (own !== undefined) page.run(`(${own})();`, url);
  }

  function execute({ document, call, script }) {
    log("execute", document, script);
    const value = documents.get(document)?.run(script, "ExecuteScript");
    send({ do: "result", call, json: JSON.stringify(value) ?? "null" });
  }

  const handlers = {
    document: open,
    execute,
    deliver: ({ document, text }) => documents.get(document)?.receive(text),
    gone: ({ view }) => leave(view),
  };

  let buffered = "";
  socket.setEncoding("utf8");
  socket.on("data", (chunk) => {
    buffered += chunk;
    for (let end; (end = buffered.indexOf("\n")) >= 0; ) {
      const line = buffered.slice(0, end);
      buffered = buffered.slice(end + 1);
      const message = JSON.parse(line);
      const handler = handlers[message.do];
      if (handler === undefined) throw new Error(`the engine sent ${line}`);
      handler(message);
    }
  });
  socket.on("close", () => {
    for (const view of [...current.keys()]) leave(view);
  });
  socket.on("error", (error) => console.error("script host:", error.message));
}

const server = net.createServer(serve);
server.listen(0, "127.0.0.1", () => {
  fs.writeFileSync(`${portFile}.new`, `${server.address().port}\n`);
  fs.renameSync(`${portFile}.new`, portFile);
});
