"""What the browser tests share: the namespace check, waiting for a condition, a child's output
read on a thread, headless Chromium, and touches on the page's controls."""
import os
import re
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SKIP = 77


def only_loopback():
    """True inside a network namespace that has nothing but loopback."""
    with open("/proc/net/dev") as f:
        names = [line.split(":")[0].strip() for line in f.readlines()[2:]]
    return names == ["lo"]


def private_namespaces():
    """The browser and the program may run here: private network and PID namespaces (scripts/test)."""
    return only_loopback() and os.environ.get("VANTREL_PRIVATE_PIDS") == "1"


def wait_for(predicate, timeout, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Lines:
    """A child's standard output, read line by line on a thread of its own."""

    def __init__(self, process):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(process,), daemon=True)
        self.thread.start()

    def _read(self, process):
        for raw in process.stdout:
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def find(self, pattern, timeout):
        regex = re.compile(pattern)

        def seen():
            for line in self.snapshot():
                m = regex.search(line)
                if m:
                    return m
            return None

        return wait_for(seen, timeout)


def start_chromium(profile, *flags):
    """Headless Chromium on a phone-sized window with its profile in the given folder."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=412,915", f"--user-data-dir={profile}") + flags:
        options.add_argument(flag)
    # The WebSocket's messages as they arrive, to count frames on the wire.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    service = Service(executable_path="/usr/bin/chromedriver", log_path=os.devnull)
    return webdriver.Chrome(service=service, options=options)


def touch(browser, kind, points):
    """A touch event of the emulated touch screen; points are (finger id, (x, y))."""
    browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})


def centre(browser, name):
    """The middle of the control of that accessible name, scrolled into view first."""
    return browser.execute_script(
        "const b = document.querySelector(`[data-control=\"${arguments[0]}\"]`);"
        "if (!b) return null;"
        "b.scrollIntoView({block: 'center', inline: 'center'});"
        "const r = b.getBoundingClientRect();"
        "return [r.x + r.width / 2, r.y + r.height / 2];", name)
