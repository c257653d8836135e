// Draws a text page (DED, CDU) as a grid of cells; each row keeps the text it shows in
// data-text and its inverse marks in data-inverse.
import { rowMarks, rowText } from "./screen.js";

export class TextDisplay {
  constructor(element, rows, columns) {
    this.element = element;
    this.rows = [];
    element.replaceChildren();
    for (let r = 0; r < rows; r++) {
      const row = document.createElement("div");
      row.className = "row";
      const cells = [];
      for (let c = 0; c < columns; c++) {
        const cell = document.createElement("span");
        cell.className = "cell";
        cell.textContent = " ";
        row.append(cell);
        cells.push(cell);
      }
      element.append(row);
      this.rows.push({ row, cells });
    }
  }

  show(page) {
    page.forEach((cells, r) => {
      const target = this.rows[r];
      if (!target) return;
      cells.forEach((cell, c) => {
        const span = target.cells[c];
        if (span.textContent !== cell.glyph) span.textContent = cell.glyph;
        span.classList.toggle("inverse", cell.inverse);
      });
      target.row.dataset.text = rowText(cells);
      target.row.dataset.inverse = rowMarks(cells);
    });
  }

  clear() {
    for (const { row, cells } of this.rows) {
      for (const cell of cells) {
        cell.textContent = " ";
        cell.classList.remove("inverse");
      }
      row.dataset.text = "";
      row.dataset.inverse = "";
    }
  }
}
