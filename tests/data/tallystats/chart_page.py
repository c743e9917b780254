"""Renders tallystats' page of charts in Debian's chromium, driven through
chromedriver by plain WebDriver calls (urllib), and checks the rendered page
against the figures of `tallystats --format=json`. Exits 1 with a message on
the first difference.

  chart_page.py check PAGE JSON OUTDIR NAME [DAYS HISTORY]
      at 1280 and 390 px wide, with the window sized to the page's height:
      a full-page screenshot OUTDIR/NAME-WIDTH.png; no console error and no
      blocked load in the browser's log; every bar's length against its
      track is its figure's share over the chart's largest share, within a
      pixel; every chart has its title, and its table the JSON's figures.
      With a history, DAYS and HISTORY are `tallystats --calls-per-day` and
      `tallystats --history` in JSON: the calls per day of the 60 days up to
      the last run, the calls per closed month of the last 24 and the table
      of closing figures are theirs
  chart_page.py text PAGE
      w3m's dump of the page holds every chart's table, each row's heading
      and cells on one line in order
  chart_page.py blocked PAGE OUTDIR
      the same page with an image from elsewhere added: the browser's log
      must report the blocked load (the check above would see it)

chromedriver runs on a free port of 127.0.0.1, started and stopped by its
PID; every call has a time limit.
"""
import base64
import datetime
import html.parser
import re
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

