#!/usr/bin/env python3
"""Opens the HTML report of the bundled example in headless Chromium.

Usage: report_in_browser.py CORVANE_BINARY SOURCE_DIR [SCREENSHOT_PNG]

Runs the example session with H, loads out.html from a file: address in
Debian's Chromium driven by Debian's Selenium, and checks that the page
loads without a console error and without any request beyond the file
itself, that the map has one cell per byte of each kind the analysis found,
that the listing holds exactly the lines of out.asm, that an operand's link
opens the label's line and a cross-reference leads back, and that hostile
text (a code file name and a string, a comment when the program takes one)
shows as text. The map of the example is saved as a screenshot.

Chromium is found on PATH as "chromium" (or named by CORVANE_CHROMIUM), its
driver as "chromedriver" (or CORVANE_CHROMEDRIVER).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

INSTALL = ("browser test needs Debian's chromium, chromium-driver and python3-selenium: "
           "apt-get install chromium chromium-driver python3-selenium")

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    # Debian's Selenium lives in Debian's Python; another python3 may come
    # first on PATH.
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
        os.execv(system, [system] + sys.argv)
    print(INSTALL)
    sys.exit(1)

# The analysis of examples/hello.session, one map cell per byte: the three
# program runs, the void byte C009h, the two address tables, the two strings.
EXPECTED_CELLS = {"p": 9 + 134 + 36, "v": 1, "t": 8 + 4, "s": 22 + 6}

# A code file name holds no blank and no slash; an unclosed script element
# would swallow the rest of the page.
HOSTILE_NAME = "<b>&amp;\"'<script>alert(1).bin"
HOSTILE_TEXT = b"<b>&amp;\"'</b><script>alert(2)</script>"
HOSTILE_COMMENT = "<script>alert(3)</script> & \"quotes\""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def run_corvane(binary, workdir, script):
    result = subprocess.run([binary], cwd=workdir, input=script.encode(), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=60)
    out = result.stdout.decode(errors="replace")
    if result.returncode != 0 or "HTML report written to out.html." not in out:
        print(out)
        raise SystemExit("corvane did not write out.html")
    return out


def start_browser(profile):
    chromium = os.environ.get("CORVANE_CHROMIUM") or shutil.which("chromium")
    driver_path = os.environ.get("CORVANE_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium or not driver_path:
        print(INSTALL)
        sys.exit(1)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,900", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=driver_path), options=options)


def requested_urls(driver, page):
    """Every request made for the document at page (the browser's own pages,
    such as the first new-tab page, are not the report's)."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") != "Network.requestWillBeSent":
            continue
        params = message["params"]
        if params.get("documentURL", "").split("#")[0] == page:
            urls.append(params["request"]["url"])
    return urls


def in_view(driver, element):
    return driver.execute_script(
        "const r = arguments[0].getBoundingClientRect();"
        "return r.bottom > 0 && r.top < window.innerHeight;", element)


def open_page(driver, path):
    url = "file://" + os.path.abspath(path)
    driver.get_log("performance")  # what came before this page
    driver.get(url)
    check(driver.current_url.startswith("file://"), "page is open at a file: address")
    check(driver.execute_script("return document.readyState") == "complete", "page has loaded")
    errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")]
    check(not errors, "no console error: %r" % errors)
    others = [u for u in requested_urls(driver, url) if u.split("#")[0] != url]
    check(not others, "no request beyond the file itself: %r" % others)
    resources = driver.execute_script("return performance.getEntriesByType('resource').length")
    check(resources == 0, "no resource fetched by the page (%d)" % resources)
    check(not driver.find_elements(By.TAG_NAME, "script"), "the page holds no script element")
    try:
        driver.switch_to.alert
        check(False, "no alert is open")
    except NoAlertPresentException:
        pass
    return url


def listing(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('pre'), p => p.textContent).join('')")


def example_page(driver, workdir, screenshot):
    url = open_page(driver, os.path.join(workdir, "out.html"))
    if screenshot:
        driver.find_element(By.ID, "summary").screenshot(screenshot)
    source = open(os.path.join(workdir, "out.asm"), "rb").read().decode("latin-1")
    check(listing(driver) == source.replace("\r\n", "\n"), "listing holds the lines of out.asm")

    cells = {}
    for cell in driver.find_elements(By.CSS_SELECTOR, "#map a"):
        kind = cell.get_attribute("class")
        cells[kind] = cells.get(kind, 0) + 1
    check(cells == EXPECTED_CELLS, "map cells by kind %r, expected %r" % (cells, EXPECTED_CELLS))
    first = driver.find_element(By.CSS_SELECTOR, "#map a")
    check(first.get_attribute("title") == "C000h program", "a cell's title names its range and kind")

    # An operand's link opens the label's line.
    driver.execute_script("window.scrollTo(0, 0)")
    operand = driver.find_element(By.CSS_SELECTOR, "pre a[href='#C061']")
    check(operand.text == "L_C061", "operand link shows the label name")
    operand.click()
    target = driver.find_element(By.ID, "C061")
    check(driver.execute_script("return location.hash") == "#C061", "link sets the address anchor")
    check(in_view(driver, target), "label line is scrolled into view")
    check(target.text.startswith(".L_C061"), "target is the label line: %r" % target.text)

    # A cross-reference on the label line leads back to a referring line.
    back = target.find_elements(By.CSS_SELECTOR, "a")
    if back:
        driver.execute_script("window.scrollTo(0, 0)")
        address = back[0].get_attribute("href").split("#")[1]
        back[0].click()
        line = driver.find_element(By.ID, address)
        check(in_view(driver, line), "cross-reference scrolls to the referring line")
        check(line.find_elements(By.CSS_SELECTOR, "a[href='#C061']"),
              "referring line names the label")
    else:
        print("note: the listing has no cross-references on label lines")

    # A cell of the map opens its line.
    driver.execute_script("window.scrollTo(0, 0)")
    driver.find_element(By.CSS_SELECTOR, "#map a[title='C0C5h string']").click()
    check(driver.execute_script("return location.hash") == "#C0C0", "map cell opens its line")
    check(in_view(driver, driver.find_element(By.ID, "C0C0")), "string line is in view")

    # Opened at an address, the page starts there.
    driver.get(url + "#C069")
    check(in_view(driver, driver.find_element(By.ID, "C069")), "out.html#C069 opens at C069h")



def hostile_page(driver, binary, workdir, takes_comments):
    code = bytes([0xC9]) + HOSTILE_TEXT
    with open(os.path.join(workdir, HOSTILE_NAME), "wb") as f:
        f.write(code)
    end = "%04X" % (0xC000 + len(code) - 1)
    script = "%s\nC000\nD\nP\nC000\nC000\nD\nS\nC001\n%s\n" % (HOSTILE_NAME, end)
    if takes_comments:
        script += ";\nC000\n%s\n" % HOSTILE_COMMENT
    run_corvane(binary, workdir, script + "G\nH\nQ\n")
    open_page(driver, os.path.join(workdir, "out.html"))
    check(driver.title == "Corvane: " + HOSTILE_NAME, "file name shows as text in the title")
    check(driver.find_element(By.TAG_NAME, "h1").text == HOSTILE_NAME, "file name shows as text")
    text = listing(driver)
    source = open(os.path.join(workdir, "out.asm"), "rb").read().decode("latin-1")
    check(text == source.replace("\r\n", "\n"), "hostile listing holds the lines of out.asm")
    check("<script>alert(2)</script>" in text, "hostile string shows as text")
    check(not driver.find_elements(By.TAG_NAME, "b"), "no markup from the string")
    if takes_comments:
        check(HOSTILE_COMMENT in text, "hostile comment shows as text")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    binary, source_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    screenshot = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory() as tmp:
        workdir = os.path.join(tmp, "example")
        hostile = os.path.join(tmp, "hostile")
        profile = os.path.join(tmp, "profile")
        for d in (workdir, hostile, profile):
            os.mkdir(d)
        shutil.copy(os.path.join(source_dir, "examples", "hello.bin"), workdir)
        session = open(os.path.join(source_dir, "examples", "hello.session")).read()
        menu = run_corvane(binary, workdir, session.replace("\nG\n", "\nG\nH\n"))
        driver = start_browser(profile)
        try:
            example_page(driver, workdir, screenshot)
            hostile_page(driver, binary, hostile, ";)Comment" in menu)
        finally:
            driver.quit()
    if failures:
        raise SystemExit("%d browser check(s) failed" % len(failures))
    print("browser checks passed")


if __name__ == "__main__":
    main()
