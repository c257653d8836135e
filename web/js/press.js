// Buttons that behave like a finger on a real one: pressed when a finger (or the mouse) comes
// down on it, released when it lifts, is cancelled or slides off. A held button stays pressed;
// two fingers on two buttons are two presses; two fingers on one button are one press that ends
// when the last of them lifts.

// Which pointer holds which control; says when a control goes down and when it comes up.
export class PressTracker {
  // handlers: onPress(control), onRelease(control).
  constructor(handlers) {
    this.handlers = handlers;
    this.byPointer = new Map();
    this.holders = new Map();
  }

  // A pointer came down on a control. True when that pressed the control.
  down(pointerId, control) {
    if (this.byPointer.get(pointerId) === control) return false;
    this.up(pointerId);
    this.byPointer.set(pointerId, control);
    const count = (this.holders.get(control) ?? 0) + 1;
    this.holders.set(control, count);
    if (count === 1) this.handlers.onPress?.(control);
    return count === 1;
  }

  // A pointer lifted, was cancelled or left its control. True when that released the control.
  up(pointerId) {
    const control = this.byPointer.get(pointerId);
    if (control === undefined) return false;
    this.byPointer.delete(pointerId);
    const count = this.holders.get(control) - 1;
    if (count > 0) {
      this.holders.set(control, count);
      return false;
    }
    this.holders.delete(control);
    this.handlers.onRelease?.(control);
    return true;
  }

  // The control the pointer holds, if any.
  heldBy(pointerId) {
    return this.byPointer.get(pointerId);
  }

  isPressed(control) {
    return this.holders.has(control);
  }

  // Everything lets go (the page was hidden, the window lost focus, the panel is rebuilt).
  releaseAll() {
    for (const pointerId of [...this.byPointer.keys()]) this.up(pointerId);
  }
}

// The element of a control under an event's target inside root, or null.
function controlOf(root, target) {
  const element = target?.closest?.("[data-control]");
  return element && root.contains(element) ? element : null;
}

// Makes every [data-control] element inside root a button of the tracker (delegated, so panels
// may be rebuilt). The tracker's handlers get the elements. A short vibration marks each press
// where the device has one.
export function attachPresses(root, tracker, { vibrate = (ms) => navigator.vibrate?.(ms) } = {}) {
  const down = (event) => {
    const element = controlOf(root, event.target);
    if (!element || event.button > 0) return;
    event.preventDefault();
    // A touch is captured by the element it began on; letting it go makes sliding off the
    // button end the press, as on a real panel.
    if (element.hasPointerCapture?.(event.pointerId)) element.releasePointerCapture(event.pointerId);
    if (tracker.down(event.pointerId, element)) {
      try {
        vibrate(12);
      } catch {
        // No vibration here.
      }
    }
  };
  const up = (event) => tracker.up(event.pointerId);
  const out = (event) => {
    const held = tracker.heldBy(event.pointerId);
    if (!held || held !== controlOf(root, event.target)) return;
    if (event.relatedTarget && held.contains(event.relatedTarget)) return;
    tracker.up(event.pointerId);
  };
  root.addEventListener("pointerdown", down);
  root.addEventListener("pointerout", out);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", up);
  window.addEventListener("blur", () => tracker.releaseAll());
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) tracker.releaseAll();
  });
  // No long-press menu, text selection or drag image on the panel.
  root.addEventListener("contextmenu", (event) => {
    if (controlOf(root, event.target)) event.preventDefault();
  });
  root.addEventListener("dragstart", (event) => event.preventDefault());
}
