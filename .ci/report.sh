#!/usr/bin/env bash
# Renders `qvprobe scan --report` of tests/data in Debian's headless Chromium:
# the page must draw (the screenshot is not blank) and every number in its DOM
# must equal the JSON summary's. Where Chromium cannot be installed the stage
# fails in CI (QV_CI=1, as .ci/run sets it) and is skipped, saying so, elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-report
OUT=$BUILD/report

. scripts/packages
if ! command -v chromium >/dev/null 2>&1 || ! command -v python3 >/dev/null 2>&1; then
    qv_install report >/dev/null 2>&1 || true
fi
for tool in chromium python3; do
    command -v "$tool" >/dev/null 2>&1 && continue
    if [ "${QV_CI:-0}" = 1 ]; then
        echo "report: FAILED: $tool cannot be installed here (apt-get install $tool failed)" >&2
        exit 1
    fi
    echo "report: SKIPPED: $tool cannot be installed here (apt-get install $tool failed)"
    exit 0
done
qv_install build

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
    -DQV_WERROR="${QV_WERROR:-OFF}" >/dev/null
cmake --build "$BUILD" --target qvprobe -j4

rm -rf "$OUT" && mkdir -p "$OUT"
# Exit 1 only says that some fixture is not media (the noise files are not).
status=0
"$BUILD/qvprobe" scan --quiet --jobs 4 --summary "$OUT/summary.json" \
    --report "$OUT/report.html" tests/data >"$OUT/lines.json" || status=$?
if [ "$status" -gt 1 ]; then
    echo "report: qvprobe scan failed with $status" >&2
    exit 1
fi

# Chromium refuses to run as root with its sandbox on.
browser=(chromium --headless --disable-gpu --hide-scrollbars --window-size=1200,1600)
[ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)
page="file://$PWD/$OUT/report.html"
"${browser[@]}" --screenshot="$OUT/screenshot.png" "$page" >/dev/null 2>&1
"${browser[@]}" --dump-dom "$page" >"$OUT/dom.html" 2>/dev/null

python3 - "$OUT/summary.json" "$OUT/dom.html" "$OUT/screenshot.png" <<'PY'
import json, re, struct, sys, zlib
from html.parser import HTMLParser

summary_path, dom_path, shot_path = sys.argv[1:4]
summary = json.load(open(summary_path, encoding="utf-8"))
failures = []

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.totals, self.groups, self.lists, self.bars = {}, {}, {}, {}
        self.group = None
        self.total = None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "section" and "data-group" in a:
            self.group = a["data-group"]
            self.groups[self.group] = {}
            self.bars[self.group] = 0
        elif tag == "section" and "data-list" in a:
            self.lists[a["data-list"]] = int(a["data-count"])
            self.group = None
        elif tag == "details" and self.group and "data-key" in a:
            self.groups[self.group][a["data-key"]] = int(a["data-count"])
        elif tag == "rect" and self.group:
            self.bars[self.group] += 1
        elif tag == "td" and "data-total" in a:
            self.total = a["data-total"]
    def handle_data(self, data):
        if self.total:
            self.totals[self.total] = data.strip()
            self.total = None

page = Page()
page.feed(open(dom_path, encoding="utf-8").read())

# The page writes numbers for people: "12,345"; "3.4 MiB (3,567,890 bytes)";
# "12.35 s" or "1:02:03 (3,723.40 s)". Each is read back to the JSON's number.
COUNT = r"\d{1,3}(?:,\d{3})*"
UNITS = {"KiB": 1 << 10, "MiB": 1 << 20, "GiB": 1 << 30, "TiB": 1 << 40}

def count(text):
    return int(text.replace(",", "")) if re.fullmatch(COUNT, text or "") else None

def size(text):
    m = re.fullmatch(rf"({COUNT}) bytes?|(\d+\.\d) ([KMGT]iB) \(({COUNT}) bytes\)", text or "")
    if not m:
        return None
    if m[1]:
        return count(m[1]) if count(m[1]) < 1024 else None
    exact = count(m[4])
    # The unit is the largest under the size, the figure rounded to a tenth.
    unit = UNITS[m[3]]
    if not (unit <= exact < unit * 1024 or m[3] == "TiB") or abs(float(m[2]) - exact / unit) > 0.051:
        return None
    return exact

def seconds(text):
    m = re.fullmatch(rf"({COUNT}\.\d\d) s|(?:(\d+):)?(\d+):(\d\d) \(({COUNT}\.\d\d) s\)", text or "")
    if not m:
        return None
    if m[1]:
        exact = float(m[1].replace(",", ""))
        return exact if exact < 60 else None
    exact = float(m[5].replace(",", ""))
    clock = int(m[2] or 0) * 3600 + int(m[3]) * 60 + int(m[4])
    return exact if exact >= 60 and abs(clock - exact) <= 0.5 else None

for key in ("files", "recognised", "notRecognised", "unreadable", "folders", "jobs"):
    if count(page.totals.get(key)) != summary[key]:
        failures.append(f"{key}: page {page.totals.get(key)}, summary {summary[key]}")
if size(page.totals.get("bytesRead")) != summary["bytesRead"]:
    failures.append(f"bytesRead: page {page.totals.get('bytesRead')}, summary {summary['bytesRead']}")
shown = seconds(page.totals.get("seconds"))
if shown is None or abs(shown - summary["seconds"]) > 0.006:
    failures.append(f"seconds: page {page.totals.get('seconds')}, summary {summary['seconds']}")
for group in ("byClass", "byProfile", "byMimeType", "byCodec", "byParser"):
    if page.groups.get(group) != summary[group]:
        failures.append(f"{group}: page {page.groups.get(group)}, summary {summary[group]}")
    if page.bars.get(group) != len(summary[group]):
        failures.append(f"{group}: {page.bars.get(group)} bars for {len(summary[group])} values")
for key in ("notRecognisedFiles", "unreadableFiles", "skipped"):
    # The summary lists the first files of each reason and counts the rest.
    total = len(summary[key]) + summary.get(key + "Unlisted", 0)
    if page.lists.get(key) != total:
        failures.append(f"{key}: page {page.lists.get(key)}, summary {total}")

def pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG, unfiltered (ISO/IEC 15948, 9)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6), f"PNG depth {depth} colour {colour}"
    step = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1: line[i] = (line[i] + left) & 255
            elif kind == 2: line[i] = (line[i] + up) & 255
            elif kind == 3: line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return rows, step

rows, step = pixels(shot_path)
colours, inked, total = set(), 0, 0
for row in rows[::4]:
    for x in range(0, len(row), step * 4):
        rgb = row[x:x + 3]
        colours.add(rgb)
        total += 1
        inked += rgb != b"\xff\xff\xff"
share = inked / max(total, 1)
# Text and bars cover a few per cent of the page; a blank or failed render none.
if len(colours) < 3 or share < 0.01:
    failures.append(f"the screenshot looks blank: {len(colours)} colours, {share:.2%} inked")

if failures:
    print("report: FAILED")
    for failure in failures:
        print("  " + failure)
    sys.exit(1)
print(f"report: the page shows the summary's numbers ({summary['files']} files, "
      f"{sum(len(summary[g]) for g in ('byClass', 'byProfile', 'byMimeType', 'byCodec', 'byParser'))} bars); "
      f"screenshot {len(colours)} colours, {share:.1%} inked")
PY
