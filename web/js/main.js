// The web client: link status and aircraft, the aircraft's text display (F-16C DED with its
// keypad, A-10C CDU with the master caution), the display frames and a button box.
import { buildButtonBox } from "./buttonbox.js";
import { TextDisplay } from "./display.js";
import { FrameView } from "./frames.js";
import { buildKeypad, loadKeypad } from "./keypad.js";
import { Link } from "./link.js";
import { Dtype, Plane, encodeMessage, payloadText } from "./protocol.js";
import { COLUMNS, CDU_ROWS, DED_ROWS, decodeCdu, decodeDed } from "./screen.js";
import { applyTexts, loadTexts } from "./texts.js";

const $ = (id) => document.getElementById(id);
const LINK_KEYS = { "0": "linkLost", "1": "linkCockpit", "2": "linkPaused", "3": "linkCockpit" };

const { language, text } = await loadTexts();
// The aircraft's names as the program shows them; the code alone if they cannot be had.
const planeNames = await fetch("data/planes.json")
  .then((response) => (response.ok ? response.json() : {}))
  .catch(() => ({}));
document.documentElement.lang = language;
applyTexts(document, text);

const ded = new TextDisplay($("ded"), DED_ROWS, COLUMNS);
const cdu = new TextDisplay($("cdu"), CDU_ROWS, COLUMNS);
const frames = { 1: new FrameView($("mfcd1")), 2: new FrameView($("mfcd2")) };
let plane = Plane.none;

function showLink(digit) {
  const status = $("link");
  status.dataset.state = digit;
  status.textContent = text(LINK_KEYS[digit] ?? "linkLost");
  if (digit === "0") {
    ded.clear();
    cdu.clear();
  }
}

function showPlane(code) {
  plane = code;
  $("aircraft").textContent = code === Plane.none ? "" : planeNames[code] ?? String(code);
  document.body.dataset.plane = String(code);
}

function onMessage({ header, payload }) {
  switch (header.dtype) {
    case Dtype.link:
      showPlane(header.plane);
      showLink(payloadText(payload).charAt(0));
      break;
    case Dtype.indication:
      if (header.plane === Plane.f16c && header.device === 6) ded.show(decodeDed(payload));
      else if (header.plane === Plane.a10c && header.device === 3) cdu.show(decodeCdu(payload));
      if (header.plane !== plane) showPlane(header.plane);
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

const link = new Link(`ws://${location.host}/ws`, {
  onMessage,
  onState: (state) => {
    $("connection").dataset.state = state;
    $("connection").textContent = text(state === "open" ? "connected" : "connecting");
  },
});
link.start();

$("caution").addEventListener("click", () => link.send(encodeMessage({ dtype: Dtype.query, plane: Plane.a10c, device: 24 })));
buildButtonBox($("buttonbox"), $("boxsize"), (bytes) => link.send(bytes));
loadKeypad().then((table) => buildKeypad($("keypad"), table, (bytes) => link.send(bytes)));
document.body.dataset.ready = "1";
