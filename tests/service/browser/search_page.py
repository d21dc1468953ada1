"""The search page in a real browser: a headless Chromium works on the page of a real
`tarvelo-suggest serve` (a generated inventory, a free loopback port) as a user does, with mouse
clicks and key presses: it searches through the form, sorts by a column heading, pages on,
narrows by counts typed as people type them, and downloads the CSV file through its link.

usage: search_page.py --suggest PATH --work DIR [--screenshots DIR]

Each step is a function of the visit (a Visit: the browser on the service); STEPS runs them in
order, and a new step is one more function there. Everything it writes is under --work (and --screenshots)."""

import argparse
import csv
import io
import os
import shutil
import socket
import subprocess
import sys
import urllib.request

import devtools

TERM = "shoe"
MATCHES = 450
HIGH_COUNTS = 30  # the matches with a count of 10,000 and more


def inventory_rows():
    """Keyword and count of every row: MATCHES keywords with TERM, their counts all different
    (9, 10 and 100 among them, which sort otherwise as text), and some that do not match."""
    rows = []
    for i in range(MATCHES):
        if i < HIGH_COUNTS:
            count = 10000 + i * 1111
        elif i - HIGH_COUNTS < 3:
            count = (9, 10, 100)[i - HIGH_COUNTS]
        else:
            count = (i * 7919) % 9800 + 101
        rows.append(("%s model %d" % (TERM, i), count))
    rows += [("tea cup %d" % i, 50000 + i) for i in range(20)]
    return rows + topic_rows()


