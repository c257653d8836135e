#!/usr/bin/python3
"""Renders the web client over the demo in headless Chromium, phone-sized and tablet-sized, in
the browser language given: docs/screenshots/web-client-<shot>-<language>.png, the whole page and
single roles (a tablet that is the left MFD, a phone that is the ICP). Then two more flights: the
demo with an F/A-18C (hornet-flight.lua in its place) for the UFC on a phone, and the program
following Falcon BMS (bms-standin.py writing the bridge's file) for the BMS DED on a phone.
Run by scripts/screenshots inside its private network and PID namespaces only."""
import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FRAMES = "['mfcd1','mfcd2'].every(id => Number(document.getElementById(id).dataset.frames || 0) > 3)"
DED = "document.querySelector('#ded .row')?.dataset.text?.trim().length > 0"
# name, window size, the page's address, what must be on it before the picture is taken.
SHOTS = [
    ("phone", (412, 915), "", f"{DED} && {FRAMES}"),
    ("tablet", (1280, 800), "", f"{DED} && {FRAMES}"),
    ("tablet-mfd1", (1280, 800), "?show=mfd1",
     "Number(document.getElementById('mfcd1').dataset.frames || 0) > 3 && !!document.querySelector('#display1 .osb-button')"),
    ("phone-icp", (412, 915), "?show=ufc", DED),
    # The demo flies the A-10C in the second minute of every two.
    ("tablet-cdu", (1280, 800), "?show=ufc",
     "document.body.dataset.plane === '2' && !!document.querySelector('#cdukeys .key') &&"
     " [...document.querySelectorAll('#cdu .row')].some(row => row.dataset.text?.trim())"),
]
HORNET_SHOTS = [
    ("phone-ufc", (412, 915), "?show=ufc",
     "document.body.dataset.plane === '1' && !!document.querySelector('#ufckeys .key') &&"
     " document.getElementById('scratch').textContent.trim().length > 0 &&"
     " [...document.querySelectorAll('#options .option')].every(o => o.textContent.trim())"),
]
BMS_SHOTS = [("phone-bms", (412, 915), "?show=ufc", f"document.body.dataset.plane === '7' && {DED}")]
HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..")


def only_loopback():
    with open("/proc/net/dev") as f:
        return [line.split(":")[0].strip() for line in f.readlines()[2:]] == ["lo"]


def start_program(command, env):
    """The program and the address of its page (from its WEB line, or the client port of status
    row 3 where no adapter is listed, as outside the demo in a private network), or (program, None)."""
    program = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = queue.Queue()
    # Read to the end on a thread of its own: the pipe never fills, and a silent program is waited for with a limit.
    threading.Thread(target=lambda: [lines.put(line) for line in program.stdout], daemon=True).start()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            continue
        m = re.match(r"WEB (http://127\.0\.0\.1:[0-9]+/)", line) or re.match(r"STATUS 3 .*<([0-9]+)>", line)
        if m:
            return program, m.group(1) if m.group(1).startswith("http") else f"http://127.0.0.1:{m.group(1)}/"
    return program, None


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()


def start_browser(language):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--hide-scrollbars", f"--lang={language}",
                 f"--user-data-dir={os.path.join(os.environ.get('TMPDIR', '/tmp'), 'chromium-' + language)}"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"intl.accept_languages": language})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver", log_path=os.devnull),
                            options=options)


def shoot(command, env, shots, out, language):
    """Starts the program, takes the shots of its page, ends it. False when something failed."""
    program, url = start_program(command, env)
    try:
        if url is None:
            print("web-client.py: the program printed no web address", file=sys.stderr)
            return False
        browser = start_browser(language)
        ok = True
        try:
            for name, (width, height), query, condition in shots:
                browser.set_window_size(width, height)
                browser.get(url + query)
                for _ in range(1500):
                    if browser.execute_script(f"return {condition}"):
                        break
                    time.sleep(0.1)
                else:
                    print(f"web-client.py: {name}: the page never showed what it should", file=sys.stderr)
                    ok = False
                browser.save_screenshot(os.path.join(out, f"web-client-{name}-{language}.png"))
        finally:
            browser.quit()
        return ok
    finally:
        stop(program)


def hornet_tools(scratch):
    """The demo's tools with the F/A-18C's flight in place of the demo's own."""
    tools = os.path.join(scratch, "hornet-tools")
    os.makedirs(os.path.join(tools, "cockpit-sim", "demo"))
    os.symlink(os.path.join(TOOLS, "icp-sim"), os.path.join(tools, "icp-sim"))
    os.symlink(os.path.join(TOOLS, "cockpit-sim", "cockpit-sim.lua"), os.path.join(tools, "cockpit-sim", "cockpit-sim.lua"))
    os.symlink(os.path.join(HERE, "hornet-flight.lua"), os.path.join(tools, "cockpit-sim", "demo", "demo-flight.lua"))
    return tools


def bms_setup(scratch):
    """A user of its own whose settings name the bridge's file, and the stand-in simulator."""
    home = os.path.join(scratch, "bms")
    os.makedirs(os.path.join(home, "config", "Morvane"))
    os.chmod(home, 0o700)
    bridge = os.path.join(home, "vantrel-bms")
    with open(os.path.join(home, "config", "Morvane", "Vantrel.conf"), "w") as f:
        f.write(f"[Settings]\nBmsBridgeFile={bridge}\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_RUNTIME_DIR=home,
               XDG_STATE_HOME=os.path.join(home, "state"),
               # Outside the demo the program would ask the system's bus to open its ports.
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/vantrel-screenshots-bus")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    standin = subprocess.Popen(["C:\\Falcon BMS 4.38\\Bin\\x64\\Falcon BMS.exe",
                                os.path.join(HERE, "bms-standin.py"), bridge], executable=sys.executable)
    return env, standin


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--language", required=True, choices=["en", "ko"])
    args = parser.parse_args()
    if not only_loopback():
        print("web-client.py: runs only in a private network namespace (scripts/screenshots)", file=sys.stderr)
        return 1
    demo = [args.program, "--headless", "--demo"]
    ok = shoot(demo, dict(os.environ), SHOTS, args.out, args.language)
    scratch = tempfile.mkdtemp(prefix="web-client-", dir=os.environ.get("TMPDIR"))
    try:
        hornet = dict(os.environ, VANTREL_TOOLS_DIR=hornet_tools(scratch))
        ok = shoot(demo, hornet, HORNET_SHOTS, args.out, args.language) and ok
        env, standin = bms_setup(scratch)
        try:
            ok = shoot([args.program, "--headless"], env, BMS_SHOTS, args.out, args.language) and ok
        finally:
            stop(standin)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