WIDTHS = (1280, 390)
CALL_LIMIT = 60
# What a figure's share is taken of, by chart: the sum of the chart's
# figures in the period, or the calls.
PER_CALL_CHARTS = {"activity"}
CALLS_KEY = "calls"


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, profile):
        self.port = free_port()
        self.log = open(os.path.join(profile, "chromedriver.log"), "w")
        self.process = subprocess.Popen(
            ["chromedriver", "--port=%d" % self.port, "--allowed-ips=127.0.0.1"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.base = "http://127.0.0.1:%d" % self.port
        deadline = time.monotonic() + 30
        while True:
            try:
                self.call("GET", "/status", timeout=2)
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.stop()
                    fail("chromedriver did not answer on port %d" % self.port)
                time.sleep(0.1)
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + os.path.join(profile, "chromium"),
                "--hide-scrollbars", "--force-device-scale-factor=1"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        capabilities = {"browserName": "chrome",
                        "goog:chromeOptions": {"binary": shutil.which("chromium"), "args": args},
                        "goog:loggingPrefs": {"browser": "ALL"}}
        answer = self.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = "/session/" + answer["sessionId"]

    def call(self, method, path, body=None, timeout=CALL_LIMIT):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read().decode())["value"]
        except urllib.error.HTTPError as error:
            fail("%s %s: %s" % (method, path, error.read().decode()[:2000]))

    def run(self, script, *args):
        return self.call("POST", self.session + "/execute/sync",
                         {"script": script, "args": list(args)})

    def browser_log(self):
        return self.call("POST", self.session + "/se/log", {"type": "browser"})

    def stop(self):
        try:
            if hasattr(self, "session"):
                self.call("DELETE", self.session, timeout=20)
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.log.close()


def show_at(driver, url, width, png):
    """Loads url in a window width px wide and as high as the page, and
    keeps its screenshot."""
    driver.call("POST", driver.session + "/window/rect", {"width": width, "height": 800})
    driver.call("POST", driver.session + "/url", {"url": url})
    # The window's frame takes some height; its width is the page's.
    frame, height = driver.run("return [window.outerHeight - window.innerHeight,"
                               " document.documentElement.scrollHeight]")
    driver.call("POST", driver.session + "/window/rect", {"width": width, "height": height + frame})
    shown = driver.run("return [window.innerWidth, window.innerHeight,"
                       " document.documentElement.scrollHeight, document.documentElement.scrollWidth]")
    if shown[0] != width:
        fail("the window is %d px wide inside, not %d" % (shown[0], width))
    if shown[1] != shown[2]:
        fail("at %d px the window shows %d px of a page %d px high" % (width, shown[1], shown[2]))
    if shown[3] > width:
        fail("at %d px the page is %d px wide" % (width, shown[3]))
    picture = base64.b64decode(driver.call("GET", driver.session + "/screenshot"))
    with open(png, "wb") as f:
        f.write(picture)


# The rendered charts: for each section, its SVG title, its bars with their
# tracks' lengths, and its table's cells.
LAYOUT = """
return Array.from(document.querySelectorAll('main section')).map(section => {
  const svg = section.querySelector('svg');
  const title = svg && svg.querySelector(':scope > title');
  const bars = Array.from(section.querySelectorAll('rect.bar')).map(bar => {
    const track = bar.previousElementSibling;
    const b = bar.getBoundingClientRect(), t = track.getBoundingClientRect();
    const columns = svg.classList.contains('columns');
    return {slot: bar.dataset.slot || bar.dataset.day || bar.dataset.month,
            period: bar.dataset.period,
            track: track.classList.contains('track'),
            length: columns ? b.height : b.width, full: columns ? t.height : t.width,
            start: columns ? t.bottom - b.bottom : b.left - t.left};
  });
  const rows = Array.from(section.querySelectorAll('tbody tr')).map(tr => ({
    slot: tr.dataset.slot || tr.dataset.day || tr.dataset.month,
    cells: Object.fromEntries(Array.from(tr.querySelectorAll('td[data-period], td[data-slot]'))
                                   .map(td => [td.dataset.period || td.dataset.slot,
                                               td.textContent]))}));
  return {id: section.id, role: svg && svg.getAttribute('role'),
          title: title ? title.textContent : '', bars: bars, rows: rows,
          caption: (section.querySelector('table caption') || {}).textContent};
});
"""

PERIODS = ("month", "year_to_date")


def check_log(entries, width):
    for entry in entries:
        if entry.get("level") in ("SEVERE", "WARNING"):
            fail("at %d px the browser's log says: %s" % (width, entry.get("message")))


def check_bars(where, drawn, figures, shares):
    """drawn: (row, period) to the bar; figures: (row, period) to the figure
    or None; shares: (row, period) to its share."""
    present = {k for k, v in figures.items() if v is not None}
    if set(drawn) != present:
        fail(where + ": bars for %s, figures for %s" % (sorted(drawn), sorted(present)))
    largest = max([v for v in shares.values() if v > 0], default=0)
    for key, bar in drawn.items():
        if not bar["track"] or bar["full"] <= 0:
            fail(where + ": the bar of %s has no track before it" % (key,))
        share = shares.get(key, 0)
        expected = bar["full"] * share / largest if share > 0 else 0
        if abs(bar["length"] - expected) > 1 or abs(bar["start"]) > 1:
            fail(where + ": the bar of %s is %.2f px of %.2f from %.2f, its share gives %.2f"
                 % (key, bar["length"], bar["full"], bar["start"], expected))


def iso_day(day):
    return day.isoformat()


def check_history(charts, days, history, width):
    """The charts of the history against --calls-per-day and --history."""
    by_id = {c["id"]: c for c in charts}
    runs = [e for e in history if e["event"] == "run"]
    if not runs:
        fail("the history has no run")
    last = datetime.datetime.strptime(runs[-1]["date"], "%m-%d-%Y").date()
    window = [iso_day(last - datetime.timedelta(days=n)) for n in range(59, -1, -1)]
    per_day = {d["date"]: d["calls"] for d in days}
    closings = {}
    for e in history:
        if e["event"] == "month_closed":
            closings[e["closed"]] = {s["slot"]: s["month"] for s in e["slots"]}
    latest = max(closings)
    year, month = int(latest[:4]), int(latest[5:])
    months = []
    for back in range(23, -1, -1):
        index = year * 12 + month - 1 - back
        months.append("%04d-%02d" % (index // 12, index % 12 + 1))
    calls_slot = next(s["slot"] for s in history[0]["slots"] if s["key"] == CALLS_KEY)
    calls = {m: closings[m][calls_slot] if m in closings else None for m in months}
    for chart_id, keys, figures in (("days", window, {d: per_day.get(d) for d in window}),
                                    ("months", months, calls)):
        where = "at %d px, chart %s" % (width, chart_id)
        chart = by_id.get(chart_id)
        if chart is None:
            fail(where + ": not on the page")
        if chart["role"] != "img" or not chart["title"].strip():
            fail(where + ": the SVG is no titled image")
        rows = {r["slot"]: r["cells"].get("calls") for r in chart["rows"]}
        wanted = {k: v for k, v in figures.items() if v is not None}
        if set(rows) != set(wanted) or any(float(rows[k]) != float(v) for k, v in wanted.items()):
            fail(where + ": the table holds %r, the history %r" % (rows, wanted))
        whole = sum(wanted.values())
        shares = {(k, "calls"): v / whole for k, v in wanted.items() if whole > 0}
        check_bars(where, {(b["slot"], b["period"]): b for b in chart["bars"]},
                   {(k, "calls"): v for k, v in figures.items()}, shares)
    closing = by_id.get("closing")
    if closing is None:
        fail("at %d px no table of closing figures" % width)
    shown = [r["slot"] for r in closing["rows"]]
    if shown != [m for m in reversed(months) if m in closings]:
        fail("closing figures for %s, closed months %s" % (shown, sorted(closings)))
    for row in closing["rows"]:
        for slot, cell in row["cells"].items():
            if float(cell) != float(closings[row["slot"]][int(slot)]):
                fail("closing figures of %s, slot %s: %r, the history %r"
                     % (row["slot"], slot, cell, closings[row["slot"]][int(slot)]))


HISTORY_CHARTS = {"days", "months", "closing"}


def check_charts(charts, document, width):
    by_slot = {s["slot"]: s for s in document["slots"]}
    calls_slot = next(s["slot"] for s in document["slots"] if s["key"] == CALLS_KEY)
    if not charts:
        fail("no charts")
    for chart in charts:
        if chart["id"] in HISTORY_CHARTS:
            continue
        where = "at %d px, chart %s" % (width, chart["id"])
        if chart["role"] != "img" or not chart["title"].strip():
            fail(where + ": the SVG is no titled image")
        if not chart["caption"]:
            fail(where + ": its table has no caption")
        slots = [int(r["slot"]) for r in chart["rows"]]
        for row in chart["rows"]:
            for period in PERIODS:
                shown = by_slot[int(row["slot"])][period]
                cell = row["cells"].get(period)
                if shown is None:
                    if cell != "\u2013":
                        fail(where + ": slot %s %s is absent, the table says %r"
                             % (row["slot"], period, cell))
                elif cell is None or float(cell) != float(shown):
                    fail(where + ": slot %s %s is %r, the table says %r"
                         % (row["slot"], period, shown, cell))
        shares = {}
        for period in PERIODS:
            if chart["id"] in PER_CALL_CHARTS:
                whole = by_slot[calls_slot][period]
            else:
                values = [by_slot[s][period] for s in slots]
                whole = None if None in values else sum(values)
            for s in slots:
                value = by_slot[s][period]
                if value is not None and whole and whole > 0:
                    shares[(s, period)] = value / whole
        drawn = {(int(b["slot"]), b["period"]): b for b in chart["bars"]}
        check_bars(where, drawn, {(s, p): by_slot[s][p] for s in slots for p in PERIODS}, shares)


def check(page, json_path, outdir, name, days_path=None, history_path=None):
    with open(json_path, encoding="utf-8") as f:
        document = json.load(f)
    days = history = None
    if days_path:
        with open(days_path, encoding="utf-8") as f:
            days = json.load(f)
        with open(history_path, encoding="utf-8") as f:
            history = json.load(f)
    profile = tempfile.mkdtemp(prefix="chart-page-")
    driver = Driver(profile)
    try:
        url = "file://" + os.path.abspath(page)
        for width in WIDTHS:
            show_at(driver, url, width, os.path.join(outdir, "%s-%d.png" % (name, width)))
            check_log(driver.browser_log(), width)
            charts = driver.run(LAYOUT)
            check_charts(charts, document, width)
            if history is not None:
                check_history(charts, days, history, width)
            elif any(c["id"] in HISTORY_CHARTS for c in charts):
                fail("charts of a history on a board without one")
        title = driver.call("GET", driver.session + "/title")
        heading = driver.run("return document.querySelector('h1').textContent")
        expected = document["board"] if document["board"] is not None else title
        if title != heading or title != expected:
            fail("title %r, heading %r, the board %r" % (title, heading, document["board"]))
    finally:
        driver.stop()
        shutil.rmtree(profile, ignore_errors=True)


def blocked(page, outdir):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        s.listen()
        port = s.getsockname()[1]
        spoiled = os.path.join(outdir, "blocked.html")
        with open(spoiled, "w", encoding="utf-8") as f:
            f.write(text.replace("</main>", "<img src=\"http://127.0.0.1:%d/x.png\"></main>"
                                 % port))
        profile = tempfile.mkdtemp(prefix="chart-page-")
        driver = Driver(profile)
        try:
            show_at(driver, "file://" + os.path.abspath(spoiled), WIDTHS[0],
                    os.path.join(outdir, "blocked.png"))
            entries = driver.browser_log()
            s.settimeout(0.5)
            try:
                s.accept()
                fail("the outside image was fetched")
            except socket.timeout:
                pass
        finally:
            driver.stop()
            shutil.rmtree(profile, ignore_errors=True)
    if not any(e.get("level") == "SEVERE" and "Content Security Policy" in e.get("message", "")
               for e in entries):
        fail("the blocked load is not in the browser's log: %r" % entries)


class Tables(html.parser.HTMLParser):
    """The captions and the body rows (each a list of cell texts) of the
    page's tables."""

    def __init__(self):
        super().__init__()
        self.captions, self.rows, self.cell = [], [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag in ("th", "td", "caption"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("th", "td"):
            self.row.append(self.cell)
        elif tag == "caption":
            self.captions.append(self.cell)
        elif tag == "tr" and self.row and not any(c in ("Month", "Share") for c in self.row):
            self.rows.append(self.row)
        if tag in ("th", "td", "caption"):
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def text(page):
    with open(page, encoding="utf-8") as f:
        tables = Tables()
        tables.feed(f.read())
    dump = subprocess.run(["w3m", "-dump", "-cols", "200", "-T", "text/html", "-O", "UTF-8",
                           page], capture_output=True, timeout=CALL_LIMIT, check=True,
                          env=dict(os.environ, LANG="C.UTF-8")).stdout.decode("utf-8")
    lines = dump.splitlines()
    if not tables.rows:
        fail("the page has no table rows")
    for caption in tables.captions:
        if caption not in lines and caption not in [line.strip() for line in lines]:
            fail("w3m shows no caption %r" % caption)
    for row in tables.rows:
        words = [w for cell in row for w in cell.split()]
        pattern = re.compile(r"(^|\s)" + r"\s+".join(re.escape(w) for w in words) + r"(\s|$)")
        if not any(pattern.search(line) for line in lines):
            fail("w3m shows no line %r" % " ".join(words))


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(*sys.argv[2:])
    elif sys.argv[1] == "text":
        text(*sys.argv[2:])
    elif sys.argv[1] == "blocked":
        blocked(*sys.argv[2:])
    else:
        fail("unknown command " + sys.argv[1])
    print("ok")