def topic_rows():
    """Coffee keywords and tea keywords, whose heads come with the things of their own kind:
    the inventory relates espresso and latte to coffee."""
    rows = []
    for heads, things in ((("coffee", "espresso", "latte"), ("machine", "beans", "maker", "grinder")),
                          (("matcha", "chai", "oolong"), ("kettle", "leaves", "bags", "pot"))):
        for head in heads:
            for thing in things:
                for before in ("", "best ", "cheap "):
                    rows.append(("%s%s %s" % (before, head, thing), 100 + len(rows) * 7919 % 900))
    return rows


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Service:
    """`tarvelo-suggest serve` on the generated inventory, on a free loopback port."""

    def __init__(self, suggest, work):
        db = os.path.join(work, "inventory.db")
        tsv = os.path.join(work, "inventory.tsv")
        for path in (db, db + "-wal", db + "-shm"):
            if os.path.exists(path):
                os.remove(path)
        with open(tsv, "w", encoding="utf-8") as file:
            file.write("Keyword\tCount\n")
            file.writelines("%s\t%d\n" % row for row in inventory_rows())
        subprocess.run([suggest, "--db", db, "import", "--no-progress", tsv], check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        self.pid_file = os.path.join(work, "service.pid")
        port = free_port()
        self.root = "http://127.0.0.1:%d" % port
        subprocess.run([suggest, "--db", db, "serve", "--listen", "127.0.0.1:%d" % port,
                        "--background", "--pid-file", self.pid_file,
                        "--log", os.path.join(work, "service.log")],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        devtools.poll(self._answers, "the service at " + self.root)

    def _answers(self):
        try:
            with urllib.request.urlopen(self.root + "/", timeout=2) as answer:
                return answer.status == 200
        except OSError:
            return False

    def stop(self):
        with open(self.pid_file) as file:
            pid = int(file.read())
        os.kill(pid, 15)
        devtools.poll(lambda: not os.path.exists("/proc/%d" % pid), "the service to end")


class Visit:
    def __init__(self, browser, service, work, screenshots):
        self.browser, self.root = browser, service.root
        self.work, self.screenshots = work, screenshots


# What the page shows, read through the DOM.

def counts(visit):
    return [int(text.replace(",", "")) for text in visit.browser.texts("table.rows td:nth-child(3)")]


def ranks(visit):
    return [int(text) for text in visit.browser.texts("table.rows td:nth-child(1)")]


def sorted_heading(visit):
    """(heading text, aria-sort) of the column the page is sorted by."""
    browser = visit.browser
    return browser.text("th[aria-sort]"), browser.attribute("th[aria-sort]", "aria-sort")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def click_heading(visit, heading):
    visit.browser.navigating(lambda: visit.browser.click(
        "table.rows th:nth-child(%d) a" % (["#", "Keyword", "Count"].index(heading) + 1)))


def submit_field(visit, name, text):
    """Types text into the form's field `name` over what it holds, and presses Enter."""
    browser = visit.browser
    browser.fill("form.search input[name=%s]" % name, text)
    browser.navigating(lambda: browser.press("Enter"))


# The steps.

def search_through_the_form(visit):
    browser = visit.browser
    browser.open(visit.root + "/")
    browser.click("input[name=q]")
    browser.type_text(TERM)
    browser.navigating(lambda: browser.press("Enter"))
    check("/search?q=" + TERM in browser.url(), browser.url())
    check(browser.value("input[name=q]") == TERM, "the form keeps the term")
    check("%d keywords match." % MATCHES in browser.text("#matches p"), browser.text("#matches p"))
    check(browser.text("p.range") == "Keywords 1\u2013200 of %d" % MATCHES, browser.text("p.range"))
    check(ranks(visit) == list(range(1, 201)), "rank order")
    check(sorted_heading(visit) == ("# \u25b2", "ascending"), sorted_heading(visit))


def sort_by_count(visit):
    click_heading(visit, "Count")
    shown = counts(visit)
    check("sort=count" in visit.browser.url(), visit.browser.url())
    check(shown == sorted(shown) and shown[:3] == [9, 10, 100], shown[:5])
    check(sorted_heading(visit) == ("Count \u25b2", "ascending"), sorted_heading(visit))
    check(ranks(visit)[0] == MATCHES, "the # column keeps the rank")
    if visit.screenshots:
        visit.browser.screenshot(os.path.join(visit.screenshots, "search-page.png"))
    click_heading(visit, "Count")
    shown = counts(visit)
    check(shown == sorted(shown, reverse=True) and len(shown) == 200, shown[:5])
    check(sorted_heading(visit) == ("Count \u25bc", "descending"), sorted_heading(visit))
    click_heading(visit, "Count")
    check(sorted_heading(visit) == ("Count \u25b2", "ascending"), sorted_heading(visit))


def page_on(visit):
    browser = visit.browser
    last = counts(visit)[-1]
    browser.navigating(lambda: browser.click("a[rel=next]"))
    check("page=2" in browser.url() and "sort=count" in browser.url(), browser.url())
    check(browser.text("p.range") == "Keywords 201\u2013400 of %d" % MATCHES, browser.text("p.range"))
    shown = counts(visit)
    check(len(shown) == 200 and shown == sorted(shown) and shown[0] > last, shown[:3])
    check(browser.text("a[rel=prev]") == "Previous", "a link back")
    browser.navigating(lambda: browser.click("a[rel=next]"))
    check(browser.text("p.range") == "Keywords 401\u2013%d of %d" % (MATCHES, MATCHES),
          browser.text("p.range"))
    check(browser.text("a[rel=next]") is None, "no page after the last")


def minimum_with_separators(visit):
    browser = visit.browser
    submit_field(visit, "min", "10,000")
    check(browser.value("input[name=min]") == "10,000", browser.value("input[name=min]"))
    check("min=10%2C000" in browser.url() and "sort=count" in browser.url(), browser.url())
    check("page=" not in browser.url(), "a new search starts on its first page")
    check("%d keywords match with a count of at least 10,000." % HIGH_COUNTS
          in browser.text("#matches p"), browser.text("#matches p"))
    shown = counts(visit)
    check(len(shown) == HIGH_COUNTS and min(shown) >= 10000 and shown == sorted(shown), shown)


def bad_minimum(visit):
    browser = visit.browser
    submit_field(visit, "min", "1,5")
    problem = browser.text("p.problem")
    check(problem is not None and "\u201c1,5\u201d is not a whole number" in problem, problem)
    check(browser.value("input[name=min]") == "1,5", "the form keeps what was typed")
    check(browser.value("input[name=q]") == TERM, "the form keeps the term")
    check(browser.evaluate("document.querySelector('table.rows') === null"), "no results")
    if visit.screenshots:
        browser.screenshot(os.path.join(visit.screenshots, "search-page-problem.png"))


def download_csv(visit):
    browser = visit.browser
    submit_field(visit, "min", "10\u00a0000")
    check(browser.value("input[name=min]") == "10\u00a0000", browser.value("input[name=min]"))
    folder = os.path.join(visit.work, "downloads")
    shutil.rmtree(folder, ignore_errors=True)
    browser.download_to(folder)
    browser.click("a[download]")
    path = os.path.join(folder, "keywords-%s.csv" % TERM)
    devtools.poll(lambda: os.path.exists(path) and not any(
        name.endswith(".crdownload") for name in os.listdir(folder)), "the download " + path)
    with open(path, encoding="utf-8", newline="") as file:
        text = file.read()
    check(text.startswith("\ufeffKeyword,Count\r\n"), text[:40])
    rows = list(csv.reader(io.StringIO(text[1:])))[1:]
    expected = sorted(((k, c) for k, c in inventory_rows() if TERM in k and c >= 10000),
                      key=lambda row: row[1])
    check([(k, int(c)) for k, c in rows] == expected, rows[:3])


def group_links(visit):
    """A group's link narrows the search to the group's keywords; "leave out" leaves them out."""
    browser = visit.browser
    browser.open(visit.root + "/search?q=coffee")
    word = browser.text("aside#groups li a.narrow")
    shown = browser.text("aside#groups li span.n")
    check(word is not None and shown is not None, "a group beside the matches")
    keywords = int(shown.split(" ")[0].replace(",", ""))
    if visit.screenshots:
        browser.screenshot(os.path.join(visit.screenshots, "search-groups-related.png"))
    browser.navigating(lambda: browser.click("aside#groups li a.narrow"))
    check(browser.value("input[name=q]") == "coffee " + word, browser.value("input[name=q]"))
    check(browser.text("#matches p").startswith("%d keywords match" % keywords),
          browser.text("#matches p"))
    check(all(word in keyword for keyword in browser.texts("table.rows td:nth-child(2)")),
          "every match holds the group's word")
    browser.open(visit.root + "/search?q=coffee")
    browser.navigating(lambda: browser.click("aside#groups li a.leave-out"))
    check(browser.value("input[name=q]") == "coffee -" + word, browser.value("input[name=q]"))
    check(not any(word in keyword for keyword in browser.texts("table.rows td:nth-child(2)")),
          "no match holds the word left out")


def related_keywords(visit):
    """The related keywords beside coffee's matches hold no coffee; their CSV file has them all."""
    browser = visit.browser
    browser.open(visit.root + "/search?q=coffee")
    related = browser.texts("aside#related table.related td:nth-child(1)")
    check(len(related) > 5, related)
    check(all("coffee" not in keyword and ("espresso" in keyword or "latte" in keyword)
              for keyword in related), related)
    folder = os.path.join(visit.work, "related")
    shutil.rmtree(folder, ignore_errors=True)
    browser.download_to(folder)
    browser.click("aside#related a[download]")
    path = os.path.join(folder, "keywords-coffee.csv")
    devtools.poll(lambda: os.path.exists(path) and not any(
        name.endswith(".crdownload") for name in os.listdir(folder)), "the download " + path)
    with open(path, encoding="utf-8", newline="") as file:
        rows = list(csv.reader(io.StringIO(file.read()[1:])))
    check(rows[0] == ["Keyword", "Count", "Relatedness"], rows[0])
    check([row[0] for row in rows[1:len(related) + 1]] == related, rows[:3])


STEPS = [search_through_the_form, sort_by_count, page_on, minimum_with_separators, bad_minimum,
         download_csv, group_links, related_keywords]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--suggest", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    service = Service(args.suggest, args.work)
    failed = False
    try:
        browser = devtools.Chromium(args.work)
        try:
            visit = Visit(browser, service, args.work, args.screenshots)
            for step in STEPS:
                try:
                    step(visit)
                    print("ok", step.__name__)
                except (AssertionError, devtools.BrowserError) as error:
                    print("FAILED %s: %s (at %s)" % (step.__name__, error, browser.url()))
                    failed = True
                    break
        finally:
            browser.close()
    finally:
        service.stop()
    print("%d steps, %s" % (len(STEPS), "a step failed" if failed else "all passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
