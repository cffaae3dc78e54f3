// index.html of the web page: one file with its style and script inside, that
// reads its data from entries.js beside it and asks nothing of the network.
//
// The list is drawn a screenful at a time: the entries that pass the search,
// in the order chosen, with a heading row before each area's, are kept as one
// array of numbers with the top of each row worked out from its number of
// lines, and only the rows in view (and a few around them) are in the table.
// Every text of the data goes into the page through textContent.
#include "export/web_page.h"

namespace koram {

namespace {

// The raw string keeps each backslash as typed, so \0, \n and \25b2 reach the browser as written
// and no real NUL cuts the view short. Row heights are stated in both the style and the script:
// --line is 17px and LINE is 17, and PAD is the two 2px paddings plus the 1px border. A three-line
// description thus takes 3 * 17 + 5 = 56 pixels. If one side changes alone, top[] no longer
// matches the rows on screen and scrolling drifts. entries.js must load before the inline script,
// which reads KORAM_LISTS once at its start.
constexpr std::string_view PAGE = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'self' 'unsafe-inline'; style-src 'unsafe-inline'">
<title>File areas</title>
<style>
:root { --line: 17px; }
body { margin: 0; font: 14px/var(--line) "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace;
       background: #000080; color: #e0e0e0; }
header { position: sticky; top: 0; z-index: 2; background: #000060; padding: 8px 12px;
         display: flex; flex-wrap: wrap; gap: 8px 16px; align-items: center; }
header h1 { font-size: 18px; margin: 0; color: #ffff55; }
header input { font: inherit; width: 24em; max-width: 90vw; padding: 3px 6px; }
header .note { color: #a0a0c0; }
a { color: #55ffff; }
table { border-spacing: 0; width: 100%; table-layout: fixed; }
th, td { padding: 2px 8px; border-bottom: 1px solid #202090; text-align: left;
         vertical-align: top; white-space: pre; overflow: hidden; }
thead th { position: sticky; top: var(--header); z-index: 1; background: #0000a8; color: #ffff55;
           cursor: pointer; user-select: none; }
thead th.plain { cursor: default; }
thead th[aria-sort="ascending"]::after { content: " \25b2"; }
thead th[aria-sort="descending"]::after { content: " \25bc"; }
col.name { width: 14ch; } col.size { width: 13ch; } col.date { width: 12ch; }
td.size { text-align: right; }
tr.area th { background: #000060; color: #55ff55; font-weight: bold; cursor: default; }
tr.pad td { padding: 0; border: 0; }
#empty { padding: 12px; }
</style>
</head>
<body>
<header>
<h1>File areas</h1>
<input type="search" id="q" placeholder="Search names and descriptions" aria-label="Search names and descriptions" autocomplete="off">
<span><output id="count" for="q">0</output> files</span>
<span class="note" id="about"></span>
</header>
<main>
<table>
<colgroup><col class="name"><col class="size"><col class="date"><col class="description"></colgroup>
<thead><tr>
<th data-key="name" aria-sort="none" tabindex="0">Name</th>
<th data-key="size" aria-sort="none" tabindex="0">Size</th>
<th data-key="date" aria-sort="none" tabindex="0">Date</th>
<th class="plain">Description</th>
</tr></thead>
<tbody id="rows"></tbody>
</table>
<p id="empty" hidden>No files match.</p>
<noscript><p>The list needs JavaScript.</p></noscript>
</main>
<script src="entries.js"></script>
<script>
"use strict";
(function () {
  performance.mark("koram-data");
  var data = window.KORAM_LISTS;
  var rowsEl = document.getElementById("rows");
  var input = document.getElementById("q");
  var countEl = document.getElementById("count");
  var emptyEl = document.getElementById("empty");
  if (!data) {
    emptyEl.textContent = "entries.js is missing beside this page.";
    emptyEl.hidden = false;
    return;
  }
  var LINE = 17, PAD = 5, AREA_ROW = 22, OVERSCAN = 8;

  // The entries of every area in one set of arrays, area after area.
  var areas = data.areas, total = 0, a, i;
  for (a = 0; a < areas.length; a++) total += areas[a].entries.length;
  var area = new Int32Array(total), lines = new Uint16Array(total);
  var rec = new Array(total), nameKey = null;
  var n = 0;
  for (a = 0; a < areas.length; a++) {
    var list = areas[a].entries;
    for (i = 0; i < list.length; i++, n++) {
      var e = list[i], d = e[3], l = 1;
      for (var k = d.indexOf("\n"); k >= 0; k = d.indexOf("\n", k + 1)) l++;
      area[n] = a; lines[n] = l; rec[n] = e;
    }
  }

  // What a search looks in: every entry's name and description in lower
  // case, one after another in one text, each behind a NUL (which no search
  // holds, so no match runs from one entry into the next); starts[j] is where
  // entry j's part begins. Made once, when the list is on the screen.
  var hay = null, starts = null, found = new Uint8Array(total);
  function haystack() {
    if (hay !== null) return;
    var parts = new Array(total);
    for (var j = 0; j < total; j++) parts[j] = rec[j][0] + "\n" + rec[j][3];
    hay = ("\0" + parts.join("\0")).toLowerCase();
    starts = new Int32Array(total + 1);
    var at = 0;
    for (j = 0; j < total; j++) { starts[j] = at; at = hay.indexOf("\0", at + 1); }
    starts[total] = hay.length;
  }
  // Marks in found the entries that hold text; answers how many.
  function search(text) {
    haystack();
    found.fill(0);
    var hits = 0, e = 0, at = hay.indexOf(text);
    while (at >= 0) {
      while (starts[e + 1] <= at) e++;
      found[e] = 1;
      hits++;
      // On to the next entry.
      at = e + 1 < total ? hay.indexOf(text, starts[e + 1]) : -1;
    }
    return hits;
  }

  var sortKey = "", sortDir = 1, orders = {};
  // The entries in the order asked for, each area's own kept together.
  function order() {
    var name = sortKey ? sortKey + sortDir : "";
    if (orders[name]) return orders[name];
    var o = new Int32Array(total);
    for (var j = 0; j < total; j++) o[j] = j;
    if (sortKey) {
      var col = sortKey === "name" ? 0 : sortKey === "size" ? 1 : 2, dir = sortDir;
      if (col === 0 && !nameKey) {
        nameKey = new Array(total);
        for (var m = 0; m < total; m++) nameKey[m] = rec[m][0].toUpperCase();
      }
      var arr = Array.prototype.slice.call(o);
      arr.sort(function (x, y) {
        if (area[x] !== area[y]) return area[x] - area[y];
        var p, q;
        if (col === 0) { p = nameKey[x]; q = nameKey[y]; }
        else { p = rec[x][col]; q = rec[y][col]; }
        // Entries without a size or date come last either way.
        if (p === null || q === null) {
          if (p !== q) return p === null ? 1 : -1;
        } else if (p !== q) {
          return (p < q ? -1 : 1) * dir;
        }
        return x - y;
      });
      o = Int32Array.from(arr);
    }
    orders[name] = o;
    return o;
  }

  // The rows shown: an entry's number, or -1 - a for the heading of area a;
  // top[r] is where row r starts.
  var rowsAll = new Int32Array(total + areas.length);
  var topAll = new Float64Array(total + areas.length + 1);
  var shown = rowsAll.subarray(0, 0), top = topAll;
  function rowHeight(code) { return code < 0 ? AREA_ROW : lines[code] * LINE + PAD; }

  function filter() {
    var text = input.value.trim().toLowerCase();
    var o = order();
    var out = rowsAll, r = 0, last = -1, count = 0;
    if (!text) {
      // Every area, an empty one too, under its heading.
      var at = 0;
      for (var b = 0; b < areas.length; b++) {
        out[r++] = -1 - b;
        for (var c = areas[b].entries.length; c > 0; c--) out[r++] = o[at++];
      }
      count = total;
    } else if (search(text) > 0) {
      for (var j = 0; j < total; j++) {
        var x = o[j];
        if (!found[x]) continue;
        if (area[x] !== last) { last = area[x]; out[r++] = -1 - last; }
        out[r++] = x;
        count++;
      }
    }
    shown = out.subarray(0, r);
    for (var s = 0; s < r; s++) top[s + 1] = top[s] + rowHeight(out[s]);
    countEl.textContent = String(count);
    emptyEl.hidden = count > 0;
    drawn = -1;
    draw();
  }

  function group(v) { return String(v).replace(/\B(?=(\d{3})+(?!\d))/g, ","); }

  function cell(tr, tag, cls, text) {
    var c = document.createElement(tag);
    if (cls) c.className = cls;
    if (text !== undefined) c.textContent = text;
    tr.appendChild(c);
    return c;
  }

  function areaRow(b) {
    var ar = areas[b], tr = document.createElement("tr");
    tr.className = "area";
    var words = ar.has_list ? (ar.files ? group(ar.files) + (ar.files === 1 ? " file, " : " files, ") +
        group(ar.bytes) + " bytes" : "No files") : "No list";
    var th = cell(tr, "th", "", "Area " + ar.number + "  " + ar.description + "  (" + words + ")");
    th.colSpan = 4;
    tr.style.height = AREA_ROW + "px";
    return tr;
  }

  function entryRow(x) {
    var e = rec[x], tr = document.createElement("tr");
    tr.className = "entry";
    var nameCell = cell(tr, "td", "name");
    var base = areas[area[x]].url;
    if (base !== undefined && e[5] !== undefined) {
      var link = document.createElement("a");
      link.href = base + e[5];
      link.textContent = e[0];
      nameCell.appendChild(link);
    } else {
      nameCell.textContent = e[0];
    }
    cell(tr, "td", "size", e[4] ? "OFFLINE" : e[1] === null ? "" : group(e[1]));
    cell(tr, "td", "date", e[2] === null ? "" : e[2]);
    cell(tr, "td", "description", e[3]);
    tr.style.height = rowHeight(x) + "px";
    return tr;
  }

  function pad(height) {
    var tr = document.createElement("tr");
    tr.className = "pad";
    tr.style.height = height + "px";
    var td = cell(tr, "td");
    td.colSpan = 4;
    return tr;
  }

  // The first row whose bottom is below y.
  function rowAt(y) {
    var lo = 0, hi = shown.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (top[mid + 1] <= y) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  var drawn = -1, drawnEnd = -1, pending = false;
  function draw() {
    pending = false;
    var bodyTop = rowsEl.getBoundingClientRect().top + window.scrollY;
    var y = window.scrollY - bodyTop;
    var first = Math.max(0, rowAt(y) - OVERSCAN);
    var end = Math.min(shown.length, rowAt(y + window.innerHeight) + 1 + OVERSCAN);
    if (first === drawn && end === drawnEnd) return;
    drawn = first; drawnEnd = end;
    var frag = document.createDocumentFragment();
    if (top[first] > 0) frag.appendChild(pad(top[first]));
    for (var r = first; r < end; r++) {
      var code = shown[r];
      frag.appendChild(code < 0 ? areaRow(-1 - code) : entryRow(code));
    }
    var below = top[shown.length] - top[end];
    if (below > 0) frag.appendChild(pad(below));
    rowsEl.replaceChildren(frag);
  }
  function later() {
    if (!pending) { pending = true; window.requestAnimationFrame(draw); }
  }

  var heads = document.querySelectorAll("thead th[data-key]");
  function sortBy(key) {
    if (sortKey === key) sortDir = -sortDir; else { sortKey = key; sortDir = 1; }
    for (var j = 0; j < heads.length; j++) {
      var th = heads[j];
      th.setAttribute("aria-sort", th.dataset.key !== sortKey ? "none" :
                      sortDir > 0 ? "ascending" : "descending");
    }
    filter();
  }
  for (var j = 0; j < heads.length; j++) {
    heads[j].addEventListener("click", function (ev) { sortBy(ev.currentTarget.dataset.key); });
    heads[j].addEventListener("keydown", function (ev) {
      if (ev.key === "Enter" || ev.key === " ") { ev.preventDefault(); sortBy(ev.currentTarget.dataset.key); }
    });
  }

  // The search stands in the address too, so a search can be passed on.
  function remember() {
    try {
      var url = new URL(window.location.href);
      if (input.value) url.searchParams.set("q", input.value); else url.searchParams.delete("q");
      window.history.replaceState(null, "", url.href);
    } catch (err) { /* a page from disk may not change its address */ }
  }
  input.addEventListener("input", function () { filter(); remember(); });

  function headerHeight() {
    document.documentElement.style.setProperty("--header",
        document.querySelector("header").getBoundingClientRect().height + "px");
  }
  window.addEventListener("scroll", later, { passive: true });
  window.addEventListener("resize", function () { headerHeight(); drawn = -1; later(); });

  var about = "Made " + data.generated.replace("T", " ");
  document.getElementById("about").textContent = about;
  var q = new URLSearchParams(window.location.search).get("q");
  if (q) input.value = q;
  headerHeight();
  filter();
  input.focus();
  performance.mark("koram-ready");
  // What the search looks in is made once the list is on the screen, so the
  // first key typed does not wait for it.
  window.requestAnimationFrame(function () { window.setTimeout(haystack, 0); });
})();
</script>
</body>
</html>
)page";

}  // namespace

// The view points into static storage, so it stays valid for the whole run and nothing is copied.
// It spans the doctype to the newline after the closing html tag, and the tests compare the
// written index.html with exactly these bytes. They also search the text for "http:", "https:",
// "//cdn" and "innerHTML", so even a comment inside the page that holds one of these makes a test
// fail.
std::string_view web_page_source() { return PAGE; }

}  // namespace koram
