// The display frames (JPEG). Each is decoded off the main thread where the browser can
// (createImageBitmap) and drawn on its canvas; a frame that arrives while one is being decoded
// waits, and a newer one replaces it: the newest frame wins.
export class FrameView {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.decoding = false;
    this.next = null;
    this.shown = 0;
    canvas.addEventListener("click", () => {
      if (document.fullscreenElement) document.exitFullscreen?.();
      else canvas.requestFullscreen?.();
    });
  }

  push(jpeg) {
    this.next = jpeg;
    if (!this.decoding) this.drawNext();
  }

  async drawNext() {
    while (this.next) {
      const jpeg = this.next;
      this.next = null;
      this.decoding = true;
      try {
        const blob = new Blob([jpeg], { type: "image/jpeg" });
        const bitmap = await createImageBitmap(blob);
        if (this.canvas.width !== bitmap.width) this.canvas.width = bitmap.width;
        if (this.canvas.height !== bitmap.height) this.canvas.height = bitmap.height;
        this.context.drawImage(bitmap, 0, 0);
        bitmap.close?.();
        this.shown++;
        this.canvas.dataset.frames = String(this.shown);
      } catch {
        // A frame that does not decode is skipped; the next one follows.
      } finally {
        this.decoding = false;
      }
    }
  }
}
