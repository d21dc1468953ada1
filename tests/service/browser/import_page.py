"""The Import page in a real browser: a headless Chromium chooses two keyword exports (a Keyword
Planner download in UTF-16 with its title lines, and a Semrush CSV) in the page's file field,
uploads them with a click on Upload, waits for the report under the progress bar, and then
finds the keywords on the search page. Once more with JavaScript turned off: the plain form
posts and the answer is the page with its report.

usage: import_page.py --suggest PATH --work DIR [--screenshots DIR]
       import_page.py --root URL --work DIR

With --suggest it serves an inventory of its own with that program; with --root it uploads once,
with JavaScript, to the service already running there (the Windows package's under Wine).
Everything it writes is under --work (and --screenshots)."""

import argparse
import os
import sys

import devtools
from search_page import Service, check

PLANNER = "Keyword Stats 2026-12-01 at 10_00_00.csv"
SEMRUSH = "semrush-espresso-us.csv"


def write_exports(work):
    planner = ("Keyword Stats 2026-12-01 at 10_00_00\r\nAll locations\r\n"
               "Keyword\tCurrency\tAvg. monthly searches\tThree month change\r\n"
               "espresso grinder\tEUR\t1K \u2013 10K\t0%\r\n"
               "espresso beans\tEUR\t590\t\r\n")
    semrush = ("Keyword,Intent,Volume,Trend,Keyword Difficulty,CPC (USD)\n"
               "espresso,informational,\"5,400\",,55,0.8\n"
               "espresso machine,commercial,\"2,400\",\"0.1,0.2\",40,1.2\n"
               "espresso cups,commercial,880,,10,0\n")
    folder = os.path.join(work, "exports")
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, PLANNER), os.path.join(folder, SEMRUSH)]
    with open(paths[0], "wb") as file:
        file.write(b"\xff\xfe" + planner.encode("utf-16-le"))
    with open(paths[1], "w", encoding="utf-8-sig", newline="") as file:
        file.write(semrush)
    return paths


def choose_files(browser, paths):
    """Sets the file field's files, as the file chooser would (DOM.setFileInputFiles)."""
    root = browser.send("DOM.getDocument")["root"]["nodeId"]
    node = browser.send("DOM.querySelector", nodeId=root, selector="input[type=file]")["nodeId"]
    check(node, "the page has a file field")
    browser.send("DOM.setFileInputFiles", files=paths, nodeId=node)
    check(browser.evaluate("document.querySelector('input[type=file]').files.length")
          == len(paths), "both files are chosen")


def report(browser):
    return browser.text("#report pre") or ""


def check_report(text):
    for part in (PLANNER + ": Google Keyword Planner", SEMRUSH + ": Semrush",
                 "inventory:"):
        check(part in text, "the report says %r: %s" % (part, text))


def search_shows_the_keywords(browser, root):
    browser.open(root + "/search?q=espresso")
    keywords = browser.texts("table.rows td:nth-child(2)")
    for keyword in ("espresso machine", "espresso grinder", "espresso beans", "espresso cups"):
        check(keyword in keywords, "/search shows %s: %s" % (keyword, keywords))


def upload_with_javascript(browser, root, paths, screenshots):
    browser.open(root + "/import")
    check(browser.text("h1") == "Import keywords", "the Import page")
    choose_files(browser, paths)
    browser.fill("input[name=note]", "monthly searches")
    # The page stays: the upload and the import run under its progress bar.
    browser.evaluate("window.stillThisPage = true")
    browser.click("input[type=submit]")
    browser.wait_for("document.querySelector('#report h2') !== null", "the import's report")
    check(browser.evaluate("window.stillThisPage === true"), "the page was not replaced")
    check(browser.text("#report h2") == "Imported", browser.text("#report"))
    check(browser.evaluate("document.getElementById('progress').hidden"), "the bar is gone")
    check_report(report(browser))
    links = browser.texts("#report a")
    check("Search these keywords" in links and "Imports" in links, links)
    if screenshots:
        browser.screenshot(os.path.join(screenshots, "import-page.png"))
    search_shows_the_keywords(browser, root)


def upload_without_javascript(browser, root, paths):
    browser.send("Emulation.setScriptExecutionDisabled", value=True)
    try:
        browser.open(root + "/import")
        choose_files(browser, paths)
        browser.navigating(lambda: browser.click("input[type=submit]"))
        check(browser.url() == root + "/import", browser.url())
        check(browser.text("#report h2") == "Imported", browser.text("body"))
        check_report(report(browser))
    finally:
        browser.send("Emulation.setScriptExecutionDisabled", value=False)


def run_steps(browser, steps):
    """Runs (name, step) pairs in order until one fails; True when all passed."""
    for name, step in steps:
        try:
            step()
            print("ok", name)
        except (AssertionError, devtools.BrowserError) as error:
            print("FAILED %s: %s (at %s)" % (name, error, browser.url()))
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--suggest")
    parser.add_argument("--root")
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    if bool(args.suggest) == bool(args.root):
        parser.error("give either --suggest or --root")
    os.makedirs(args.work, exist_ok=True)
    paths = write_exports(args.work)
    service = Service(args.suggest, args.work) if args.suggest else None
    root = service.root if service else args.root.rstrip("/")
    try:
        browser = devtools.Chromium(args.work)
        try:
            steps = [("upload with JavaScript",
                      lambda: upload_with_javascript(browser, root, paths, args.screenshots))]
            if service:
                steps.append(("upload without JavaScript",
                              lambda: upload_without_javascript(browser, root, paths)))
            failed = not run_steps(browser, steps)
        finally:
            browser.close()
    finally:
        if service:
            service.stop()
    uploads = os.path.join(args.work, "uploads")
    if os.path.exists(uploads):
        print("FAILED: the uploads were left in", uploads, os.listdir(uploads))
        failed = True
    print("a step failed" if failed else "all passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
