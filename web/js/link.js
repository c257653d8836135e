// The connection to the program: a WebSocket to /ws on the address the page came from. It
// reconnects by itself and keeps a registration for the aircraft being flown.
import { Dtype, Plane, decodeMessage, registration } from "./protocol.js";
import { subscriptionsFor } from "./roles.js";

const RETRY_MS = [500, 1000, 2000, 4000];
// Without anything from the registered aircraft for this long, the registration is sent again:
// the program answers it with the link status naming the current aircraft.
const QUIET_MS = 3000;

export class Link {
  // handlers: onMessage(message), onState("connecting" | "open" | "closed").
  constructor(url, handlers, role = "all") {
    this.url = url;
    this.role = role;
    this.handlers = handlers;
    this.plane = Number(localStorage.getItem("vantrel.plane")) || Plane.f16c;
    this.attempt = 0;
    this.lastHeard = 0;
    this.aircraftUnknown = false;
    this.socket = null;
    this.timer = setInterval(() => this.keepRegistered(), 1000);
  }

  start() {
    this.handlers.onState?.("connecting");
    const socket = new WebSocket(this.url);
    socket.binaryType = "arraybuffer";
    socket.onopen = () => {
      this.attempt = 0;
      this.handlers.onState?.("open");
      this.register();
    };
    socket.onmessage = (event) => {
      if (!(event.data instanceof ArrayBuffer)) return;
      const message = decodeMessage(event.data);
      if (!message) return;
      this.heard(message);
      this.handlers.onMessage?.(message);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.handlers.onState?.("closed");
      const delay = RETRY_MS[Math.min(this.attempt++, RETRY_MS.length - 1)];
      setTimeout(() => this.start(), delay);
    };
    this.socket = socket;
  }

  heard(message) {
    const { header, payload } = message;
    // A flight whose aircraft the program did not know yet when it said so (the notice of a new
    // connection comes before the aircraft): nothing later names it, so it is asked for again.
    if (header.dtype === Dtype.link) this.aircraftUnknown = header.plane === Plane.none && payload[0] !== 0x30;
    if (header.dtype === Dtype.link && header.plane !== Plane.none && header.plane !== this.plane) {
      this.plane = header.plane;
      localStorage.setItem("vantrel.plane", String(this.plane));
      this.register();
    }
    if (header.plane === this.plane) this.lastHeard = Date.now();
  }

  // The page now shows another role: it registers for that alone.
  setRole(role) {
    this.role = role;
    this.register();
  }

  register() {
    const { devices, displays } = subscriptionsFor(this.plane, this.role);
    this.send(registration(this.plane, devices, displays));
    this.lastHeard = Date.now();
  }

  keepRegistered() {
    if (this.socket?.readyState !== WebSocket.OPEN) return;
    if (this.aircraftUnknown || Date.now() - this.lastHeard > QUIET_MS) this.register();
  }

  send(bytes) {
    if (this.socket?.readyState !== WebSocket.OPEN) return false;
    this.socket.send(bytes);
    return true;
  }
}
