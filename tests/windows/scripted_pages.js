// The pages of test_scripted_pages.sh, run by the script host (script_host.js) with the page
// scripts the program hands the engine, and what their documents must have done (read from the
// host's log).
//
//   (required by script_host.js)              `pages`: each address's own script
//   node scripted_pages.js ready LOG N        whether N documents of the application's page have
//                                             done their calls and heard their event
//   node scripted_pages.js check LOG VERSION  one "ok"/"not ok" line per case; status 1 on any
//                                             "not ok"
"use strict";
const fs = require("node:fs");

const LOGIN = "https://game.velmoria.example/qelt/client/login.php";
const OWN = "https://velmoria.localhost/index.html";
const LISTENER_FAULT = "Error: the score listener's own fault";

// The page functions run in the document, from their source: they see only the page's globals.
const pages = {
  // The game service's page: a command any page may call, one it may not, then on to the
  // application's page, as a link would take the player.
  [LOGIN]: function login() {
    const host = window.velmoriaHost;
    const said = (what) => (value) => console.log(what, JSON.stringify(value));
    Promise.allSettled([
      host.invoke("greet", { name: "Ann" }).then(said("greet answered"), said("greet refused")),
      host.invoke("app:version").then(said("app:version answered"), said("app:version refused")),
    ]).then(() => {
      location.href = "https://velmoria.localhost/index.html";
    });
  },
  // The application's page: what it finds of an earlier document, a listener that hears the
  // event the page emits (and then throws, which the page API must not swallow), a call answered.
  [OWN]: function own() {
    const host = window.velmoriaHost;
    const said = (what) => (value) => console.log(what, JSON.stringify(value));
    console.log("earlier document's mark", typeof window.mark, "token", host.frame);
    window.mark = "set";
    host.event
      .listen("score", (event) => {
        said("score heard")(event.payload);
        throw new Error("the score listener's own fault");
      })
      .then(() => host.event.emit("score", 7))
      .then(() => host.invoke("app:version"))
      .then(said("app:version answered"), said("a call failed"))
      .then(() => console.log("done"));
  },
};

// The host's log as documents in order: {id, url, lines: ["WHAT TEXT"...]}.
function documents(logPath) {
  const found = new Map();
  const errors = [];
  for (const line of fs.readFileSync(logPath, "utf8").split("\n")) {
    const match = /^(\S+) (\S+)(?: (.*))?$/.exec(line);
    if (match === null) continue;
    const [, what, id, text = ""] = match;
    if (what === "document") found.set(id, { id, url: text, lines: [] });
    else if (found.has(id)) found.get(id).lines.push(`${what} ${text}`);
    else if (what === "error") errors.push(text);
  }
  return { documents: [...found.values()], errors };
}

const has = (document, line) => document.lines.includes(line);
const count = (document, line) => document.lines.filter((each) => each === line).length;
const ownDone = (document) =>
  document.url === OWN && has(document, "console done") && has(document, "console score heard 7");

function ready(logPath, wanted) {
  return documents(logPath).documents.filter(ownDone).length >= wanted;
}

function check(logPath, version) {
  const { documents: seen, errors } = documents(logPath);
  let failures = 0;
  const report = (ok, description) => {
    failures += ok ? 0 : 1;
    console.log(`${ok ? "ok" : "not ok"} - ${description}`);
  };
  const urls = seen.map((document) => document.url);
  report(JSON.stringify(urls) === JSON.stringify([LOGIN, OWN, OWN]),
    `the login page, the application's page, the application's page again (got ${urls})`);
  const [login, own, reloaded] = seen;
  if (login === undefined || own === undefined || reloaded === undefined) return 1;

  report(has(login, 'console greet answered "Ann"'), "the game's page: a call answered");
  report(has(login, 'console app:version refused "Command app:version not allowed"'),
    "...and a refused call's error reaching the page's promise");
  report(has(login, `navigate ${OWN}`), "...then the page goes on to the application's page");

  for (const [document, which] of [[own, "first"], [reloaded, "reloaded"]]) {
    const label = `the ${which} application's page (document ${document.id})`;
    report(document.lines.some((line) => /^console earlier document's mark undefined token [0-9a-f]{32}$/.test(line)),
      `${label}: a fresh context, with a token of its own`);
    report(count(document, "console score heard 7") === 1, `${label}: its event delivered to its listener once`);
    report(count(document, `error ${LISTENER_FAULT}`) === 1, `${label}: the listener's exception reported`);
    report(has(document, `console app:version answered ${JSON.stringify(version)}`), `${label}: a call answered`);
  }
  const token = (document) => document.lines.find((line) => line.includes(" token ")).split(" token ")[1];
  report(token(own) !== token(reloaded), "the reloaded page's token is not the first page's");
  const reload = own.lines.indexOf("execute window.location.reload();");
  report(reload >= 0 && own.lines[reload + 1] === "reload ",
    "the tray's 刷新 evaluates its script in the page, which reloads it");

  const stray = seen.flatMap((document) =>
    document.lines.filter((line) => line.startsWith("error ") && line !== `error ${LISTENER_FAULT}`));
  report(stray.length === 0 && errors.length === 0,
    `no other exception in any page's scripts (got ${[...stray, ...errors]})`);
  return failures;
}

module.exports = { pages };

if (require.main === module) {
  const [command, logPath, argument] = process.argv.slice(2);
  if (command === "ready") process.exit(ready(logPath, Number(argument)) ? 0 : 1);
  else if (command === "check") process.exit(check(logPath, argument) ? 1 : 0);
  else {
    console.error("usage: scripted_pages.js ready LOG N | check LOG VERSION");
    process.exit(2);
  }
}
