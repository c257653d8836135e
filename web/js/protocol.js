// The client protocol: a 28-byte little-endian header and its payload, one message per
// WebSocket message.
export const HEADER_SIZE = 28;
const TAG = "dcsworld";

export const Stype = Object.freeze({ server: 2, client: 3 });
export const Dtype = Object.freeze({
  indication: 2, frame: 3, values: 4, query: 5, input: 6, register: 7, shutdown: 8, link: 9, joystick: 10,
});
export const Plane = Object.freeze({ none: 0, fa18c: 1, a10c: 2, f16c: 6, f16bms: 7 });
export const LinkState = Object.freeze({ lost: "0", cockpit: "1", paused: "2", resumed: "3" });

const encoder = new TextEncoder();

// One message as bytes; payload is a Uint8Array or a string.
export function encodeMessage({ dtype, plane = 0, device = 0, payload = new Uint8Array(0), stype = Stype.client }) {
  const body = typeof payload === "string" ? encoder.encode(payload) : payload;
  const bytes = new Uint8Array(HEADER_SIZE + body.length);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < TAG.length; i++) bytes[i] = TAG.charCodeAt(i);
  view.setUint16(8, 2, true);
  view.setUint16(10, 0, true);
  view.setUint32(12, stype, true);
  view.setUint32(16, dtype, true);
  view.setUint16(20, plane, true);
  view.setUint16(22, device, true);
  view.setUint32(24, body.length, true);
  bytes.set(body, HEADER_SIZE);
  return bytes;
}

// The header and payload of one server message, or null when it is not one whole message of
// this protocol.
export function decodeMessage(buffer) {
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
  if (bytes.length < HEADER_SIZE) return null;
  for (let i = 0; i < TAG.length; i++) if (bytes[i] !== TAG.charCodeAt(i)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const header = {
    versionMajor: view.getUint16(8, true),
    stype: view.getUint32(12, true),
    dtype: view.getUint32(16, true),
    plane: view.getUint16(20, true),
    device: view.getUint16(22, true),
    dsize: view.getUint32(24, true),
  };
  if (header.versionMajor !== 2 || header.stype !== Stype.server) return null;
  if (bytes.length !== HEADER_SIZE + header.dsize) return null;
  return { header, payload: bytes.subarray(HEADER_SIZE) };
}

// A registration in list form: indication devices and display frames (1, 2).
export function registration(plane, devices, displays) {
  const tokens = [...devices.map((d) => `d${d}`), ...displays.map((m) => `m${m}`)];
  return encodeMessage({ dtype: Dtype.register, plane, device: 999, payload: tokens.join(",") });
}

// A clickable cockpit action: the simulator's device, command and value.
export function clickableAction(plane, device, command, value) {
  return encodeMessage({ dtype: Dtype.input, plane, device: 6, payload: `${device},${command},${value}` });
}

// Virtual joystick input: joystick 1..16, control code, value.
export function joystickInput(joystick, code, value) {
  const payload = new Uint8Array(12);
  const view = new DataView(payload.buffer);
  view.setUint32(0, joystick, true);
  view.setUint32(4, code, true);
  view.setUint32(8, value, true);
  return encodeMessage({ dtype: Dtype.joystick, payload });
}

export function payloadText(payload) {
  return new TextDecoder("latin1").decode(payload);
}
