#!/usr/bin/env python3
"""The web site in a real browser: headless Chromium driven by Selenium.

    browser_test.py VOK [--screenshots DIR] [--chromium PATH]

Writes a site of the example program and the escaping fixture with vok -c -w,
opens it from file:// and checks: the file index leads to a listing; a click
on an identifier lands on its entry (the :target holds its heading and
rows); a click on one of its numbers lands on the listing at that line; a
click on a line number marks that line; the search finds a name and a
prefix, and says so when nothing matches; the listing's text is the source,
byte for byte, with a NUL shown as U+2400.  With --screenshots it saves a
listing and an entry page as PNG files there.

Chromium is found as --chromium, $VOK_CHROMIUM, or chromium / chromium-browser
on PATH; chromedriver on PATH.  Exit status 77 (skipped) when Chromium,
chromedriver or Selenium is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(77)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    # Debian's python3-selenium is for Debian's python3: try that one.
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system) \
            and not os.environ.get("VOK_BROWSER_REEXEC"):
        os.environ["VOK_BROWSER_REEXEC"] = "1"
        os.execv(system, [system] + sys.argv)
    skip("Selenium for Python is not installed (Debian package python3-selenium)")


def find_chromium(given):
    for c in (given, os.environ.get("VOK_CHROMIUM"), "chromium", "chromium-browser"):
        if c and shutil.which(c):
            return shutil.which(c)
    skip("Chromium is not installed (Debian package chromium)")


def start_browser(chromium, profile):
    driver_path = shutil.which("chromedriver")
    if not driver_path:
        skip("chromedriver is not installed (Debian package chromium-driver)")
    opts = webdriver.ChromeOptions()
    opts.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}", "--window-size=1100,800",
                 "--allow-file-access-from-files"):
        opts.add_argument(flag)
    if os.geteuid() == 0:
        opts.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(driver_path), options=opts)


FIXTURE = (b'/* escaping: <b> & "quoted" </script> */\n'
           b'char *s = "<a href=\\"x\\">&amp;</script>";\n'
           b'char nul[] = "a\0b"; /* NUL: \0 */\n'
           b'/* form feed: \f */ int ff = 1;\n'
           b'\tint\ttabs = 2; // tab\n'
           b'int Count, count, COUNT, a$b, a_b, ab;\n'
           b'int use(void) { return Count + count + COUNT + a$b + a_b + ab; }\n')


def make_site(vok, work):
    src = os.path.join(work, "src")
    os.makedirs(src)
    for name in sorted(os.listdir(os.path.join(REPO, "examples"))):
        if name.endswith((".c", ".h")):
            shutil.copy(os.path.join(REPO, "examples", name), src)
    with open(os.path.join(src, "escape.c"), "wb") as f:
        f.write(FIXTURE)
    run = subprocess.run([vok, "-c", "-p", "-o", "all", "-w", "site", "src/*"], cwd=work,
                         capture_output=True)
    if run.returncode != 0:
        sys.exit(f"vok failed ({run.returncode}): {run.stderr.decode(errors='replace')}")
    return os.path.join(work, "site")


def click_at(driver, x, y):
    """A real mouse click at (x, y) of the viewport."""
    a = ActionBuilder(driver)
    a.pointer_action.move_to_location(int(x), int(y))
    a.pointer_action.click()
    a.perform()


class Check:
    def __init__(self, driver, site):
        self.d, self.site, self.faults = driver, site, 0

    def url(self, page):
        return "file://" + os.path.join(self.site, page)

    def ok(self, cond, what):
        print(("ok   " if cond else "FAIL ") + what)
        if not cond:
            self.faults += 1
        return cond

    def wait(self, cond, what, timeout=5):
        try:
            WebDriverWait(self.d, timeout).until(lambda d: cond())
            return self.ok(True, what)
        except Exception:
            return self.ok(False, f"{what} (now at {self.d.current_url})")

    def target(self):
        return self.d.execute_script(
            "var t = document.querySelector(':target'); return t ? t.id : null;")

    def click_text(self, selector, text, occurrence=0):
        """Clicks the middle of `text` within the element `selector`."""
        rect = self.d.execute_script("""
            var el = document.querySelector(arguments[0]), text = arguments[1], n = arguments[2];
            el.scrollIntoView({block: 'center'});
            var w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT), node;
            while ((node = w.nextNode())) {
                var at = -1;
                while ((at = node.data.indexOf(text, at + 1)) >= 0) {
                    var before = node.data.charAt(at - 1), after = node.data.charAt(at + text.length);
                    if (/[A-Za-z0-9_$]/.test(before) || /[A-Za-z0-9_$]/.test(after)) continue;
                    if (n-- > 0) continue;
                    var r = document.createRange();
                    r.setStart(node, at); r.setEnd(node, at + text.length);
                    var b = r.getBoundingClientRect();
                    return [b.left + b.width / 2, b.top + b.height / 2];
                }
            }
            return null;""", selector, text, occurrence)
        if not rect:
            return self.ok(False, f"{text!r} found in {selector}")
        click_at(self.d, rect[0], rect[1])
        return True

    def search(self, text):
        box = self.d.find_element(By.CSS_SELECTOR, "#q input")
        box.clear()
        box.send_keys(text, Keys.ENTER)


def run(check, shots):
    d = check.d
    d.get(check.url("index.html"))
    check.ok(d.title == "Files", "index.html opens")
    d.find_element(By.LINK_TEXT, "src/count.c").click()
    check.wait(lambda: d.title == "count.c", "the index leads to the listing of count.c")
    listing = d.current_url.split("#")[0]

    # An identifier at a line: count_file at line 21 is the function.
    if check.click_text("#L21", "count_file"):
        check.wait(lambda: check.target() == "e-count_fi-f",
                   "a click on count_file lands on the entry count_fi()")
        head = d.execute_script("return document.querySelector(':target h2').textContent;")
        rows = d.execute_script("return document.querySelectorAll(':target p').length;")
        check.ok(head == "count_fi()" and rows == 2, f"the target holds its heading and rows "
                 f"({head!r}, {rows} rows)")
        if shots:
            d.save_screenshot(os.path.join(shots, "site-entry.png"))
    # One of its numbers: line 26 of tally.c.
    if check.click_text(":target p:nth-of-type(2)", "26"):
        check.wait(lambda: d.title == "tally.c" and d.current_url.endswith("#L26")
                   and check.target() == "L26",
                   "a click on 26 lands on line 26 of tally.c")

    # A line number marks its line.
    d.get(listing)
    d.execute_script("document.getElementById('L5').scrollIntoView({block: 'center'});")
    x = d.execute_script("var r = document.getElementById('L5').getBoundingClientRect();"
                         "return [r.left + 10, r.top + r.height / 2];")
    click_at(d, x[0], x[1])
    check.wait(lambda: d.current_url.endswith("#L5") and check.target() == "L5",
               "a click on line number 5 marks line 5")

    # Search: a name, then a prefix, then nothing.
    check.search("chars")
    check.wait(lambda: check.target() == "e-chars", "searching chars lands on its entry")
    check.search("total_")
    check.wait(lambda: check.target() == "e-total_ch", "searching the prefix total_ lands on "
               "the first name with it")
    check.search("zzz")
    check.wait(lambda: "No name" in d.find_element(By.CSS_SELECTOR, "#q output").text,
               "searching zzz says no name begins with it")
    # Names that differ only in case, and with "$".
    for name, want in (("count", "e-count"), ("Count", "e-Count"), ("COUNT", "e-COUNT"),
                       ("a$b", "e-a-db"), ("a_b", "e-a_b")):
        check.search(name)
        check.wait(lambda: check.target() == want and d.execute_script(
            "return document.querySelector(':target h2').textContent;") == name,
            f"searching {name} lands on its own entry")

    # The escaping fixture reads back as the source.
    d.get(check.url("index.html"))
    d.find_element(By.LINK_TEXT, "src/escape.c").click()
    check.wait(lambda: d.title == "escape.c", "the listing of escape.c opens")
    lines = FIXTURE.decode("latin-1").split("\n")[:-1]
    texts = d.execute_script(
        "return Array.from(document.querySelectorAll('ol.src li')).map(function (l) {"
        " return [l.id, l.textContent]; });")
    want = [[f"L{i + 1}", t.replace("\0", "\u2400")] for i, t in enumerate(lines)]
    check.ok(texts == want, "the listing's text is the source line for line")
    if texts != want:
        for got, exp in zip(texts, want):
            if got != exp:
                print(f"     {got!r} != {exp!r}")
    check.ok(d.execute_script("return document.getElementById('L4').className;") == "f",
             "a line with a form feed is marked for its rule")
    if check.click_text("#L7", "a$b"):
        check.wait(lambda: check.target() == "e-a-db", "a click on a$b lands on its entry")
    d.get(check.url("index.html"))
    d.find_element(By.LINK_TEXT, "src/tally.c").click()
    d.get(d.current_url + "#L18")
    if shots:
        time.sleep(0.2)
        d.save_screenshot(os.path.join(shots, "site-listing.png"))


def main(argv):
    args = argv[1:]
    if not args:
        sys.exit(__doc__)
    vok, shots, chromium_opt = os.path.abspath(args[0]), None, None
    if "--screenshots" in args:
        shots = os.path.abspath(args[args.index("--screenshots") + 1])
    if "--chromium" in args:
        chromium_opt = args[args.index("--chromium") + 1]
    chromium = find_chromium(chromium_opt)
    with tempfile.TemporaryDirectory(prefix="vok-browser.") as work:
        site = make_site(vok, work)
        profile = os.path.join(work, "profile")
        os.makedirs(profile)
        driver = start_browser(chromium, profile)
        try:
            check = Check(driver, site)
            run(check, shots)
        finally:
            driver.quit()
    print("browser test: " + ("passed" if check.faults == 0 else f"{check.faults} failed"))
    return 1 if check.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
