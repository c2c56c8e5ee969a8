// The start page's behaviour: send the typed name to the host with `greet` and show the answer.
// A rejected call is not caught: the message line then keeps what it showed before.
const { invoke } = window.velmoriaHost;

let nameInput;
let messageLine;

async function sendGreeting() {
  const reply = await invoke("greet", { name: nameInput.value });
  // Text, never markup: the reply is whatever the visitor typed.
  messageLine.textContent = reply;
}

window.addEventListener("DOMContentLoaded", () => {
  nameInput = document.getElementById("greet-input");
  messageLine = document.getElementById("greet-msg");
  document.getElementById("greet-form").addEventListener("submit", (event) => {
    event.preventDefault();
    sendGreeting();
  });
});
