#!/usr/bin/python3
"""The web client in a real browser: headless Chromium driven by chromedriver against the real
program in demo mode (cockpit-sim flying the F-16C, the simulator's window drawing the displays
on the test's X server). Runs only inside private network and PID namespaces (scripts/test):
the browser must never reach a real interface."""
import argparse
import base64
import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from selenium.webdriver.common.by import By

from browser_support import SKIP, Lines, private_namespaces, start_chromium, wait_for

ARGS = None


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
        # A name of an attacker's that resolves to this machine (DNS rebinding).
        return start_chromium(os.path.join(cls.scratch.name, "chromium"),
                              "--host-resolver-rules=MAP rebind.test 127.0.0.1")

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
        """The whole page on a phone (a role test before may have left its role on the device)."""
        self.browser.set_window_size(412, 915)
        self.browser.get(self.origin + "/?show=all")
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
        # The canvas holds the picture fitted to its size on screen: the picture's pixel (x, y) is
        # found through the fit the page drew it with.
        pixel = ("const c = document.getElementById(arguments[0]);"
                 "const [fx, fy, scale] = c.dataset.fit.split(',').map(Number);"
                 "const x = Math.round(fx + (arguments[1] + 0.5) * scale), y = Math.round(fy + (arguments[2] + 0.5) * scale);"
                 "return [...c.getContext('2d').getImageData(x, y, 1, 1).data].slice(0, 3);")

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

    def clicks(self):
        """cockpit-sim's clickable actions: (model time, device, command, value)."""
        for path in glob.glob(os.path.join(self.scratch.name, "tmp", "*", "clicks.txt")):
            with open(path) as f:
                return [(float(p[0]), p[1], p[2], p[3]) for p in (line.split() for line in f) if len(p) == 4]
        return []

    def panel_control(self, plane, panel_id, name):
        """A control of the program's own table (/data/panels.json)."""
        with urllib.request.urlopen(f"{self.origin}/data/panels.json", timeout=10) as response:
            panels = json.load(response)["panels"]
        panel = next(p for p in panels if p["plane"] == plane and p["id"] == panel_id)
        return next(c for c in panel["controls"] if c["name"] == f"{panel['name']} {name}")

    def open_role(self, role):
        self.browser.set_window_size(1280, 800)
        self.browser.get(f"{self.origin}/?show={role}")
        wait_for(lambda: self.browser.execute_script("return document.body.dataset.ready === '1'"), 20)
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def touch(self, kind, points):
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})

    def centre(self, name):
        return self.browser.execute_script(
            "const r = document.querySelector(`[data-control=\"${arguments[0]}\"]`).getBoundingClientRect();"
            "return [r.x + r.width / 2, r.y + r.height / 2];", name)

    def flown(self):
        """The aircraft the page shows, once it is one with bezels: 6 (F-16C) or 2 (A-10C)."""
        names = {self.plane_name(6): 6, self.plane_name(2): 2}
        if not self.browser.find_elements(By.ID, "aircraft"):
            return None
        return wait_for(lambda: names.get(self.browser.find_element(By.ID, "aircraft").text), 130)

    def press_and_hold(self, names, hold):
        """Fingers down on the named bezel controls of display 1, held, lifted: the clicks of that
        display's device that followed (the demo's ICP device turns its wheels meanwhile), or None
        when the demo changed aircraft meanwhile (it flies each for a minute)."""
        plane = self.flown()
        device = str(self.panel_control(plane, "mfd1", "OSB 1")["device"])
        mine = lambda: [c for c in self.clicks() if c[1] == device]
        before = len(mine())
        points = [(i + 1, self.centre(name)) for i, name in enumerate(names)]
        self.touch("touchStart", points)
        time.sleep(hold)
        self.touch("touchEnd", [])
        wait_for(lambda: len(mine()) >= before + 2 * len(names), 10)
        return None if self.flown() != plane else mine()[before:]

    def test_65_a_role_link_shows_only_its_part_with_the_bezel_of_its_display(self):
        self.open_role("mfd1")
        plane = self.flown()
        self.assertTrue(plane, "the demo's aircraft never showed")
        shown = {part: self.browser.find_element(By.ID, part).is_displayed()
                 for part in ("display1", "display2", "text", "box")}
        self.assertEqual(shown, {"display1": True, "display2": False, "text": False, "box": False})
        self.assertEqual(self.browser.find_element(By.ID, "show").get_attribute("value"), "mfd1")
        # Twenty buttons and the rockers, each named in the cockpit's words.
        names = self.browser.execute_script(
            "return [...document.querySelectorAll('#display1 [data-control]')].map(b => b.getAttribute('aria-label'))")
        prefix = "Left MFD" if plane == 6 else "Left MFCD"
        self.assertIn(f"{prefix} OSB 1", names)
        self.assertIn(f"{prefix} OSB 20", names)
        self.assertGreaterEqual(len(names), 28)

    def test_66_a_bezel_tap_and_hold_reaches_the_cockpit_as_press_then_release(self):
        self.open_role("mfd1")
        for _ in range(3):
            plane = self.flown()
            name = "OSB 6"
            control = self.panel_control(plane, "mfd1", name)
            prefix = "Left MFD" if plane == 6 else "Left MFCD"
            clicks = self.press_and_hold([f"{prefix} {name}"], 0.6)
            if clicks is not None:
                break
        self.assertIsNotNone(clicks, "the aircraft changed during every try")
        device, press, release = str(control["device"]), control["press"], control["release"]
        self.assertEqual([c[1:] for c in clicks[:2]],
                         [(device, str(press[0]), str(press[1])), (device, str(release[0]), str(release[1]))])
        held = clicks[1][0] - clicks[0][0]
        self.assertTrue(0.4 <= held <= 1.5, f"held for {held} s of model time")

    def test_67_two_fingers_on_the_first_and_last_buttons_are_two_presses(self):
        self.open_role("mfd1")
        for _ in range(3):
            plane = self.flown()
            prefix = "Left MFD" if plane == 6 else "Left MFCD"
            clicks = self.press_and_hold([f"{prefix} OSB 1", f"{prefix} OSB 20"], 0.2)
            if clicks is not None:
                break
        self.assertIsNotNone(clicks, "the aircraft changed during every try")
        wanted = []
        for name in ("OSB 1", "OSB 20"):
            control = self.panel_control(plane, "mfd1", name)
            for action in (control["press"], control["release"]):
                wanted.append((str(control["device"]), str(action[0]), str(action[1])))
        self.assertEqual(sorted(c[1:] for c in clicks[:4]), sorted(wanted))
        # Both pressed before either was released.
        self.assertEqual({c[3] for c in clicks[:2]}, {"1"})

    def test_68_a_tab_showing_display_1_gets_no_frame_of_display_2(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no X display for the simulator's window")
        self.open_role("mfd1")
        self.browser.get_log("performance")  # what came before this page
        self.assertTrue(wait_for(lambda: self.flown(), 60))
        time.sleep(5)
        frames = {1: 0, 2: 0}
        for entry in self.browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.webSocketFrameReceived":
                continue
            response = message["params"]["response"]
            if response["opcode"] != 2:
                continue
            data = base64.b64decode(response["payloadData"])
            if len(data) >= 28 and int.from_bytes(data[16:20], "little") == 3:
                device = int.from_bytes(data[22:24], "little")
                frames[device] = frames.get(device, 0) + 1
        self.assertGreater(frames[1], 2, frames)
        self.assertEqual(frames[2], 0, frames)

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
    if not private_namespaces():
        print("skipped: the browser runs only in private network and PID namespaces (scripts/test)")
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
