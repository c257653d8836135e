// The F-16C ICP keypad. Its keys and the cockpit commands they press come from the program
// (/data/f16-keypad.json), from the same table the ICP device's keys use.
import { Plane, clickableAction } from "./protocol.js";

export async function loadKeypad(url = "data/f16-keypad.json") {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`keypad: ${response.status}`);
  return response.json();
}

// The value a key sends for a state (1 pressed, 0 released).
export function keyValue(key, state) {
  return key.negated ? -state : state;
}

export function buildKeypad(element, table, send) {
  element.replaceChildren();
  for (const key of table.keys) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "key";
    button.textContent = key.label;
    button.dataset.button = String(key.button);
    const press = (state) => send(clickableAction(Plane.f16c, table.device, key.command, keyValue(key, state)));
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      button.setPointerCapture?.(event.pointerId);
      button.classList.add("down");
      press(1);
    });
    const release = () => {
      if (!button.classList.contains("down")) return;
      button.classList.remove("down");
      press(0);
    };
    button.addEventListener("pointerup", release);
    button.addEventListener("pointercancel", release);
    element.append(button);
  }
}
