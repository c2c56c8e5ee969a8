// The page script over the web view's message channel, run in a stand-in of the page's
// environment: what it posts to the host, which answers it takes, and what stays the page's own.
//
//   node web_messages_test.js PATH_TO_print_page_script
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const { createPage } = require("./page_environment.js");

const script = execFileSync(process.argv[2], ["messages"], { encoding: "utf8" });

// A page with the host's script installed. `webview` false: a frame without the channel.
function page({ webview = true } = {}) {
  const posted = [];
  const nativeCalls = [];
  const logged = [];
  const document = createPage({
    url: "https://velmoria.localhost/index.html",
    webview: webview && { postMessage: (text) => posted.push(text) },
    console: { log: (text) => logged.push(text) },
    alert: (text) => nativeCalls.push(["alert", text]),
    confirm: (text) => {
      nativeCalls.push(["confirm", text]);
      return true;
    },
  });
  document.run(script);
  assert.deepEqual(document.errors, []);
  const { window } = document;
  const host = window.velmoriaHost;
  const messages = () => posted.map((text) => JSON.parse(text));
  // The host's answer to a posted message, as the host sends it.
  const answer = (message, body) =>
    document.receive(JSON.stringify({ frame: message.frame, sequence: message.sequence, body }));
  const send = (data) => document.receive(data);
  return { window, host, messages, answer, send, nativeCalls, logged };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test("the document asks for its features first, naming itself", () => {
  const { messages } = page();
  const [first] = messages();
  assert.match(first.frame, /^[0-9a-f]{32}$/);
  assert.deepEqual(
    { sequence: first.sequence, path: first.path, body: first.body },
    { sequence: 1, path: "features", body: "{}" },
  );
});

test("a call is posted as a page message and settles with the host's answer", async () => {
  const { host, messages, answer } = page();
  const greeting = host.invoke("greet", { name: "Ann" });
  const call = messages()[1];
  assert.equal(call.path, "invoke");
  assert.deepEqual(JSON.parse(call.body), { id: 1, cmd: "greet", args: { name: "Ann" } });
  answer(call, JSON.stringify({ id: 1, ok: "Hello, Ann!" }));
  assert.equal(await greeting, "Hello, Ann!");

  const refused = host.invoke("shell:open", { path: "file:///etc/passwd" });
  answer(messages()[2], JSON.stringify({ id: 2, error: "Command shell:open not allowed" }));
  await assert.rejects(refused, (error) => error === "Command shell:open not allowed");
});

test("answers for another document, another call or in another form are ignored", async () => {
  const { host, messages, answer, send } = page();
  let settled = false;
  host.invoke("app:version").then(
    () => (settled = true),
    () => (settled = true),
  );
  const call = messages()[1];
  const cases = [
    { ...call, frame: "0".repeat(32) },
    { ...call, sequence: call.sequence + 7 },
  ];
  for (const other of cases) answer(other, JSON.stringify({ id: 1, ok: "9.9.9" }));
  for (const data of ["not json", "null", "42", '{"frame":1}', { frame: call.frame }]) send(data);
  send(JSON.stringify({ frame: call.frame, sequence: call.sequence, body: 5 }));
  await settle();
  assert.equal(settled, false);
  answer(call, JSON.stringify({ id: 1, ok: "1.0.0" }));
  await settle();
  assert.equal(settled, true);
});

test("the host's deliveries reach the document's listener", async () => {
  const { host, messages, answer, send } = page();
  const heard = [];
  const listening = host.event.listen("score", (payload) => heard.push({ ...payload }));
  const call = messages()[1];
  const request = JSON.parse(call.body);
  assert.equal(request.cmd, "event:listen");
  assert.equal(request.args.frame, call.frame);
  answer(call, JSON.stringify({ id: request.id, ok: 1 }));
  await listening;
  const item = { handler: request.args.handler, payload: { event: "score", payload: 7 } };
  send(JSON.stringify({ frame: "f".repeat(32), items: [item] }));
  send(JSON.stringify({ frame: call.frame, items: [item] }));
  assert.deepEqual(heard, [{ event: "score", payload: 7 }]);
});

// The host counts what it posted against the document's bound until the page says it has had
// it; when the bound made it drop some, the page hears how many.
test("the document tells the host how many items it has had", async () => {
  const { host, messages, answer, send, logged } = page();
  const listening = host.event.listen("score", () => {});
  const call = messages()[1];
  answer(call, JSON.stringify({ id: JSON.parse(call.body).id, ok: 1 }));
  await listening;
  const item = { handler: JSON.parse(call.body).args.handler, payload: 1 };
  send(JSON.stringify({ frame: call.frame, items: [item, item] }));
  send(JSON.stringify({ frame: "f".repeat(32), items: [item] }));
  send(JSON.stringify({ frame: call.frame, items: [item], dropped: 4 }));
  const told = messages()
    .filter((message) => message.path === "delivered")
    .map(({ frame, sequence, body }) => ({ frame, sequence, body }));
  assert.deepEqual(told, [
    { frame: call.frame, sequence: 0, body: "2" },
    { frame: call.frame, sequence: 0, body: "3" },
  ]);
  assert.equal(logged.length, 1);
  assert.match(logged[0], /4 deliveries to this page's callbacks were dropped/);
});

test("alert and confirm stay the web view's own even where dialogs are allowed", async () => {
  const { window, messages, answer, nativeCalls } = page();
  answer(messages()[0], JSON.stringify({ dialog: true, shell: true, notification: true }));
  await settle();
  window.alert("hi");
  assert.equal(window.confirm("sure?"), true);
  assert.deepEqual(nativeCalls, [
    ["alert", "hi"],
    ["confirm", "sure?"],
  ]);
  assert.equal(messages().length, 1, "nothing was sent to the host");
});

test("without the message channel calls fail instead of hanging", async () => {
  const { host } = page({ webview: false });
  await assert.rejects(host.invoke("app:version"), (error) => error === "the host cannot be reached");
});
