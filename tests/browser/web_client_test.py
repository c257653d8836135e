#!/usr/bin/python3
"""The web client in a real browser: headless Chromium driven by chromedriver against the real
program in demo mode (cockpit-sim flying the F-16C, the simulator's window drawing the displays
on the test's X server). Runs only inside private network and PID namespaces (scripts/test):
the browser must never reach a real interface."""
import argparse
import glob
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

SKIP = 77
ARGS = None


def only_loopback():
    """True inside a network namespace that has nothing but loopback."""
    with open("/proc/net/dev") as f:
        names = [line.split(":")[0].strip() for line in f.readlines()[2:]]
    return names == ["lo"]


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


class OtherSite(BaseHTTPRequestHandler):
    """A web site of another origin whose page tries the program's WebSocket."""

    target = ""

    def do_GET(self):
        body = (
            "<!doctype html><body><script>"
            f"const s = new WebSocket('{self.target}');"
            "s.onopen = () => document.body.dataset.ws = 'open';"
            "s.onerror = s.onclose = () => document.body.dataset.ws = document.body.dataset.ws || 'refused';"
            "</script></body>"
        ).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class WebClientInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="vantrel-web-")
        root = cls.scratch.name
        os.chmod(root, 0o700)
        os.makedirs(os.path.join(root, "tmp"))
        env = dict(os.environ)
        env.update({"HOME": root, "XDG_CONFIG_HOME": os.path.join(root, "config"), "XDG_RUNTIME_DIR": root,
                    "TMPDIR": os.path.join(root, "tmp")})
        if ARGS.sim_window:
            env["VANTREL_SIM_WINDOW"] = ARGS.sim_window
        cls.env = env
        cls.program = subprocess.Popen([ARGS.program, "--headless", "--demo"], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
        cls.output = Lines(cls.program)
        match = cls.output.find(r"STATUS 3 .*<([0-9]+)>", 60)
        if not match:
            raise RuntimeError("the program's client server did not open")
        cls.port = int(match.group(1))
        cls.origin = f"http://127.0.0.1:{cls.port}"
        cls.client = subprocess.Popen([ARGS.client, f"127.0.0.1:{cls.port}", "-a", "f16c", "--json"], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        cls.client_output = Lines(cls.client)
        # The demo flies the A-10C in the second minute of every two: a client for its CDU.
        cls.cdu_client = subprocess.Popen([ARGS.client, f"127.0.0.1:{cls.port}", "-a", "a10c", "--json"], env=env,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        cls.cdu_output = Lines(cls.cdu_client)
        cls.browser = cls.start_browser()

    @classmethod
    def start_browser(cls):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--window-size=412,915",
                     f"--user-data-dir={os.path.join(cls.scratch.name, 'chromium')}",
                     # A name of an attacker's that resolves to this machine (DNS rebinding).
                     "--host-resolver-rules=MAP rebind.test 127.0.0.1"):
            options.add_argument(flag)
        service = Service(executable_path="/usr/bin/chromedriver", log_path=os.devnull)
        return webdriver.Chrome(service=service, options=options)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        for process in (cls.client, cls.cdu_client, cls.program):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in (cls.client, cls.cdu_client, cls.program):
            try:
                process.wait(30)
            except subprocess.TimeoutExpired:
                process.kill()
        cls.scratch.cleanup()

    def open_page(self):
        self.browser.get(self.origin + "/")
        wait_for(lambda: self.browser.execute_script("return document.body.dataset.ready === '1'"), 20)

    def dom_rows(self, element_id):
        return self.browser.execute_script(
            "return [...document.querySelectorAll('#' + arguments[0] + ' .row')]"
            ".map(r => [r.dataset.text || '', r.dataset.inverse || ''])", element_id)

    def plane_name(self, code):
        """The aircraft's name as the program's own table gives it."""
        with urllib.request.urlopen(f"{self.origin}/data/planes.json", timeout=10) as response:
            return json.load(response)[str(code)]

    def client_pages(self, output=None, page="DED"):
        pages = []
        for line in (output or self.client_output).snapshot():
            if line.startswith('{"type":"page","page":"%s"' % page):
                page = json.loads(line)
                pages.append([[row, marks] for row, marks in zip(page["rows"], page["inverse"])])
        return pages

    def test_1_the_ded_on_the_page_equals_the_pages_the_program_sends(self):
        self.open_page()
        self.assertTrue(wait_for(lambda: self.client_pages(), 40), "the reference client got no DED page")
        # The demo's page changes every few seconds: the page must show what the client last got.
        same = wait_for(lambda: self.dom_rows("ded") == self.client_pages()[-1], 30)
        self.assertTrue(same, f"{self.dom_rows('ded')} != {self.client_pages()[-1]}")
        self.assertEqual(self.browser.find_element(By.ID, "link").get_attribute("data-state"), "1")
        self.assertEqual(self.browser.find_element(By.ID, "aircraft").text, self.plane_name(6))
        # Inverse cells are drawn inverse.
        inverse = self.browser.execute_script("return document.querySelectorAll('#ded .cell.inverse').length")
        marks = sum(row[1].count("^") for row in self.dom_rows("ded"))
        self.assertEqual(inverse, marks)

    def test_2_icp_1_arrives_in_the_cockpit_as_its_clickable_action(self):
        self.open_page()
        key = wait_for(lambda: self.browser.find_elements(By.CSS_SELECTOR, "#keypad button[data-button='6']"), 20)
        self.assertTrue(key)
        self.assertEqual(key[0].text, "1")
        wait_for(lambda: self.browser.execute_script("return document.getElementById('connection').dataset.state") == "open", 20)
        key[0].click()

        def clicks():
            for path in glob.glob(os.path.join(self.scratch.name, "tmp", "*", "clicks.txt")):
                with open(path) as f:
                    return [line.split()[1:] for line in f if line.strip()]
            return []

        self.assertTrue(wait_for(lambda: ["17", "3003", "1"] in clicks() and ["17", "3003", "0"] in clicks(), 20),
                        clicks())

    def test_3_the_displays_frames_show_their_colours(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no X display for the simulator's window")
        self.open_page()
        shown = wait_for(lambda: self.browser.execute_script(
            "return ['mfcd1','mfcd2'].every(id => Number(document.getElementById(id).dataset.frames || 0) > 2)"), 60)
        self.assertTrue(shown, "no frames were drawn")
        # The demo layout puts display 1 (the green picture) and display 2 (the blue one) side by
        # side; these points are clear of their digit, bar and counter strip.
        pixel = ("const c = document.getElementById(arguments[0]);"
                 "return [...c.getContext('2d').getImageData(arguments[1], arguments[2], 1, 1).data].slice(0, 3);")

        def near(colour, wanted):
            return all(abs(a - b) <= 40 for a, b in zip(colour, wanted))

        def drawn():
            return (near(self.browser.execute_script(pixel, "mfcd1", 340, 92), (0x00, 0x6E, 0x28)) and
                    near(self.browser.execute_script(pixel, "mfcd2", 80, 92), (0x14, 0x32, 0xA0)))

        self.assertTrue(wait_for(drawn, 30), (self.browser.execute_script(pixel, "mfcd1", 340, 92),
                                              self.browser.execute_script(pixel, "mfcd2", 80, 92)))

    def test_4_another_origins_page_cannot_open_the_websocket(self):
        OtherSite.target = f"ws://127.0.0.1:{self.port}/ws"
        site = ThreadingHTTPServer(("127.0.0.2", 0), OtherSite)
        threading.Thread(target=site.serve_forever, daemon=True).start()
        try:
            self.browser.get(f"http://127.0.0.2:{site.server_address[1]}/")
            state = wait_for(lambda: self.browser.execute_script("return document.body.dataset.ws"), 20)
            self.assertEqual(state, "refused")
        finally:
            site.shutdown()

    def test_5_a_rebinding_host_is_refused(self):
        self.browser.get(f"http://rebind.test:{self.port}/")
        text = self.browser.find_element(By.TAG_NAME, "body").text
        self.assertIn("this host name is not served here", text)
        self.assertFalse(self.browser.execute_script("return !!document.getElementById('ded')"))

    def test_6_the_cdu_on_the_page_equals_the_pages_the_program_sends(self):
        self.open_page()
        aircraft = lambda: self.browser.find_element(By.ID, "aircraft").text
        self.assertTrue(wait_for(lambda: aircraft() == self.plane_name(2), 100),
                        f"the demo did not reach the A-10C: {aircraft()}")
        cdu_pages = lambda: [[row for row, _ in page] for page in self.client_pages(self.cdu_output, "CDU")]
        self.assertTrue(wait_for(cdu_pages, 20), "the reference client got no CDU page")
        shown = lambda: [text for text, _ in self.dom_rows("cdu")]
        self.assertTrue(wait_for(lambda: shown() == cdu_pages()[-1], 20), f"{shown()} != {cdu_pages()[-1]}")
        self.assertTrue(any(row.strip() for row in shown()), "the CDU page is blank")

    def test_7_the_simulator_quitting_shows_lost(self):
        self.open_page()
        self.assertTrue(wait_for(lambda: self.browser.find_element(By.ID, "link").get_attribute("data-state") == "1", 30))
        # The demo's flight is the only cockpit-sim in this PID namespace.
        def command_line(pid):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    return f.read()
            except OSError:
                return b""

        flights = [pid for pid in os.listdir("/proc") if pid.isdigit() and b"cockpit-sim.lua" in command_line(pid)]
        self.assertTrue(flights)
        for pid in flights:
            os.kill(int(pid), signal.SIGKILL)
        self.assertTrue(wait_for(lambda: self.browser.find_element(By.ID, "link").get_attribute("data-state") == "0", 30))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--sim-window", default="")
    ARGS, rest = parser.parse_known_args()
    if not only_loopback() or os.environ.get("VANTREL_PRIVATE_PIDS") != "1":
        print("skipped: the browser runs only in private network and PID namespaces (scripts/test)")
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
