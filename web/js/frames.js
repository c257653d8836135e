// The display frames (JPEG). Each is decoded off the main thread where the browser can
// (createImageBitmap) and drawn on its canvas; a frame that arrives while one is being decoded
// waits, and a newer one replaces it: the newest frame wins. The canvas holds as many pixels as
// the screen shows of it, so the picture fills its panel sharply at the device's resolution.

// Where a picture of w x h goes in a canvas of width x height: as large as fits, centred.
export function fitPicture(w, h, width, height) {
  const scale = Math.min(width / w, height / h);
  const dw = w * scale;
  const dh = h * scale;
  return { x: (width - dw) / 2, y: (height - dh) / 2, width: dw, height: dh, scale };
}

export class FrameView {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.decoding = false;
    this.next = null;
    this.shown = 0;
  }

  push(jpeg) {
    this.next = jpeg;
    if (!this.decoding) this.drawNext();
  }

  // The canvas's size in device pixels; the picture's own size while the canvas is not laid out.
  targetSize(bitmap) {
    const ratio = globalThis.devicePixelRatio || 1;
    const width = Math.round(this.canvas.clientWidth * ratio);
    const height = Math.round(this.canvas.clientHeight * ratio);
    return width > 0 && height > 0 ? { width, height } : { width: bitmap.width, height: bitmap.height };
  }

  async drawNext() {
    while (this.next) {
      const jpeg = this.next;
      this.next = null;
      this.decoding = true;
      try {
        const blob = new Blob([jpeg], { type: "image/jpeg" });
        const bitmap = await createImageBitmap(blob);
        const { width, height } = this.targetSize(bitmap);
        if (this.canvas.width !== width) this.canvas.width = width;
        if (this.canvas.height !== height) this.canvas.height = height;
        const fit = fitPicture(bitmap.width, bitmap.height, width, height);
        this.context.fillStyle = "#000";
        this.context.fillRect(0, 0, width, height);
        this.context.drawImage(bitmap, fit.x, fit.y, fit.width, fit.height);
        this.canvas.dataset.fit = [fit.x, fit.y, fit.scale].join(",");
        bitmap.close?.();
        this.shown++;
        this.canvas.dataset.frames = String(this.shown);
        this.canvas.dataset.bytes = String(jpeg.byteLength);
      } catch {
        // A frame that does not decode is skipped; the next one follows.
      } finally {
        this.decoding = false;
      }
    }
  }
}
