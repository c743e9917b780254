"""Reads tallystats' output with real parsers: Python's json and csv, and the
Prometheus client library's parser, the one node_exporter's format is written
for. Exits 1 with a message on the first difference.

  read_figures.py formats JSON CSV PROM [STATS.DAT]
      the three agree, the JSON has the documented schema, and the stored
      figures are the statistics file's values as float32
  read_figures.py history HISTORY.CSV HISTORY.JSON DAYS.CSV DAYS.JSON CALLS PROM
      the history's csv and json hold the same events and figures, the calls
      per day agree and add up to CALLS, and the metrics show the last run
      row's figures and the last closed month's and year's
  read_figures.py scrape URL PROM...
      the exporter at URL serves every sample of the files, as numbers
"""
import csv
import json
import struct
import sys
import time
import urllib.request

from prometheus_client.parser import text_string_to_metric_families

FIGURES = ["month", "year_to_date", "stored_month", "stored_year_to_date"]
FAMILIES = {"logtally_slot_" + name: name for name in FIGURES}


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def f32(value):
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def check_schema(document):
    expected = {"schema_version": int, "board": (str, type(None)),
                "statistics_file_updated": (str, type(None)), "save_mode": (str, type(None)),
                "month_shown": bool, "year_to_date_shown": bool, "note": (str, type(None)),
                "slots": list}
    if set(document) != set(expected):
        fail("top-level members %s" % sorted(document))
    for name, kind in expected.items():
        if not isinstance(document[name], kind):
            fail("%s is %r" % (name, document[name]))
    if document["schema_version"] != 1:
        fail("schema_version %r" % document["schema_version"])
    updated = document["statistics_file_updated"]
    if updated is not None:
        time.strptime(updated, "%Y-%m-%dT%H:%M:%SZ")
    slots = document["slots"]
    if [s.get("slot") for s in slots] != list(range(1, 71)):
        fail("slots are not 1 to 70")
    for s in slots:
        if set(s) != {"slot", "key"} | set(FIGURES):
            fail("slot %d members %s" % (s["slot"], sorted(s)))
        for name in FIGURES:
            value = s[name]
            if value is None and name.startswith("stored"):
                fail("slot %d %s is null" % (s["slot"], name))
            if value is not None and (isinstance(value, bool) or
                                      not isinstance(value, (int, float))):
                fail("slot %d %s is %r" % (s["slot"], name, value))
        shown = {"month": document["month_shown"], "year_to_date": document["year_to_date_shown"]}
        for name, given in shown.items():
            if (s[name] is not None) != given:
                fail("slot %d %s against %s_shown" % (s["slot"], name, name))


def figures_of_json(document):
    return {(s["slot"], s["key"]): {n: s[n] for n in FIGURES} for s in document["slots"]}


def figures_of_csv(text):
    rows = list(csv.reader(text.splitlines(keepends=True), strict=True))
    if rows[0] != ["slot", "key"] + FIGURES:
        fail("csv header %r" % rows[0])
    if len(rows) != 71:
        fail("csv has %d rows" % len(rows))
    return {(int(r[0]), r[1]): {n: (float(v) if v != "" else None) for n, v in zip(FIGURES, r[2:])}
            for r in rows[1:]}


def samples_of_metrics(text, ours=True):
    samples = []
    for family in text_string_to_metric_families(text):
        if ours and family.type != "gauge":
            fail("%s is a %s" % (family.name, family.type))
        for sample in family.samples:
            if sample.timestamp is not None:
                fail("%s has a timestamp" % sample.name)
            samples.append((sample.name, tuple(sorted(sample.labels.items())), sample.value))
    return samples


def figures_of_metrics(text):
    figures = {}
    for name, labels, value in samples_of_metrics(text):
        labels = dict(labels)
        if name in FAMILIES:
            slot = figures.setdefault((int(labels["slot"]), labels["key"]),
                                      {n: None for n in FIGURES})
            slot[FAMILIES[name]] = value
    return figures


def same(a, b):
    return (a is None and b is None) or (a is not None and b is not None and f32(a) == f32(b))


def formats(json_path, csv_path, prom_path, stats_path=None):
    with open(json_path, encoding="utf-8") as f:
        document = json.load(f)
    check_schema(document)
    with open(csv_path, encoding="utf-8", newline="") as f:
        text = f.read()
    if not text.endswith("\r\n") or "\n" in text.replace("\r\n", ""):
        fail("csv line ends are not CR LF")
    with open(prom_path, encoding="utf-8") as f:
        metrics = f.read()
    from_json = figures_of_json(document)
    for name, other in (("csv", figures_of_csv(text)), ("metrics", figures_of_metrics(metrics))):
        if set(other) != set(from_json):
            fail("%s has other slots or keys than the json" % name)
        for slot, values in from_json.items():
            for n in FIGURES:
                if not same(values[n], other[slot][n]):
                    fail("slot %s %s: json %r, %s %r" % (slot, n, values[n], name, other[slot][n]))
    if stats_path:
        with open(stats_path, encoding="latin-1", newline="") as f:
            lines = f.read().split("\r\n")
        for (slot, _), values in from_json.items():
            month, year = lines[slot - 1].split()[:2]
            for stored, text_value in (("stored_month", month), ("stored_year_to_date", year)):
                if f32(values[stored]) != f32(text_value):
                    fail("slot %d %s %r, the file %r" % (slot, stored, values[stored], text_value))


