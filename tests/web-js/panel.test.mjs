// The panel's own rules: presses like a finger on a real button, bezels and keypads laid out from
// the program's table, roles and what each registers for, the UFC's windows, Falcon BMS keys.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { icpKeyMessage } from "../../web/js/keypad.js";
import { bezelCell, bezelLayout, controlMessages, findPanel, keypadLayout } from "../../web/js/panels.js";
import { PressTracker } from "../../web/js/press.js";
import { decodeMessage, payloadText } from "../../web/js/protocol.js";
import { parseRole, subscriptionsFor } from "../../web/js/roles.js";
import { decodeDed } from "../../web/js/screen.js";
import { parseUfcText, ufcWindows } from "../../web/js/ufc.js";

// The client's messages are the server's layout with stype 3: read them back as the server would.
function clientMessage(bytes) {
  const copy = bytes.slice();
  new DataView(copy.buffer).setUint32(12, 2, true);
  const message = decodeMessage(copy);
  return { ...message.header, text: payloadText(message.payload) };
}

function recorder() {
  const events = [];
  const tracker = new PressTracker({ onPress: (c) => events.push(`+${c}`), onRelease: (c) => events.push(`-${c}`) });
  return { events, tracker };
}

test("a finger presses on touch-down and releases on lift, cancel or slide-off; held stays pressed", () => {
  const cases = [
    { name: "tap", steps: [["down", 1, "A"], ["up", 1]], events: ["+A", "-A"] },
    { name: "held", steps: [["down", 1, "A"]], events: ["+A"] },
    { name: "two fingers on two buttons", steps: [["down", 1, "A"], ["down", 2, "B"], ["up", 1], ["up", 2]],
      events: ["+A", "+B", "-A", "-B"] },
    { name: "two fingers on one button release with the last", steps: [["down", 1, "A"], ["down", 2, "A"], ["up", 1], ["up", 2]],
      events: ["+A", "-A"] },
    { name: "a lift without a press", steps: [["up", 7]], events: [] },
    { name: "a finger that comes down twice on its button", steps: [["down", 1, "A"], ["down", 1, "A"], ["up", 1]],
      events: ["+A", "-A"] },
    { name: "a finger that moves onto another button lets go of the first", steps: [["down", 1, "A"], ["down", 1, "B"], ["up", 1]],
      events: ["+A", "-A", "+B", "-B"] },
    { name: "the page hidden lets go of everything", steps: [["down", 1, "A"], ["down", 2, "B"], ["all"], ["up", 1]],
      events: ["+A", "+B", "-A", "-B"] },
  ];
  for (const { name, steps, events: expected } of cases) {
    const { events, tracker } = recorder();
    for (const [kind, pointer, control] of steps) {
      if (kind === "down") tracker.down(pointer, control);
      else if (kind === "up") tracker.up(pointer);
      else tracker.releaseAll();
    }
    assert.deepEqual(events, expected, name);
  }
});

// The shape /data/panels.json has (the program's table; a C++ test checks the served one).
const TABLE = {
  panels: [
    { id: "mfd1", plane: 6, name: "Left MFD", display: 1, columns: 0, controls: [
      { label: "1", name: "Left MFD OSB 1", place: "t1", device: 24, press: [3001, 1], release: [3001, 0] },
      { label: "11", name: "Left MFD OSB 11", place: "b5", device: 24, press: [3011, 1], release: [3011, 0] },
      { label: "20", name: "Left MFD OSB 20", place: "l1", device: 24, press: [3020, 1], release: [3020, 0] },
      { label: "GAIN ▲", name: "Left MFD GAIN up", place: "tl", device: 24, press: [3021, 1], release: [3021, 0] },
      { label: "GAIN ▼", name: "Left MFD GAIN down", place: "tl", device: 24, press: [3022, -1], release: [3022, 0] },
      { label: "?", name: "somewhere else", place: "x9", device: 24, press: [1, 1], release: null },
    ] },
    { id: "keys", plane: 1, name: "UFC", display: 0, columns: 3, controls: [
      { label: "", name: "UFC Option 1", place: "o1", device: 25, press: [3010, 1], release: [3010, 0] },
      { label: "A/P", name: "UFC A/P", place: "fn", device: 25, press: [3001, 1], release: [3001, 0] },
      { label: "ENT", name: "UFC ENT", place: "keys", device: 25, press: [3029, 1], release: [3029, 0] },
    ] },
    { id: "mfd1", plane: 1, name: "Left DDI", display: 1, columns: 0, controls: [
      { label: "NGT", name: "Left DDI NIGHT", place: "tl", device: 35, press: [3001, 0.1], release: null },
    ] },
  ],
};

