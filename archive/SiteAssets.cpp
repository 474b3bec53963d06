/*
 * Builds the site's fixed shared files, each once: the style sheet, the search page and the search
 * script. Each is kept in a function-local static string and returned by reference, so only the
 * first call pays for the concatenation. The search page loads the script, then the group list,
 * then calls TS.start. The script reads the index through the TS.words and TS.chunk calls that
 * ShardScript and SearchBlockIndex write out, and takes the shard count, chunk size and block size
 * from the same constants. The page's element ids, the sheet's class names and the script's
 * formats must therefore change together.
 */
#include "archive/SiteAssets.h"

#include "archive/SearchBlock.h"
#include "archive/SiteText.h"

namespace tessaly::archive {

// Returns a reference to a static, so the text lasts for the rest of the program and is built on
// the first call only. C++ runs that first initialization once, even when several threads call at
// the same moment.
const std::string& StyleSheet() {
    // The raw string, with CSS as its delimiter, holds the sheet exactly as written. The rules for
    // form.search, ol.results (with .meta, .excerpt and mark), p.pager, p.syntax and the classes
    // unknown and conv style elements that the search page and its script create. The script sets
    // those class names by hand, so renaming one here means renaming it in the script as well.
    static const std::string css =
        R"CSS(body { font: 15px/1.45 "DejaVu Sans", Arial, sans-serif; margin: 0; color: #1d2330; background: #f6f7f9; }
nav.top { background: #3b2a6e; padding: 8px 24px; }
nav.top a { color: #fff; margin-right: 18px; text-decoration: none; font-weight: bold; }
main { max-width: 1100px; margin: 0 auto; padding: 12px 24px 24px; }
h1 { font-size: 24px; margin: 12px 0 6px; }
h2 { font-size: 18px; margin: 20px 0 6px; }
a { color: #3346a8; }
table.list { border-collapse: collapse; width: 100%; background: #fff; }
table.list th { text-align: left; background: #e8e9f0; padding: 5px 8px; font-size: 13px; }
table.list td { border-top: 1px solid #e3e4ea; padding: 4px 8px; vertical-align: top; }
table.list td.num, table.list th.num { text-align: right; white-space: nowrap; }
td.date { white-space: nowrap; color: #555; }
.unknown { color: #8a8f99; font-style: italic; }
.purged { color: #8a8f99; }
p.summary { color: #444; }
table.months td { text-align: center; padding: 3px 6px; }
table.months td.empty { color: #c3c6cf; }
ul.pages { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 6px; }
ul.pages li a { display: inline-block; background: #fff; border: 1px solid #d5d7e0; padding: 2px 8px; border-radius: 4px; text-decoration: none; }
ul.tree { list-style: none; padding-left: 18px; }
ul.tree li.folder > span { font-weight: bold; }
span.size { color: #666; font-size: 13px; margin-left: 8px; }
div.grid { display: flex; flex-wrap: wrap; gap: 12px; }
figure.thumb { margin: 0; width: 170px; background: #fff; border: 1px solid #dde; padding: 6px; text-align: center; }
figure.thumb img { max-width: 160px; max-height: 120px; }
figure.thumb figcaption { font-size: 12px; word-break: break-all; }
div.noimage { width: 160px; height: 90px; line-height: 90px; background: #eceef3; color: #8a8f99; font-size: 12px; margin: 0 auto; }
img.small { max-height: 36px; vertical-align: middle; margin-right: 6px; }
form.search input[type=search] { font-size: 16px; padding: 5px 8px; width: 60%; }
form.search button { font-size: 16px; padding: 5px 14px; }
ol.results li { margin: 6px 0; background: #fff; padding: 6px 10px; border: 1px solid #e3e4ea; }
ol.results .meta { color: #555; font-size: 13px; }
ol.results .excerpt { margin: 4px 0 0; color: #333; font-size: 14px; }
ol.results mark { background: #ffe58a; padding: 0 1px; }
form.search select { font-size: 14px; padding: 4px; }
p.pager a, p.pager span { margin-right: 14px; }
p.syntax { color: #555; font-size: 13px; }
article.message { background: #fff; border: 1px solid #e3e4ea; margin: 10px 0; padding: 8px 12px; }
article.message .meta { color: #555; font-size: 13px; }
article.message .meta a { margin-left: 10px; }
div.text { white-space: pre-wrap; font-family: "DejaVu Sans Mono", monospace; font-size: 13px; margin-top: 6px; overflow-wrap: anywhere; }
div.text details { color: #5a6070; }
div.text summary { cursor: pointer; font-family: "DejaVu Sans", Arial, sans-serif; }
p.convnav a, p.convnav span { margin-right: 14px; }
ul.attachments { list-style: none; padding: 0; margin: 6px 0; }
ul.attachments li { margin: 3px 0; }
a.conv { font-size: 12px; color: #6a7088; margin-left: 6px; }
footer { text-align: center; color: #8a8f99; font-size: 12px; padding: 16px; }
)CSS";
    // The reference stays valid for every caller, because nothing changes the string after it is
    // built.
    return css;
}

// A fixed form that the search script fills in and reads back, wrapped in the site's shared head
// and foot.
const std::string& SearchPage() {
    // The string is built once from PageHead, the raw HTML and PageFoot. The script looks up the
    // ids form, q, group, sort, status, results and pager with getElementById, so renaming one
    // breaks the search. The scripts run in order: search.js defines TS, then search/groups.js
    // runs, then the inline TS.start(). That call fills the group select from whatever list
    // TS.groups holds by then. If it ran earlier, the select would offer only All groups, whose
    // empty value means every group.
    static const std::string page = PageHead("Search the archive", "") +
                                    R"HTML(<h1>Search the messages</h1>
<form class="search" id="form"><input type="search" id="q" name="q" placeholder="words in the subject, author or text" autofocus> <select id="group"><option value="">All groups</option></select> <select id="sort"><option value="new">Newest first</option><option value="words">Most of the words first</option></select> <button type="submit">Search</button></form>
<p class="syntax">Every word must appear in a message (with &ldquo;Most of the words first&rdquo;, any of them). <code>"two words"</code> finds a phrase, <code>from:name</code> the messages of an author, <code>after:2004-12-01</code> and <code>before:2005-01-31</code> those of a period, <code>group:name</code> one group; end a word with * to match words that begin with it.</p>
<p class="summary" id="status"></p>
<ol class="results" id="results"></ol>
<p class="pager" id="pager"></p>
<script src="search.js"></script>
<script src="search/groups.js"></script>
<script>TS.start();</script>
)HTML" + PageFoot();
    // The two sort options reach run as new or words. With words, a message needs only one of the
    // terms, and hits.sort ranks by how many it holds, then by day, then by the group's place in
    // the list, then by number. Under either sort, a hit whose day is unknown gets 0, sorts after
    // the dated ones and is dropped by before: or after:.
    return page;
}

// parse cuts the query the way AppendWords cuts messages: letters and digits, lower case, 2 to 40
// UTF-16 units, and pairs for the joined scripts. It prefixes author words with @, as
// SearchBlockIndex does. A prefix term (ending in *) reads all SHARDS shards, since its words may
// hash to any of them. load lets each script call back into TS, which only stores the data. A
// failing script counts as loaded, because onerror shares the onload handler. A missing file
// therefore reads as empty: numbersOf takes {} and show falls back to a row of unknown parts.
const std::string& SearchScript() {
    // SHARDS, CHUNK and BLOCK are spliced in from kWordShards, kChunkSize and kBlockSize, so the
    // script divides numbers and hashes words exactly as the index was built. shardOf is the same
    // 32-bit FNV-1a as ShardOfWord over the word's UTF-8 bytes. numbersOf undoes AppendBase36: for
    // block 3 and the list "a,5", at starts at 3000; 'a' gives 10 and the comma adds it (3010);
    // '5' is added at the end (3015). These are the offsets 10 and 15, written as the differences
    // 10 and 5.
    static const std::string script =
        R"JS(// The archive's search, in the browser with no server (the site opens from a folder, where
// pages may load scripts but not fetch files). search/groups.js lists the groups; per group,
// search/GROUP/wS.js holds the words whose hash falls in shard S, each with the numbers of the
// messages that hold it (per block of 1000 numbers: base-36 differences from the block's first
// number), search/GROUP/t/C.js the parts and text of messages C*100 to C*100+99 and
// search/GROUP/days.js the day of every dated message. A search loads the shards of its words,
// then the texts of the results shown (and of all candidates for a phrase), then the days when
// it filters by date or sorts the results of several groups.
var TS = (function () {
  "use strict";
  var SHARDS = )JS" +
        std::to_string(kWordShards) + R"JS(, CHUNK = )JS" + std::to_string(kChunkSize) +
        R"JS(, BLOCK = )JS" + std::to_string(kBlockSize) + R"JS(, PAGE = 20;
  var JOINED = /[\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}]/u;
  var groups = [], loaded = {}, pending = {}, words = {}, chunks = {}, days = {}, places = {};

  // The same cut as the index: runs of letters and digits, lower case, 2 to 40 units long; runs
  // of the scripts written without blanks as their pairs of neighbouring characters.
  function cut(text) {
    var out = [];
    (text.toLowerCase().match(/[\p{L}\p{N}]+/gu) || []).forEach(function (run) {
      var parts = run.match(/([\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}]+|[^\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Thai}\p{sc=Lao}\p{sc=Khmer}\p{sc=Myanmar}]+)/gu) || [];
      parts.forEach(function (part) {
        if (JOINED.test(part)) {
          var cs = Array.from(part);
          for (var i = 0; i + 1 < cs.length; i++) out.push(cs[i] + cs[i + 1]);
        } else if (part.length >= 2 && part.length <= 40) {
          out.push(part);
        }
      });
    });
    return out;
  }
  function shardOf(word) {
    var bytes = new TextEncoder().encode(word), h = 0x811c9dc5;
    for (var i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    return h % SHARDS;
  }
  // The query's parts: terms (each a word of the index, maybe a prefix), phrases, and filters.
  function parse(query) {
    var q = { terms: [], phrases: [], marks: [], group: "", before: "", after: "", any: false };
    var re = /(\w+):("[^"]*"|\S+)|"([^"]*)"?|(\S+)/g, m;
    function add(text, author, prefix) {
      var ws = cut(text);
      ws.forEach(function (w, i) {
        q.terms.push({ word: (author ? "@" : "") + w, prefix: prefix && i === ws.length - 1 });
      });
      if (!author && text) q.marks.push({ w: text.replace(/\*$/, "").toLowerCase(), prefix: prefix });
      return ws.length;
    }
    while ((m = re.exec(query)) !== null) {
      var key = m[1] ? m[1].toLowerCase() : "", value = m[2] ? m[2].replace(/^"|"$/g, "") : "";
      if (key === "from") add(value, true, false);
      else if (key === "group") q.group = value.toLowerCase();
      else if (key === "before" && /^\d{4}-\d\d-\d\d$/.test(value)) q.before = value.replace(/-/g, "");
      else if (key === "after" && /^\d{4}-\d\d-\d\d$/.test(value)) q.after = value.replace(/-/g, "");
      else if (m[3] !== undefined) { if (add(m[3], false, false) > 0) q.phrases.push(m[3].toLowerCase().replace(/\s+/g, " ").trim()); }
      else add(m[0], false, /\*$/.test(m[0]));
    }
    return q;
  }
  function load(files, done) {
    var left = 0;
    function one(f) {
      return function () {
        loaded[f] = true;
        (pending[f] || []).splice(0).forEach(function (cb) { cb(); });
      };
    }
    function finished() { if (--left === 0) done(); }
    files.forEach(function (f) {
      if (loaded[f]) return;
      left += 1;
      if (pending[f]) { pending[f].push(finished); return; }
      pending[f] = [finished];
      var s = document.createElement("script");
      s.src = f;
      s.onload = s.onerror = one(f);
      document.head.appendChild(s);
    });
    if (left === 0) done();
  }
  // The numbers of the messages of group g that hold the term, ascending, each once. The lists
  // are read digit by digit: a frequent word holds tens of thousands of numbers.
  function numbersOf(g, term) {
    var out = [];
    function take(block, encoded) {
      var at = block * BLOCK, d = 0;
      for (var i = 0; i < encoded.length; i++) {
        var c = encoded.charCodeAt(i);
        if (c === 44) { at += d; out.push(at); d = 0; }
        else d = d * 36 + (c <= 57 ? c - 48 : c - 87);
      }
      out.push(at + d);
    }
    var shards = term.prefix ? Array.from({ length: SHARDS }, function (_, i) { return i; }) : [shardOf(term.word)];
    shards.forEach(function (s) {
      var index = words[g.name + "/" + s] || {};
      Object.keys(index).forEach(function (block) {
        var b = index[block];
        if (!term.prefix) {
          if (Object.prototype.hasOwnProperty.call(b, term.word)) take(+block, b[term.word]);
          return;
        }
        Object.keys(b).forEach(function (w) { if (w.lastIndexOf(term.word, 0) === 0) take(+block, b[w]); });
      });
    });
    if (!term.prefix) return out;
    out.sort(function (a, b) { return a - b; });
    return out.filter(function (n, i) { return i === 0 || n !== out[i - 1]; });
  }
  // The messages of group g that hold the query's terms (all of them, or any when q.any), newest
  // (highest number) first, with how many of the terms each holds.
  function matchesOf(g, q) {
    var lists = q.terms.map(function (t) { return numbersOf(g, t); }), top = -1;
    lists.forEach(function (l) { if (l.length > 0) top = Math.max(top, l[l.length - 1]); });
    var count = new Uint16Array(top + 1), numbers = [];
    lists.forEach(function (l) { for (var i = 0; i < l.length; i++) count[l[i]]++; });
    for (var n = top; n >= 0; n--) {
      if (count[n] > 0 && (q.any || count[n] === q.terms.length)) numbers.push(n);
    }
    return { group: g, numbers: numbers, count: count };
  }
  // The hits of one group in its own order, made into objects only for the part that is asked
  // for: a word in every message of a large group must not cost an object per message.
  function lazyHits(m) {
    return {
      length: m.numbers.length,
      slice: function (from, to) {
        return m.numbers.slice(from, to).map(function (n) { return { group: m.group, n: n, count: m.count[n] }; });
      }
    };
  }
  function chunkFile(g, n) { return "search/" + g.dir + "/t/" + Math.floor(n / CHUNK) + ".js"; }
  // Where a message's conversation shows it, from the group's folder, or nothing.
  function placesFile(g, n) { return "search/" + g.dir + "/c/" + Math.floor(n / CHUNK) + ".js"; }
  function placeOf(g, n) { return (places[g.name + "/" + Math.floor(n / CHUNK)] || {})[n]; }
  function messageOf(g, n) {
    var c = chunks[g.name + "/" + Math.floor(n / CHUNK)] || [];
    for (var i = 0; i < c.length; i++) if (c[i][0] === n) return c[i];
    return null;
  }
  function text(tag, cls, content) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    e.textContent = content;
    return e;
  }
  // Where mark m (its text w, lower case, and whether it is a word's beginning) stands in `low`
  // from `at` on as a word of its own, or -1: a mark is not a piece of a longer word, except
  // in the scripts written without blanks.
  var LETTER = /[\p{L}\p{N}]/u;
  function find(low, m, at) {
    var joined = JOINED.test(m.w.charAt(0));
    for (var k = low.indexOf(m.w, at); k >= 0; k = low.indexOf(m.w, k + 1)) {
      if (joined) return k;
      if (k > 0 && LETTER.test(low.charAt(k - 1))) continue;
      if (!m.prefix && LETTER.test(low.charAt(k + m.w.length))) continue;
      return k;
    }
    return -1;
  }
  // An excerpt of the text around the first match, the matched words marked.
  function excerpt(body, marks) {
    var p = document.createElement("p"), lower = body.toLowerCase(), first = -1;
    p.className = "excerpt";
    marks.forEach(function (m) { var at = find(lower, m, 0); if (at >= 0 && (first < 0 || at < first)) first = at; });
    var from = Math.max(0, first - 80), to = Math.min(body.length, from + 240);
    if (from > 0) { while (from < first && !/\s/.test(body[from - 1])) from++; }
    var at = from;
    if (from > 0) p.appendChild(document.createTextNode("\u2026 "));
    while (at < to) {
      var next = -1, len = 0;
      marks.forEach(function (m) {
        var k = find(lower, m, at), n = m.w.length;
        // A word's beginning marks the whole word.
        if (k >= 0 && m.prefix) while (k + n < to && LETTER.test(lower.charAt(k + n))) n++;
        if (k >= 0 && k + n <= to && (next < 0 || k < next || (k === next && n > len))) { next = k; len = n; }
      });
      if (next < 0) { p.appendChild(document.createTextNode(body.slice(at, to))); break; }
      if (next > at) p.appendChild(document.createTextNode(body.slice(at, next)));
      p.appendChild(text("mark", "", body.slice(next, next + len)));
      at = next + len;
    }
    if (to < body.length) p.appendChild(document.createTextNode(" \u2026"));
    return p;
  }
  function run(query, sort, groupName, page, done) {
    var status = document.getElementById("status"), list = document.getElementById("results");
    var pager = document.getElementById("pager");
    var q = parse(query);
    if (groupName) q.group = groupName.toLowerCase();
    q.any = sort === "words";
    var marks = q.marks.concat(q.phrases.map(function (p) { return { w: p, prefix: false }; }))
      .filter(function (m) { return m.w.length > 0; });
    var chosen = groups.filter(function (g) { return !q.group || g.name.toLowerCase() === q.group; });
    if (q.terms.length === 0) {
      list.textContent = "";
      pager.textContent = "";
      status.textContent = "Type a word of two letters or more.";
      if (done) done();
      return;
    }
    var files = [];
    chosen.forEach(function (g) {
      q.terms.forEach(function (t) {
        var shards = t.prefix ? Array.from({ length: SHARDS }, function (_, i) { return i; }) : [shardOf(t.word)];
        shards.forEach(function (s) { files.push("search/" + g.dir + "/w" + s + ".js"); });
      });
    });
    load(files, function () {
      var found = chosen.map(function (g) { return matchesOf(g, q); }).filter(function (m) { return m.numbers.length > 0; });
      var needDays = q.before || q.after || found.length > 1;
      // One group, newest first, no filter by date or phrase: the numbers are already in order.
      var ordered = !needDays && !q.any && q.phrases.length === 0;
      var hits = ordered ? lazyHits(found[0] || { group: null, numbers: [], count: [] }) : [];
      if (!ordered) {
        found.forEach(function (m) {
          m.numbers.forEach(function (n) { hits.push({ group: m.group, n: n, count: m.count[n] }); });
        });
      }
      var dayFiles = needDays ? chosen.map(function (g) { return "search/" + g.dir + "/days.js"; }) : [];
      load(dayFiles, function () {
        if (!ordered) {
          hits.forEach(function (h) { h.day = needDays ? (days[h.group.name] || {})[h.n] || 0 : 0; });
          if (q.before) hits = hits.filter(function (h) { return h.day && String(h.day) < q.before; });
          if (q.after) hits = hits.filter(function (h) { return h.day && String(h.day) > q.after; });
          hits.sort(function (a, b) {
            return (q.any ? b.count - a.count : 0) || b.day - a.day || a.group.order - b.group.order || b.n - a.n;
          });
        }
        // A phrase is checked against the texts of all candidates.
        var check = q.phrases.length > 0 ? hits : hits.slice(page * PAGE, page * PAGE + PAGE);
        var textFiles = Array.from(new Set(check.map(function (h) { return chunkFile(h.group, h.n); })));
        load(textFiles, function () {
          if (q.phrases.length > 0) {
            hits = hits.filter(function (h) {
              var m = messageOf(h.group, h.n);
              if (!m) return false;
              var all = ((m[2] || "") + " " + (m[5] || "")).toLowerCase().replace(/\s+/g, " ");
              return q.phrases.every(function (p) { return all.indexOf(p) >= 0; });
            });
          }
          var pages = Math.max(1, Math.ceil(hits.length / PAGE));
          if (page >= pages) page = pages - 1;
          var shown = hits.slice(page * PAGE, page * PAGE + PAGE);
          var shownFiles = [];
          shown.forEach(function (h) { shownFiles.push(chunkFile(h.group, h.n), placesFile(h.group, h.n)); });
          load(Array.from(new Set(shownFiles)), function () {
            show(query, hits, shown, page, pages, marks);
            if (done) done();
          });
        });
      });
    });
  }
  function show(query, hits, shown, page, pages, marks) {
    var status = document.getElementById("status"), list = document.getElementById("results");
    var pager = document.getElementById("pager");
    list.textContent = "";
    list.start = page * PAGE + 1;
    status.textContent = hits.length + (hits.length === 1 ? " message matches" : " messages match") +
      " \u201c" + query + "\u201d" + (pages > 1 ? "; page " + (page + 1) + " of " + pages + "." : ".");
    shown.forEach(function (h) {
      var m = messageOf(h.group, h.n) || [h.n, "", null, null, null, ""];
      var li = document.createElement("li");
      li.className = "hit";
      li.setAttribute("data-group", h.group.name);
      li.setAttribute("data-number", String(h.n));
      var a = text("a", m[2] === null ? "unknown" : "", m[2] === null ? "unknown subject" : m[2]);
      a.href = h.group.messages + encodeURIComponent(m[1]);
      li.appendChild(a);
      var place = placeOf(h.group, h.n);
      if (place) {
        var c = text("a", "conv", "conversation");
        c.href = "groups/" + h.group.dir + "/" + place;
        li.appendChild(document.createTextNode(" "));
        li.appendChild(c);
      }
      li.appendChild(document.createElement("br"));
      li.appendChild(text("span", "meta", h.group.name + " #" + m[0] + " \u00b7 " +
        (m[3] === null ? "unknown author" : m[3]) + " \u00b7 " + (m[4] === null ? "unknown date" : m[4])));
      if (m[5]) li.appendChild(excerpt(m[5], marks));
      list.appendChild(li);
    });
    pager.textContent = "";
    function link(label, p) {
      var a = text("a", "", label);
      a.href = "#" + address(current.q, current.sort, current.group, p);
      pager.appendChild(a);
    }
    if (page > 0) link("\u2190 Newer results", page - 1);
    if (pages > 1) pager.appendChild(text("span", "", "Page " + (page + 1) + " of " + pages));
    if (page + 1 < pages) link("Older results \u2192", page + 1);
  }
  var current = { q: "", sort: "new", group: "", page: 0 };
  function address(q, sort, group, page) {
    return "q=" + encodeURIComponent(q) + (sort !== "new" ? "&sort=" + sort : "") +
      (group ? "&group=" + encodeURIComponent(group) : "") + (page > 0 ? "&page=" + (page + 1) : "");
  }
  function param(name) {
    var h = new RegExp("[#&?]" + name + "=([^&]*)").exec(location.hash) ||
      new RegExp("[?&]" + name + "=([^&]*)").exec(location.search);
    return h ? decodeURIComponent(h[1].replace(/\+/g, " ")) : "";
  }
  // For the benchmark: the searches of "bench=word,word,..." one after another, each from
  // nothing loaded, their times in milliseconds written into the page.
  function bench(list) {
    var times = [], k = 0;
    function next() {
      if (k === list.length) {
        var out = document.createElement("pre");
        out.id = "bench";
        out.textContent = "times " + times.join(" ");
        document.body.appendChild(out);
        return;
      }
      loaded = {}; pending = {}; words = {}; chunks = {}; days = {};
      var t0 = performance.now();
      run(list[k++], "new", "", 0, function () { times.push((performance.now() - t0).toFixed(1)); setTimeout(next, 0); });
    }
    next();
  }
  function start() {
    var input = document.getElementById("q"), form = document.getElementById("form");
    var sortBox = document.getElementById("sort"), groupBox = document.getElementById("group");
    groups.forEach(function (g) { var o = text("option", "", g.name); o.value = g.name; groupBox.appendChild(o); });
    function fromAddress() {
      current = { q: param("q"), sort: param("sort") === "words" ? "words" : "new", group: param("group"),
                  page: Math.max(0, (parseInt(param("page"), 10) || 1) - 1) };
      input.value = current.q;
      sortBox.value = current.sort;
      groupBox.value = current.group;
      if (current.q) {
        document.getElementById("status").textContent = "Searching\u2026";
        run(current.q, current.sort, current.group, current.page);
      }
    }
    form.addEventListener("submit", function (ev) {
      ev.preventDefault();
      location.hash = address(input.value, sortBox.value, groupBox.value, 0);
    });
    window.addEventListener("hashchange", fromAddress);
    var b = param("bench");
    if (b) bench(b.split(",")); else fromAddress();
  }
  return {
    groups: function (list) { groups = list; groups.forEach(function (g, i) { g.order = i; }); },
    words: function (group, shard, index) { words[group + "/" + shard] = index; },
    chunk: function (group, c, messages) { chunks[group + "/" + c] = messages; },
    places: function (group, c, map) { places[group + "/" + c] = map; },
    days: function (group, list) {
      var d = days[group] = {};
      for (var i = 0; i + 1 < list.length; i += 2) d[list[i]] = list[i + 1];
    },
    start: start
  };
})();
)JS";
    // In the address, pages count from 1 and fromAddress subtracts one. For example, #q=cat&page=3
    // runs page 2 and shows hits 40 to 59 (PAGE is 20), while a page past the last is clamped by
    // run to the last. The pager's links rebuild the address from current, so they keep the query,
    // sort and group.
    return script;
}

}  // namespace tessaly::archive
