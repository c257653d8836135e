#!/usr/bin/python3
"""Renders the web client over the demo in headless Chromium, phone-sized and tablet-sized, in
the browser language given: docs/screenshots/web-client-<shot>-<language>.png, the whole page and
single roles (a tablet that is the left MFD, a phone that is the ICP).
Run by scripts/screenshots inside its private network and PID namespaces only."""
import argparse
import os
import re
import signal
import subprocess
import sys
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


def only_loopback():
    with open("/proc/net/dev") as f:
        return [line.split(":")[0].strip() for line in f.readlines()[2:]] == ["lo"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--language", required=True, choices=["en", "ko"])
    args = parser.parse_args()
    if not only_loopback():
        print("web-client.py: runs only in a private network namespace (scripts/screenshots)", file=sys.stderr)
        return 1
    program = subprocess.Popen([args.program, "--headless", "--demo"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    try:
        url = None
        deadline = time.monotonic() + 60
        while url is None and time.monotonic() < deadline:
            line = program.stdout.readline()
            m = re.match(r"WEB (http://127\.0\.0\.1:[0-9]+/)", line)
            if m:
                url = m.group(1)
        if url is None:
            print("web-client.py: the program printed no web address", file=sys.stderr)
            return 1
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--hide-scrollbars", f"--lang={args.language}",
                     f"--user-data-dir={os.path.join(os.environ.get('TMPDIR', '/tmp'), 'chromium-' + args.language)}"):
            options.add_argument(flag)
        options.add_experimental_option("prefs", {"intl.accept_languages": args.language})
        browser = webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver", log_path=os.devnull),
                                   options=options)
        try:
            for name, (width, height), query, condition in SHOTS:
                browser.set_window_size(width, height)
                browser.get(url + query)
                for _ in range(1500):
                    if browser.execute_script(f"return {condition}"):
                        break
                    time.sleep(0.1)
                browser.save_screenshot(os.path.join(args.out, f"web-client-{name}-{args.language}.png"))
        finally:
            browser.quit()
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(30)
    return 0


if __name__ == "__main__":
    sys.exit(main())
