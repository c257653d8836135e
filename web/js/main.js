// The web client: link status and aircraft, the aircraft's text display with its keys (F-16C
// DED and ICP, in DCS World or Falcon BMS; A-10C CDU; F/A-18C UFC), the display frames in
// their bezels, and a button box. One device may show one part alone (?show=mfd1).
import { buildButtonBox } from "./buttonbox.js";
import { TextDisplay } from "./display.js";
import { FrameView } from "./frames.js";
import { buildKeypad, loadKeypad } from "./keypad.js";
import { Link } from "./link.js";
import { buildBezel, controlButton, findPanel, keypadLayout, loadPanels } from "./panels.js";
import { PressTracker, attachPresses } from "./press.js";
import { Dtype, Plane, encodeMessage, payloadText } from "./protocol.js";
import { keepRole, parseRole, storedRole } from "./roles.js";
import { COLUMNS, CDU_ROWS, DED_ROWS, decodeCdu, decodeDed } from "./screen.js";
import { applyTexts, loadTexts } from "./texts.js";
import { parseUfcText, ufcWindows } from "./ufc.js";

const $ = (id) => document.getElementById(id);
const LINK_KEYS = { "0": "linkLost", "1": "linkCockpit", "2": "linkPaused", "3": "linkCockpit" };

const { language, text } = await loadTexts();
// The aircraft's names as the program shows them; the code alone if they cannot be had.
const planeNames = await fetch("data/planes.json")
  .then((response) => (response.ok ? response.json() : {}))
  .catch(() => ({}));
const panels = await loadPanels().catch(() => ({ panels: [] }));
document.documentElement.lang = language;
applyTexts(document, text);

const ded = new TextDisplay($("ded"), DED_ROWS, COLUMNS);
const cdu = new TextDisplay($("cdu"), CDU_ROWS, COLUMNS);
const frames = { 1: new FrameView($("mfcd1")), 2: new FrameView($("mfcd2")) };
let plane = Plane.none;
let role = parseRole(location.search, storedRole());

// Every button of the page goes through one tracker: what each sends is kept beside it.
const actions = new WeakMap();
const tracker = new PressTracker({
  onPress: (button) => {
    button.classList.add("down");
    actions.get(button)?.press();
  },
  onRelease: (button) => {
    button.classList.remove("down");
    actions.get(button)?.release();
  },
});
attachPresses($("panel"), tracker);

// Falcon BMS has its own words for the link; the other texts name DCS.
function linkKey(digit) {
  const key = LINK_KEYS[digit] ?? "linkLost";
  return key === "linkCockpit" && plane === Plane.f16bms ? "linkCockpitFalcon" : key;
}

function showLink(digit) {
  const status = $("link");
  status.dataset.state = digit;
  status.textContent = text(linkKey(digit));
  if (digit === "0") {
    ded.clear();
    cdu.clear();
  }
}

const send = (bytes) => link.send(bytes);

// The bezels and keypads of the aircraft, from the program's table.
function buildPanels() {
  tracker.releaseAll();
  buildBezel($("display1"), $("mfcd1"), findPanel(panels, plane, "mfd1"), actions, send);
  buildBezel($("display2"), $("mfcd2"), findPanel(panels, plane, "mfd2"), actions, send);
  const keys = findPanel(panels, plane, "keys");
  if (plane === Plane.a10c) buildCduKeys(keys);
  if (plane === Plane.fa18c) buildUfcKeys(keys);
}

function fillGrid(element, controls, columns, panel) {
  element.replaceChildren(...controls.map((control) => controlButton(panel.plane, control, actions, send)));
  element.style.gridTemplateColumns = `repeat(${columns}, 1fr)`;
}

// The CDU's line select keys sit beside rows 3, 5, 7 and 9 of its page; its keyboard below.
function buildCduKeys(panel) {
  const frame = $("cduframe");
  frame.querySelectorAll(".lsk").forEach((button) => button.remove());
  if (!panel) return $("cdukeys").replaceChildren();
  const layout = keypadLayout(panel);
  for (const [place, control] of layout.beside) {
    const button = controlButton(panel.plane, control, actions, send, "lsk");
    button.style.gridRow = place.slice(1);
    button.style.gridColumn = place.startsWith("l") ? "1" : "3";
    frame.append(button);
  }
  fillGrid($("cdukeys"), layout.keys, panel.columns, panel);
}

