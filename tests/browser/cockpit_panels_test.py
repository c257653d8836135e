#!/usr/bin/python3
"""The page's cockpit panels in a real browser, for every aircraft of the program's panel table
and for Falcon BMS: headless Chromium with a touch screen against the real program (not the demo,
which follows no Falcon BMS), cockpit-sim flying each aircraft through the export script the
program installed, and a Falcon BMS stand-in. Runs only inside private network and PID
namespaces with an X server (scripts/test): the browser must never reach a real interface, and
the program types Falcon BMS's keys into whatever window of that X server has the focus."""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from browser_support import SKIP, Lines, centre, private_namespaces, start_chromium, touch, wait_for

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
COCKPIT_SIM = os.path.join(HERE, "..", "..", "tools", "cockpit-sim", "cockpit-sim.lua")
STANDIN = os.path.join(HERE, "falcon_bms_standin.py")

# The aircraft with panels, by their code and cockpit-sim's name of the player's object.
AIRCRAFT = ((6, "F-16C_50"), (2, "A-10C"), (1, "FA-18C_hornet"))

# What the Falcon BMS stand-in shows: BMS writes its arrows as byte 1 and its asterisks as byte 2.
BMS_DED = {"text": ["\x01UHF  242.00  STPT \x028\x02", "  VHF  1    10:15:36", "", "  M1 3 C  7 ^ 0.0", "T 75X"],
           "inverse": ["", "", "", "", "\x02\x02\x02\x02\x02"]}
BMS_ROWS = ['"UHF  242.00  STPT *8*', "  VHF  1    10:15:36", "", "  M1 3 C  7 ^ 0.0", "T 75X"]
# ICP keys and what Falcon BMS's window gets: an extended key, and one typed with Shift.
BMS_KEYS = (("ICP ENTR", ["+KP_Enter", "-KP_Enter"]),
            ("ICP WX", ["+Shift_L", "+KP_Divide", "-KP_Divide", "-Shift_L"]))