test("bezel buttons and keypads are laid out from the table", () => {
  const cells = [["t1", [1, 2]], ["t5", [1, 6]], ["r1", [2, 7]], ["b5", [7, 6]], ["l1", [2, 1]], ["br", [7, 7]], ["t6", null], ["", null]];
  for (const [place, cell] of cells) assert.deepEqual(bezelCell(place), cell, place);

  const layout = bezelLayout(findPanel(TABLE, 6, "mfd1"));
  const at = (row, column) => layout.find((c) => c.row === row && c.column === column);
  assert.deepEqual(at(1, 2).controls.map((c) => c.name), ["Left MFD OSB 1"]);
  assert.deepEqual(at(7, 6).controls.map((c) => c.name), ["Left MFD OSB 11"]);
  assert.deepEqual(at(1, 1).controls.map((c) => c.name), ["Left MFD GAIN up", "Left MFD GAIN down"]);
  assert.equal(at(1, 1).corner, true);
  assert.equal(layout.length, 4, "a place the bezel does not have is left out");
  assert.equal(findPanel(TABLE, 2, "mfd1"), null);

  const keys = keypadLayout(findPanel(TABLE, 1, "keys"));
  assert.deepEqual(keys.keys.map((c) => c.name), ["UFC ENT"]);
  assert.deepEqual(keys.fn.map((c) => c.name), ["UFC A/P"]);
  assert.equal(keys.beside.get("o1").name, "UFC Option 1");
});

test("a control sends its device and command on press and release; a knob position only on press", () => {
  const rocker = findPanel(TABLE, 6, "mfd1").controls[4];
  const { press, release } = controlMessages(6, rocker);
  assert.deepEqual([clientMessage(press).plane, clientMessage(press).dtype, clientMessage(press).text], [6, 6, "24,3022,-1"]);
  assert.equal(clientMessage(release).text, "24,3022,0");
  const knob = controlMessages(1, findPanel(TABLE, 1, "mfd1").controls[0]);
  assert.equal(clientMessage(knob.press).text, "35,3001,0.1");
  assert.equal(knob.release, null);
});

test("roles come from the link, then the device; each registers only for what it shows", () => {
  assert.equal(parseRole("?show=mfd1", "box"), "mfd1");
  assert.equal(parseRole("?show=evil", "box"), "box");
  assert.equal(parseRole("", "nonsense"), "all");
  assert.equal(parseRole("", null), "all");
  const cases = [
    [6, "all", { devices: [6], displays: [1, 2] }],
    [6, "mfd1", { devices: [], displays: [1] }],
    [2, "mfd2", { devices: [], displays: [2] }],
    [2, "ufc", { devices: [3], displays: [] }],
    [1, "ufc", { devices: [6], displays: [] }],
    [6, "box", { devices: [], displays: [] }],
    [7, "all", { devices: [6], displays: [] }],
    [0, "all", { devices: [], displays: [1, 2] }],
  ];
  for (const [plane, role, wanted] of cases) assert.deepEqual(subscriptionsFor(plane, role), wanted, `${plane} ${role}`);
});

test("the UFC's windows come from the UFC text the program sends", () => {
  // The reconstructed UFC dump's values, flattened as the program sends them.
  const dump = readFileSync(new URL("../data/indication/reconstructed/fa18c_UFC.reconstructed.txt", import.meta.url), "latin1");
  const elements = dump.split("-----------------------------------------\n").slice(1).map((block) => {
    const [name, ...rest] = block.split("\n");
    return [name, rest.join("\n").replace(/\n?(children are \{\n?|\}\n?)*$/, "")];
  });
  const text = elements.map(([name, value]) => `${name},${value === "" ? "NULL" : value}`).join(",");
  const windows = ufcWindows(parseUfcText(text));
  assert.equal(windows.scratchpad, " 8-");
  assert.equal(windows.number, "257.000");
  assert.deepEqual([windows.comm1, windows.comm2], [" 1", " 8"]);
  assert.deepEqual(windows.options.map((o) => [o.text, o.cued]),
    [["GRCV", true], ["SQCH", true], ["CPHR", false], ["AM  ", true], ["MENU", false]]);
});

test("Falcon BMS: its DED arrows and its ICP keys by the device's key index", () => {
  const page = new Uint8Array(480);
  page[0] = 0x22;
  page[1] = 1;
  assert.deepEqual([decodeDed(page, 7)[0][0].glyph, decodeDed(page, 7)[0][0].inverse], ["\u2195", true]);
  assert.equal(decodeDed(page, 6)[0][0].glyph, '"');
  const table = { device: 17, keys: [{ label: "ENTR", button: 17, command: 3016, negated: false }] };
  const bms = clientMessage(icpKeyMessage(7, table, table.keys[0], 1));
  assert.deepEqual([bms.plane, bms.dtype, bms.device, bms.text], [7, 6, 6, "17,1"]);
  assert.equal(clientMessage(icpKeyMessage(6, table, table.keys[0], 0)).text, "17,3016,0");
});
