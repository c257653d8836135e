// A button box: a grid of virtual joystick buttons. Its size is chosen on the page and kept in
// the browser.
import { joystickInput } from "./protocol.js";

export const MAX_BUTTONS = 128;

// The grid size stored, within bounds.
export function boxSize(stored) {
  const [columns, rows] = String(stored ?? "4x3").split("x").map(Number);
  const c = Number.isInteger(columns) ? Math.min(Math.max(columns, 1), 8) : 4;
  const r = Number.isInteger(rows) ? Math.min(Math.max(rows, 1), 8) : 3;
  return { columns: c, rows: r };
}

export function buildButtonBox(element, sizeSelect, actions, send, joystick = 1) {
  const draw = () => {
    const { columns, rows } = boxSize(localStorage.getItem("vantrel.buttonbox"));
    sizeSelect.value = `${columns}x${rows}`;
    element.style.gridTemplateColumns = `repeat(${columns}, 1fr)`;
    element.replaceChildren();
    for (let n = 1; n <= columns * rows && n <= MAX_BUTTONS; n++) {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "key";
      button.textContent = String(n);
      button.dataset.control = `Button ${n}`;
      button.setAttribute("aria-label", `Button ${n}`);
      actions.set(button, {
        press: () => send(joystickInput(joystick, n, 1)),
        release: () => send(joystickInput(joystick, n, 0)),
      });
      element.append(button);
    }
  };
  sizeSelect.addEventListener("change", () => {
    localStorage.setItem("vantrel.buttonbox", sizeSelect.value);
    draw();
  });
  draw();
}
