// The F-16C ICP keypad. Its keys and the cockpit commands they press come from the program
// (/data/f16-keypad.json), from the same table the ICP device's keys use. In Falcon BMS the same
// keys are named by the ICP's key index and the program types their keystrokes.
import { Dtype, Plane, clickableAction, encodeMessage } from "./protocol.js";

export async function loadKeypad(url = "data/f16-keypad.json") {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`keypad: ${response.status}`);
  return response.json();
}

// The value a key sends for a state (1 pressed, 0 released).
export function keyValue(key, state) {
  return key.negated ? -state : state;
}

// The message a key sends for a state, in the plane being flown.
export function icpKeyMessage(plane, table, key, state) {
  if (plane === Plane.f16bms)
    return encodeMessage({ dtype: Dtype.input, plane, device: 6, payload: `${key.button},${state}` });
  return clickableAction(Plane.f16c, table.device, key.command, keyValue(key, state));
}

// plane() gives the aircraft at the moment of the press: the same keys serve both simulators.
export function buildKeypad(element, table, actions, send, plane = () => Plane.f16c) {
  element.replaceChildren();
  for (const key of table.keys) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "key";
    button.textContent = key.label;
    button.dataset.button = String(key.button);
    button.dataset.control = `ICP ${key.label}`;
    button.setAttribute("aria-label", `ICP ${key.label}`);
    actions.set(button, {
      press: () => send(icpKeyMessage(plane(), table, key, 1)),
      release: () => send(icpKeyMessage(plane(), table, key, 0)),
    });
    element.append(button);
  }
}