def history(csv_path, json_path, days_csv_path, days_json_path, calls, prom_path):
    with open(csv_path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f, strict=True))
    with open(json_path, encoding="utf-8") as f:
        events = json.load(f)
    if not isinstance(events, list) or len(events) != len(rows) or not rows:
        fail("csv has %d rows, json %r" % (len(rows), type(events)))
    for row, event in zip(rows, events):
        for name in ("date", "time", "event", "save_mode"):
            if row[name] != event[name]:
                fail("%s: csv %r, json %r" % (name, row[name], event[name]))
        if (row["closed"] or None) != event["closed"]:
            fail("closed: csv %r, json %r" % (row["closed"], event["closed"]))
        if [s["slot"] for s in event["slots"]] != list(range(1, 71)):
            fail("json slots are not 1 to 70")
        for s in event["slots"]:
            for figure in ("month", "year_to_date"):
                if f32(row[s["key"] + "_" + figure]) != f32(s[figure]):
                    fail("%s %s %s: csv %r, json %r" % (row["date"], s["key"], figure,
                                                        row[s["key"] + "_" + figure], s[figure]))
    with open(days_csv_path, encoding="utf-8", newline="") as f:
        days = list(csv.DictReader(f, strict=True))
    with open(days_json_path, encoding="utf-8") as f:
        days_json = json.load(f)
    if [(d["date"], f32(d["calls"])) for d in days] != \
            [(d["date"], f32(d["calls"])) for d in days_json]:
        fail("calls per day: csv %r, json %r" % (days, days_json))
    for d in days:
        time.strptime(d["date"], "%Y-%m-%d")
    if sum(float(d["calls"]) for d in days) != float(calls):
        fail("calls per day add up to %r, not %s" % (sum(float(d["calls"]) for d in days), calls))
    with open(prom_path, encoding="utf-8") as f:
        samples = samples_of_metrics(f.read())
    last = {name: None for name in ("run", "month_closed", "year_closed")}
    for event in events:
        last[event["event"]] = event
    wanted = {("logtally_slot_month", "run", "month"), ("logtally_slot_year_to_date", "run",
                                                        "year_to_date"),
              ("logtally_closed_month", "month_closed", "month"),
              ("logtally_closed_year", "year_closed", "year_to_date")}
    for family, event_name, figure in wanted:
        event = last[event_name]
        got = {dict(labels)["key"]: (value, dict(labels).get("closed"))
               for name, labels, value in samples if name == family}
        if event is None:
            if got:
                fail("%s without a %s row" % (family, event_name))
            continue
        for s in event["slots"]:
            value, closed = got.get(s["key"], (None, None))
            if value is None or f32(value) != f32(s[figure]):
                fail("%s %s: %r, the history %r" % (family, s["key"], value, s[figure]))
            if event_name != "run" and closed != event["closed"]:
                fail("%s closed=%r, the history %r" % (family, closed, event["closed"]))
    stamps = [value for name, _, value in samples
              if name == "logtally_last_complete_run_timestamp_seconds"]
    expected = time.mktime(time.strptime(last["run"]["time"][:19], "%Y-%m-%dT%H:%M:%S"))
    offset = int(last["run"]["time"][20:22]) * 3600 + int(last["run"]["time"][23:25]) * 60
    expected = calendar_seconds(last["run"]["time"][:19]) - \
        (offset if last["run"]["time"][19] == "+" else -offset)
    if stamps != [expected]:
        fail("last complete run %r, the history's time %r" % (stamps, last["run"]["time"]))


def calendar_seconds(text):
    import calendar
    return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%S"))


def scrape(url, prom_paths):
    deadline = time.monotonic() + 20
    while True:
        try:
            with urllib.request.urlopen(url, timeout=5) as response:
                served = response.read().decode("utf-8")
            break
        except OSError:
            if time.monotonic() > deadline:
                fail("no answer from " + url)
            time.sleep(0.1)
    got = {(name, labels): value for name, labels, value in samples_of_metrics(served, False)}
    for path in prom_paths:
        with open(path, encoding="utf-8") as f:
            for name, labels, value in samples_of_metrics(f.read()):
                if got.get((name, labels)) != value:
                    fail("%s %s: the file %r, served %r" % (name, dict(labels), value,
                                                            got.get((name, labels))))


if __name__ == "__main__":
    if sys.argv[1] == "formats":
        formats(*sys.argv[2:])
    elif sys.argv[1] == "history":
        history(*sys.argv[2:])
    elif sys.argv[1] == "scrape":
        scrape(sys.argv[2], sys.argv[3:])
    else:
        fail("unknown command " + sys.argv[1])
    print("ok")
