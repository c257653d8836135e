// Text pages from their 480-byte payloads, and the page's other small rules.
import assert from "node:assert/strict";
import { test } from "node:test";

import { boxSize } from "../../web/js/buttonbox.js";
import { keyValue } from "../../web/js/keypad.js";
import { COLUMNS, decodeCdu, decodeDed, rowMarks, rowText } from "../../web/js/screen.js";
import { pickLanguage } from "../../web/js/texts.js";

function payload(cells) {
  const bytes = new Uint8Array(480);
  for (const [row, column, low, high] of cells) {
    bytes[(row * COLUMNS + column) * 2] = low;
    bytes[(row * COLUMNS + column) * 2 + 1] = high;
  }
  return bytes;
}

test("DED cells: the character low, inverse in the high byte, the font's arrow and degree sign", () => {
  const page = decodeDed(payload([[0, 0, 0x55, 0], [0, 1, 0x48, 1], [2, 23, 0x61, 1], [4, 5, 0x6f, 0], [3, 3, 0x07, 0]]));
  assert.equal(page.length, 5);
  assert.ok(page.every((row) => row.length === 24));
  assert.equal(rowText(page[0]), "UH" + " ".repeat(22));
  assert.equal(rowMarks(page[0]), " ^" + " ".repeat(22));
  assert.equal(rowMarks(page[1]), "");
  assert.deepEqual(page[2][23], { text: "a", glyph: "\u2195", inverse: true });
  assert.equal(page[4][5].glyph, "\u00b0");
  assert.equal(page[3][3].text, "?"); // a byte the display has no glyph for
});

test("CDU cells: two-byte UTF-8 characters in one cell and the symbol bytes", () => {
  const page = decodeCdu(payload([[0, 0, 0xc2, 0xb0], [9, 0, 0x1a, 0], [9, 1, 0x1b, 0], [9, 2, 0x41, 0], [5, 5, 0xc2, 0x41]]));
  assert.equal(page.length, 10);
  assert.equal(page[0][0].text, "\u00b0");
  assert.equal(page[9].slice(0, 3).map((c) => c.text).join(""), "\u2190\u2192A");
  assert.equal(page[5][5].text, "?"); // a lead byte without its second byte
  assert.ok(page.flat().every((cell) => !cell.inverse));
});

test("keys, button box sizes and languages", () => {
  assert.equal(keyValue({ negated: true }, 1), -1);
  assert.equal(keyValue({ negated: false }, 1), 1);
  assert.deepEqual(boxSize("5x4"), { columns: 5, rows: 4 });
  assert.deepEqual(boxSize("99x0"), { columns: 8, rows: 1 });
  assert.deepEqual(boxSize(null), { columns: 4, rows: 3 });
  assert.deepEqual(boxSize("garbage"), { columns: 4, rows: 3 });
  assert.equal(pickLanguage(["ko-KR", "en-US"]), "ko");
  assert.equal(pickLanguage(["de-DE", "en-GB"]), "en");
  assert.equal(pickLanguage([]), "en");
});
