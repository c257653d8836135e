// The cockpit's panels around the pictures and pages: bezel buttons and keypads, laid out from
// the program's table (/data/panels.json), which names each control's cockpit device and the
// commands it sends on press and release.
import { clickableAction } from "./protocol.js";

export async function loadPanels(url = "data/panels.json") {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`panels: ${response.status}`);
  return response.json();
}

// The panel of an aircraft by its id ("mfd1", "mfd2", "keys"), or null.
export function findPanel(table, plane, id) {
  return table?.panels?.find((panel) => panel.plane === plane && panel.id === id) ?? null;
}

// The bezel is a 7 x 7 grid: the picture fills rows and columns 2-6, five buttons on each side,
// a corner cell for each corner's rockers or knobs.
const SIDES = { t: (n) => [1, n + 1], b: (n) => [7, n + 1], l: (n) => [n + 1, 1], r: (n) => [n + 1, 7] };
const CORNERS = { tl: [1, 1], tr: [1, 7], bl: [7, 1], br: [7, 7] };

// Grid cell [row, column] (1-based) of a bezel place ("t1".."t5", "r1".., "b1".., "l1"..,
// "tl".."br"), or null for a place the bezel does not have.
export function bezelCell(place) {
  if (CORNERS[place]) return CORNERS[place];
  const match = /^([tblr])([1-5])$/.exec(place ?? "");
  return match ? SIDES[match[1]](Number(match[2])) : null;
}

// The bezel's cells: { row, column, corner, controls } per occupied cell, controls in table order.
export function bezelLayout(panel) {
  const cells = new Map();
  for (const control of panel.controls) {
    const cell = bezelCell(control.place);
    if (!cell) continue;
    const key = cell.join(",");
    if (!cells.has(key)) cells.set(key, { row: cell[0], column: cell[1], corner: !!CORNERS[control.place], controls: [] });
    cells.get(key).controls.push(control);
  }
  return [...cells.values()];
}

// A keypad's groups: keys (the grid), fn (the function row), and the controls beside the text
// display's rows ("l3", "r5") or option windows ("o1".."o5") by place.
export function keypadLayout(panel) {
  const out = { keys: [], fn: [], beside: new Map() };
  for (const control of panel.controls) {
    if (control.place === "keys") out.keys.push(control);
    else if (control.place === "fn") out.fn.push(control);
    else out.beside.set(control.place, control);
  }
  return out;
}

// The messages a control sends: on press, and on release (null for a knob position).
export function controlMessages(plane, control) {
  const message = (action) => (action ? clickableAction(plane, control.device, action[0], action[1]) : null);
  return { press: message(control.press), release: message(control.release) };
}

// One control as a button: its label, its accessible name, and what it sends.
export function controlButton(plane, control, actions, send, className = "key") {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.textContent = control.label;
  button.dataset.control = control.name;
  button.setAttribute("aria-label", control.name);
  const { press, release } = controlMessages(plane, control);
  actions.set(button, { press: () => send(press), release: () => release && send(release) });
  return button;
}

// The bezel around a display's picture: the canvas goes into the grid's middle.
export function buildBezel(element, canvas, panel, actions, send) {
  element.replaceChildren();
  canvas.style.gridArea = "2 / 2 / 7 / 7";
  element.append(canvas);
  if (!panel) {
    element.classList.remove("with-bezel");
    return;
  }
  element.classList.add("with-bezel");
  element.setAttribute("aria-label", panel.name);
  for (const cell of bezelLayout(panel)) {
    const holder = document.createElement("div");
    holder.className = cell.corner ? "corner" : cell.row === 1 || cell.row === 7 ? "osb horizontal" : "osb vertical";
    holder.style.gridRow = String(cell.row);
    holder.style.gridColumn = String(cell.column);
    for (const control of cell.controls)
      holder.append(controlButton(panel.plane, control, actions, send, cell.corner ? "rocker" : "osb-button"));
    element.append(holder);
  }
}