# A small options file as the simulator writes one; the program backs it up and patches it.
OPTIONS = """options = {
\t["graphics"] = {
\t\t["fullScreen"] = false,
\t\t["height"] = 1080,
\t\t["multiMonitorSetup"] = "1camera",
\t\t["width"] = 1920,
\t},
}
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def make_installation(home):
    """A simulator installation under a Steam library of this home, as the program finds one; its
    Saved Games folder."""
    library = os.path.join(home, ".local", "share", "Steam")
    install = os.path.join(library, "steamapps", "common", "DCSWorld")
    prefix = os.path.join(library, "steamapps", "compatdata", "223750", "pfx")
    saved = os.path.join(prefix, "drive_c", "users", "steamuser", "Saved Games", "DCS")
    write(os.path.join(library, "steamapps", "appmanifest_223750.acf"),
          '"AppState"\n{\n\t"appid"\t\t"223750"\n\t"installdir"\t\t"DCSWorld"\n}\n')
    write(os.path.join(install, "bin", "DCS.exe"), "MZ")
    write(os.path.join(prefix, "system.reg"), "WINE REGISTRY Version 2\n")
    write(os.path.join(saved, "Config", "options.lua"), OPTIONS)
    write(os.path.join(saved, "Scripts", "Export.lua"), "-- Export.lua of the test's pilot\n")
    os.makedirs(os.path.join(install, "Config", "MonitorSetup"))
    for sub in ("Logs", "Missions"):
        os.makedirs(os.path.join(saved, sub))
    return saved


class CockpitPanelsInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="vantrel-panels-")
        root = cls.scratch.name
        os.chmod(root, 0o700)
        os.makedirs(os.path.join(root, "tmp"))
        home = os.path.join(root, "pilot")
        cls.saved_games = make_installation(home)
        cls.bridge = os.path.join(root, "vantrel-bms")
        write(os.path.join(root, "config", "Morvane", "Vantrel.conf"), f"[Settings]\nBmsBridgeFile={cls.bridge}\n")
        cls.clicks_file = os.path.join(root, "clicks.txt")
        env = dict(os.environ)
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(root, "config"), "XDG_RUNTIME_DIR": root,
                    "TMPDIR": os.path.join(root, "tmp")})
        cls.env = env
        cls.sim = None
        cls.program = subprocess.Popen([ARGS.program, "--headless"], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL)
        cls.output = Lines(cls.program)
        match = cls.output.find(r"STATUS 3 .*<([0-9]+)>", 60)
        if not match:
            raise RuntimeError("the program's client server did not open")
        cls.origin = f"http://127.0.0.1:{match.group(1)}"
        if not cls.output.find(r"STATUS 6 Script Check \| StandBy", 60):
            raise RuntimeError("the program did not install its export script")
        with urllib.request.urlopen(f"{cls.origin}/data/panels.json", timeout=10) as response:
            cls.panels = json.load(response)["panels"]
        with urllib.request.urlopen(f"{cls.origin}/data/planes.json", timeout=10) as response:
            cls.plane_names = json.load(response)
        cls.browser = start_chromium(os.path.join(root, "chromium"))

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.land()
        cls.program.send_signal(signal.SIGTERM)
        try:
            cls.program.wait(30)
        except subprocess.TimeoutExpired:
            cls.program.kill()
        cls.scratch.cleanup()

    @classmethod
    def land(cls):
        """The flight ends; once the program has seen the link go, nothing of it is left."""
        if cls.sim is None:
            return
        lost = len([line for line in cls.output.snapshot() if line == "LINK 0"])
        cls.sim.kill()
        cls.sim.wait()
        cls.sim = None
        if not wait_for(lambda: len([line for line in cls.output.snapshot() if line == "LINK 0"]) > lost, 30):
            raise AssertionError("the program did not see the flight end")

    def fly(self, plane, name):
        """cockpit-sim flies that aircraft (instead of the one before) until the page shows it."""
        if self.sim is not None:
            self.sim.kill()
            self.sim.wait()
        type(self).sim = subprocess.Popen(
            ["/usr/bin/lua5.1", COCKPIT_SIM, "--saved-games", self.saved_games, "--aircraft", name, "--realtime",
             "--rate", "30", "--record", self.clicks_file], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.assertTrue(wait_for(lambda: self.shown_plane() == plane, 30),
                        f"the page did not show {name}: {self.page_state()}; "
                        f"the program said: {self.output.snapshot()[-8:]}")

    def page_state(self):
        """The page's connection, link and aircraft as it shows them."""
        return self.browser.execute_script(
            "return ['connection', 'link', 'aircraft'].map(id => [id, document.getElementById(id).dataset.state,"
            " document.getElementById(id).textContent]).concat([document.body.dataset.plane,"
            " localStorage.getItem('vantrel.plane')])")

    def shown_plane(self):
        return int(self.browser.execute_script("return document.body.dataset.plane"))

    def open_page(self):
        """The whole page on a landscape tablet with a touch screen."""
        self.browser.set_window_size(1280, 800)
        self.browser.get(self.origin + "/?show=all")
        self.assertTrue(wait_for(lambda: self.browser.execute_script("return document.body.dataset.ready === '1'"), 20))
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tap(self, name):
        point = centre(self.browser, name)
        self.assertIsNotNone(point, f"no control {name} on the page: {self.page_state()}")
        touch(self.browser, "touchStart", [(1, point)])
        touch(self.browser, "touchEnd", [])

    def clicks(self):
        """cockpit-sim's clickable actions: (device, command, value)."""
        try:
            with open(self.clicks_file) as f:
                return [(int(p[1]), int(p[2]), float(p[3])) for p in (line.split() for line in f) if len(p) == 4]
        except FileNotFoundError:
            return []

    def test_1_first_and_last_controls_of_every_panel_reach_the_cockpit_as_press_then_release(self):
        # The page is open before the first flight starts, as a tablet waiting on its stand is.
        self.open_page()
        for plane, name in AIRCRAFT:
            panels = [p for p in self.panels if p["plane"] == plane]
            # Both displays' bezels, and the text display's keypad where the table has one (the
            # F-16C's ICP keys are the ICP device's own table).
            self.assertLessEqual({1, 2}, {p["display"] for p in panels}, name)
            self.fly(plane, name)
            for panel in panels:
                controls = panel["controls"]
                # On a bezel also button 20, the last of the numbered ones.
                for control in [controls[i] for i in ((0, 19, -1) if panel["display"] else (0, -1))]:
                    with self.subTest(control=control["name"]):
                        wanted = [(control["device"], *control["press"])]
                        if control["release"]:
                            wanted.append((control["device"], *control["release"]))
                        before = len(self.clicks())
                        self.tap(control["name"])
                        wait_for(lambda: len(self.clicks()) >= before + len(wanted), 10)
                        self.assertEqual(self.clicks()[before:], wanted)

    def test_2_falcon_bms_shows_its_ded_and_takes_the_icp_keys_as_keystrokes(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("no X display for Falcon BMS's window")
        self.land()
        standin = subprocess.Popen([r"C:\Falcon BMS 4.38\Bin\x64\Falcon BMS.exe", STANDIN, self.bridge,
                                    json.dumps(BMS_DED)], executable=sys.executable, env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        typed = Lines(standin)
        try:
            self.assertTrue(typed.find("^ready$", 30), "the stand-in's window did not take the focus")
            self.open_page()
            self.assertTrue(wait_for(lambda: self.shown_plane() == 7, 30), "the page did not show Falcon BMS")
            self.assertEqual(self.browser.find_element("id", "aircraft").text, self.plane_names["7"])
            link = lambda: self.browser.find_element("id", "link").text
            self.assertTrue(wait_for(lambda: link() == "Falcon BMS - in cockpit!", 10), link())
            rows = lambda: self.browser.execute_script(
                "return [...document.querySelectorAll('#ded .row')].map(r => [(r.dataset.text || '').trimEnd(),"
                " r.dataset.inverse || ''])")
            wanted = [[row, ""] for row in BMS_ROWS]
            wanted[4][1] = "^" * 5 + " " * 19
            self.assertTrue(wait_for(lambda: rows() == wanted, 30), rows())
            for name, keys in BMS_KEYS:
                with self.subTest(key=name):
                    before = len(typed.snapshot())
                    self.tap(name)
                    wait_for(lambda: len(typed.snapshot()) >= before + len(keys), 10)
                    self.assertEqual(typed.snapshot()[before:], keys)
        finally:
            standin.kill()
            standin.wait()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    if not private_namespaces():
        print("skipped: the browser runs only in private network and PID namespaces (scripts/test)")
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
