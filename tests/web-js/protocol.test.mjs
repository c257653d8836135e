// The page's protocol module against the documented message layout.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Dtype, HEADER_SIZE, clickableAction, decodeMessage, encodeMessage, joystickInput, registration } from "../../web/js/protocol.js";

function serverMessage({ dtype, plane = 0, device = 0, payload = new Uint8Array(0), version = 2, stype = 2, tag = "dcsworld" }) {
  const bytes = encodeMessage({ dtype, plane, device, payload, stype });
  for (let i = 0; i < 8; i++) bytes[i] = tag.charCodeAt(i);
  new DataView(bytes.buffer).setUint16(8, version, true);
  return bytes;
}

test("a client message is the 28-byte little-endian header and its payload", () => {
  const bytes = registration(6, [6], [1, 2]);
  assert.equal(new TextDecoder().decode(bytes.subarray(0, 8)), "dcsworld");
  const view = new DataView(bytes.buffer);
  assert.deepEqual(
    [view.getUint16(8, true), view.getUint16(10, true), view.getUint32(12, true), view.getUint32(16, true),
     view.getUint16(20, true), view.getUint16(22, true), view.getUint32(24, true)],
    [2, 0, 3, Dtype.register, 6, 999, 8]);
  assert.equal(new TextDecoder().decode(bytes.subarray(HEADER_SIZE)), "d6,m1,m2");
});

test("inputs carry their documented payloads", () => {
  const click = clickableAction(6, 17, 3003, -1);
  assert.equal(new DataView(click.buffer).getUint16(22, true), 6);
  assert.equal(new TextDecoder().decode(click.subarray(HEADER_SIZE)), "17,3003,-1");
  const joystick = joystickInput(1, 1001, 16384);
  const view = new DataView(joystick.buffer);
  assert.equal(view.getUint32(24, true), 12);
  assert.deepEqual([view.getUint32(28, true), view.getUint32(32, true), view.getUint32(36, true)], [1, 1001, 16384]);
});

test("a server message decodes only when it is one whole message of the protocol", () => {
  const page = serverMessage({ dtype: Dtype.indication, plane: 6, device: 6, payload: new Uint8Array(480) });
  const decoded = decodeMessage(page.buffer);
  assert.equal(decoded.header.dtype, Dtype.indication);
  assert.equal(decoded.header.plane, 6);
  assert.equal(decoded.payload.length, 480);

  const cases = {
    "another tag": serverMessage({ dtype: 9, payload: new Uint8Array([0x31]), tag: "dcsworlx" }),
    "another version": serverMessage({ dtype: 9, payload: new Uint8Array([0x31]), version: 3 }),
    "a client's": serverMessage({ dtype: 9, payload: new Uint8Array([0x31]), stype: 3 }),
    "cut short": page.subarray(0, 100),
    "with more after it": new Uint8Array([...page, 0]),
    "shorter than a header": page.subarray(0, 27),
  };
  for (const [name, bytes] of Object.entries(cases)) assert.equal(decodeMessage(bytes), null, name);
});