// The UFC's option windows are its option buttons; the function row and keyboard below.
function buildUfcKeys(panel) {
  const options = $("options");
  options.replaceChildren();
  if (!panel) return;
  const layout = keypadLayout(panel);
  for (let n = 1; n <= 5; n++) {
    const control = layout.beside.get(`o${n}`);
    if (control) options.append(controlButton(panel.plane, control, actions, send, "option"));
  }
  fillGrid($("ufcfn"), layout.fn, Math.min(layout.fn.length, 5), panel);
  fillGrid($("ufckeys"), layout.keys, panel.columns, panel);
}

function showUfc(payload) {
  const windows = ufcWindows(parseUfcText(payloadText(payload)));
  $("scratch").textContent = `${windows.scratchpad}${windows.number.padStart(8, " ")}`;
  $("comm1").textContent = windows.comm1;
  $("comm2").textContent = windows.comm2;
  [...$("options").children].forEach((button, i) => {
    const option = windows.options[i];
    button.textContent = `${option.cued ? ":" : "\u00a0"}${option.text}`;
  });
}

function showPlane(code) {
  if (code === plane) return;
  plane = code;
  $("aircraft").textContent = code === Plane.none ? "" : planeNames[code] ?? String(code);
  document.body.dataset.plane = String(code);
  buildPanels();
  // The link's words name the simulator, which the aircraft tells.
  const status = $("link");
  if (status.textContent) status.textContent = text(linkKey(status.dataset.state));
}

function showRole(next) {
  role = next;
  document.body.dataset.show = role;
  $("show").value = role;
  keepRole(role);
  const url = new URL(location.href);
  url.searchParams.set("show", role);
  history.replaceState(null, "", url);
}

function onMessage({ header, payload }) {
  switch (header.dtype) {
    case Dtype.link:
      showPlane(header.plane);
      showLink(payloadText(payload).charAt(0));
      break;
    case Dtype.indication:
      if (header.plane !== plane) showPlane(header.plane);
      if ((header.plane === Plane.f16c || header.plane === Plane.f16bms) && header.device === 6)
        ded.show(decodeDed(payload, header.plane));
      else if (header.plane === Plane.a10c && header.device === 3) cdu.show(decodeCdu(payload));
      else if (header.plane === Plane.fa18c && header.device === 6) showUfc(payload);
      break;
    case Dtype.frame:
      frames[header.device]?.push(payload);
      break;
    case Dtype.values:
      if (header.plane === Plane.a10c && header.device === 20)
        $("caution").classList.toggle("on", payloadText(payload).trim().startsWith("1"));
      break;
    case Dtype.shutdown:
      showLink("0");
      break;
  }
}

const link = new Link(
  `ws://${location.host}/ws`,
  {
    onMessage,
    onState: (state) => {
      $("connection").dataset.state = state;
      $("connection").textContent = text(state === "open" ? "connected" : "connecting");
    },
  },
  role,
);
showRole(role);
link.start();

$("show").addEventListener("change", () => {
  tracker.releaseAll();
  showRole($("show").value);
  link.setRole(role);
});
$("fullscreen").addEventListener("click", () => {
  if (document.fullscreenElement) document.exitFullscreen?.();
  else document.documentElement.requestFullscreen?.().catch(() => {});
});
$("caution").addEventListener("click", () => link.send(encodeMessage({ dtype: Dtype.query, plane: Plane.a10c, device: 24 })));
buildButtonBox($("buttonbox"), $("boxsize"), actions, send);
loadKeypad().then((table) => buildKeypad($("keypad"), table, actions, send, () => plane));
keepAwake();
document.body.dataset.ready = "1";

// A tablet showing a live cockpit must not go dark mid-flight. Where the browser offers a
// screen wake lock (secure pages, and the page served to this machine itself) it is held while
// the page is visible; elsewhere the page says what the pilot can do instead.
function keepAwake() {
  if (!("wakeLock" in navigator)) {
    $("awake").hidden = false;
    return;
  }
  const request = () => {
    if (document.visibilityState !== "visible") return;
    navigator.wakeLock.request("screen").catch(() => ($("awake").hidden = false));
  };
  document.addEventListener("visibilitychange", request);
  request();
}
