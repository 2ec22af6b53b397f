#!/usr/bin/env python3
"""How long entry pages of a site take to open in headless Chromium.

    site_open.py SITE [--pages N]

Opens the N largest entry pages (x<N>.html) and N others spread over the
site, each from file:// at its first entry's id, and prints the median and
the largest time from the start of the navigation to the end of the load
event, as the browser measures it (PerformanceNavigationTiming.duration),
and the same for the largest listing page.  Needs Chromium, chromedriver and
Selenium (Debian: chromium, chromium-driver, python3-selenium).
"""
import os
import re
import shutil
import statistics
import sys
import tempfile

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
            and not os.environ.get("VOK_BROWSER_REEXEC"):
        os.environ["VOK_BROWSER_REEXEC"] = "1"
        os.execv(system, [system] + sys.argv)
    sys.exit("site_open.py: Selenium is not installed (python3-selenium)")


def browser(profile):
    opts = webdriver.ChromeOptions()
    chromium = os.environ.get("VOK_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")
    if not chromium or not shutil.which("chromedriver"):
        sys.exit("site_open.py: chromium or chromedriver is not installed")
    opts.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--window-size=1100,800"):
        opts.add_argument(flag)
    if os.geteuid() == 0:
        opts.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=opts)


def open_time(d, url):
    d.get(url)
    return d.execute_script(
        "var n = performance.getEntriesByType('navigation')[0]; return n.duration / 1000;")


def main(argv):
    site = os.path.abspath(argv[1])
    n = int(argv[argv.index("--pages") + 1]) if "--pages" in argv else 10
    pages = [p for p in os.listdir(site) if re.fullmatch(r"x\d+\.html", p)]
    pages.sort(key=lambda p: os.path.getsize(os.path.join(site, p)), reverse=True)
    spread = pages[n::max(1, (len(pages) - n) // n)][:n]
    listings = sorted((p for p in os.listdir(site) if re.fullmatch(r"s\d+\.html", p)),
                      key=lambda p: os.path.getsize(os.path.join(site, p)), reverse=True)
    with tempfile.TemporaryDirectory(prefix="vok-open.") as profile:
        d = browser(profile)
        try:
            open_time(d, "file://" + os.path.join(site, "index.html"))  # warm the browser
            times = []
            for p in pages[:n] + spread:
                with open(os.path.join(site, p), encoding="utf-8") as f:
                    first = re.search(r'<div class=e id=([^ >]+)>', f.read())
                url = "file://" + os.path.join(site, p) + ("#" + first.group(1) if first else "")
                times.append(open_time(d, url))
            print(f"entry pages opened: {len(times)}, median {statistics.median(times):.3f} s, "
                  f"largest {max(times):.3f} s (of {len(pages)} pages, the {n} largest and "
                  f"{len(spread)} others)")
            if listings:
                big = listings[0]
                t = open_time(d, "file://" + os.path.join(site, big))
                print(f"largest listing {big} ({os.path.getsize(os.path.join(site, big))} "
                      f"bytes): {t:.3f} s")
        finally:
            d.quit()


if __name__ == "__main__":
    main(sys.argv)
