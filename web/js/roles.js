// What one device shows: everything, one display with its bezel, the text display with its keys,
// or the button box. Chosen from the page's menu, kept on the device, and given in the link
// (/?show=mfd1) so that each code of the window's QR panel opens one role.
import { Plane } from "./protocol.js";

export const ROLES = Object.freeze(["all", "mfd1", "mfd2", "ufc", "box"]);
const STORE_KEY = "vantrel.show";

// The role named by the link, else the one kept on the device, else everything.
export function parseRole(search, stored) {
  const asked = new URLSearchParams(search ?? "").get("show");
  if (ROLES.includes(asked)) return asked;
  return ROLES.includes(stored) ? stored : "all";
}

export function storedRole(storage = globalThis.localStorage) {
  try {
    return storage?.getItem(STORE_KEY) ?? null;
  } catch {
    return null;
  }
}

export function keepRole(role, storage = globalThis.localStorage) {
  try {
    storage?.setItem(STORE_KEY, role);
  } catch {
    // A browser without storage still shows the role for this visit.
  }
}

// The aircraft's text display (indication device) the page shows with its keys.
const TEXT_DEVICE = { [Plane.fa18c]: 6, [Plane.a10c]: 3, [Plane.f16c]: 6, [Plane.f16bms]: 6 };

// What a page in this role registers for: only what it shows. Falcon BMS has no display frames.
export function subscriptionsFor(plane, role = "all") {
  const text = TEXT_DEVICE[plane];
  const devices = text !== undefined && (role === "all" || role === "ufc") ? [text] : [];
  let displays = role === "all" ? [1, 2] : role === "mfd1" ? [1] : role === "mfd2" ? [2] : [];
  if (plane === Plane.f16bms) displays = [];
  return { devices, displays };
}
