// Text pages (F-16C DED 24x5, A-10C CDU 24x10) from their 480-byte payload: two bytes per cell,
// row after row.
export const COLUMNS = 24;
export const DED_ROWS = 5;
export const CDU_ROWS = 10;

// The DED font draws "a" as the up/down arrow and "o" as the degree sign; Falcon BMS sends the
// arrow as '"'.
const DED_GLYPHS = { a: "\u2195", o: "\u00b0" };
const BMS_DED_GLYPHS = { '"': "\u2195" };
// The CDU's symbols are control bytes.
const CDU_SYMBOLS = { 0x1a: "\u2190", 0x1b: "\u2192", 0x12: "\u2195", 0x14: "\u25af" };

// DED: low byte the character, high byte 1 for inverse. Each cell: { text, glyph, inverse };
// text is the character as sent, glyph what the display shows.
export function decodeDed(payload, plane = 6) {
  const glyphs = plane === 7 ? BMS_DED_GLYPHS : DED_GLYPHS;
  const rows = [];
  for (let r = 0; r < DED_ROWS; r++) {
    const cells = [];
    for (let c = 0; c < COLUMNS; c++) {
      const at = (r * COLUMNS + c) * 2;
      const low = payload[at] ?? 0;
      const high = payload[at + 1] ?? 0;
      const text = low === 0 ? " " : low >= 0x20 && low <= 0x7e ? String.fromCharCode(low) : "?";
      cells.push({ text, glyph: glyphs[text] ?? text, inverse: (high & 1) === 1 });
    }
    rows.push(cells);
  }
  return rows;
}

// CDU: low byte the character; a two-byte UTF-8 character keeps its lead byte low, its second
// byte high, in one cell.
export function decodeCdu(payload) {
  const rows = [];
  const utf8 = new TextDecoder("utf-8");
  for (let r = 0; r < CDU_ROWS; r++) {
    const cells = [];
    for (let c = 0; c < COLUMNS; c++) {
      const at = (r * COLUMNS + c) * 2;
      const low = payload[at] ?? 0;
      const high = payload[at + 1] ?? 0;
      let text;
      if (low === 0) text = " ";
      else if (low >= 0x20 && low <= 0x7e) text = String.fromCharCode(low);
      else if (low >= 0xc2 && low <= 0xdf && (high & 0xc0) === 0x80) text = utf8.decode(new Uint8Array([low, high]));
      else text = CDU_SYMBOLS[low] ?? "?";
      cells.push({ text, glyph: text, inverse: false });
    }
    rows.push(cells);
  }
  return rows;
}

// One row as text (what was sent), and its inverse marks ("^" under inverse cells, or "").
export function rowText(cells) {
  return cells.map((cell) => cell.text).join("");
}
export function rowMarks(cells) {
  return cells.some((cell) => cell.inverse) ? cells.map((cell) => (cell.inverse ? "^" : " ")).join("") : "";
}
