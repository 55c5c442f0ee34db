/* Live results page and overlay. The server pushes every change over a WebSocket; when that
   fails the page asks for api/state.json once a second and tries the socket again by itself.
   Every text from the server is set as text (textContent), never as markup. */
(function () {
  'use strict';

  var TEXTS = {
    de: {
      title: 'Live-Ergebnisse', competition: 'Prüfung', section: 'Abt.',
      onCourse: 'Auf dem Parcours', countdown: 'Countdown läuft', finished: 'Im Ziel', ready: 'Am Start',
      time: 'Zeit', faults: 'Fehler', rank: 'Rang', timeFaults: 'incl. Zeitfehler', penalty: 'incl. Strafsek.',
      next: 'Die nächsten Starter', ranking: 'Ergebnis', startList: 'Starterliste',
      toGo: function (n) { return 'Starterliste – noch ' + n; },
      head: 'K-Nr.', horseRider: 'Reiter / Pferd', nation: 'Nation', result: 'Ergebnis', order: 'Nr.',
      judge: 'Richter', sum: 'Summe', percent: 'Prozent',
      stand: 'Stand', live: 'live', polling: 'Abfrage', offline: 'keine Verbindung', connecting: 'verbinde …',
      noNews: function (t) { return 'Veraltet: keine neuen Daten seit ' + t + '. Die Verbindung wird geprüft.'; },
      silent: function (t) { return 'Keine Live-Werte seit ' + t + ': die Zeitmessung sendet nichts.'; },
      dbLost: function (since, at) { return 'Datenbank nicht erreichbar seit ' + since + '. Listen vom Stand ' + at + '.'; },
      dbFailed: function (msg) { return 'Keine Verbindung zur Datenbank. ' + msg; },
      noData: 'Noch keine Daten vom Server.', empty: 'Keine Einträge', staleShort: 'veraltet'
    },
    en: {
      title: 'Live results', competition: 'Competition', section: 'Section',
      onCourse: 'On course', countdown: 'Countdown', finished: 'Finished', ready: 'Next to start',
      time: 'Time', faults: 'Faults', rank: 'Rank', timeFaults: 'incl. time faults', penalty: 'incl. penalty s',
      next: 'Next starters', ranking: 'Results', startList: 'Starting order',
      toGo: function (n) { return 'Starting order – ' + n + ' to go'; },
      head: 'No.', horseRider: 'Rider / Horse', nation: 'Nation', result: 'Result', order: 'Ord.',
      judge: 'Judge', sum: 'Total', percent: 'Percent',
      stand: 'As of', live: 'live', polling: 'polling', offline: 'no connection', connecting: 'connecting …',
      noNews: function (t) { return 'Stale: no news since ' + t + '. Checking the connection.'; },
      silent: function (t) { return 'No live values since ' + t + ': the timing sends nothing.'; },
      dbLost: function (since, at) { return 'Database unreachable since ' + since + '. Lists as of ' + at + '.'; },
      dbFailed: function () { return 'No connection to the database.'; },
      noData: 'No data from the server yet.', empty: 'No entries', staleShort: 'stale'
    }
  };

  function pickLanguage() {
    var asked = /[?&]lang=(de|en)\b/.exec(location.search);
    if (asked) return asked[1];
    var list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    for (var i = 0; i < list.length; i++) {
      var l = String(list[i]).toLowerCase();
      if (l.indexOf('de') === 0) return 'de';
      if (l.indexOf('en') === 0) return 'en';
    }
    return 'en';
  }

  var lang = pickLanguage();
  var T = TEXTS[lang];
  document.documentElement.lang = lang;
  var overlay = document.body.classList.contains('overlay');

  function readJson(id) {
    var el = document.getElementById(id);
    if (!el) return null;
    try { return JSON.parse(el.textContent); } catch (e) { return null; }
  }
  function $(id) { return document.getElementById(id); }
  function setText(id, text) { var el = $(id); if (el && el.textContent !== text) el.textContent = text; }
  function show(id, on) { var el = $(id); if (el) el.hidden = !on; }

  var config = readJson('live-config') || {};
  var pollMs = config.pollMs || 1000;
  // The limits of the stale banner: a rider on course sends ten times a second.
  var ON_COURSE_LIMIT = 3000, IDLE_LIMIT = 30000;

  var state = readJson('live-initial');
  var lastNews = Date.now();
  var lastStand = state ? state.stand : '';
  var lastGenerated = state ? state.generated : null;
  var liveAt = Date.now();
  var mode = 'connecting';

  var labels = document.querySelectorAll('[data-t]');
  for (var i = 0; i < labels.length; i++) {
    var v = T[labels[i].getAttribute('data-t')];
    if (typeof v === 'string') labels[i].textContent = v;
  }

  // ---- what arrives -------------------------------------------------------------------------
  function news(message) {
    lastNews = Date.now();
    if (message.stand) lastStand = message.stand;
  }

  function receive(message, fromSocket) {
    if (!message || typeof message !== 'object') return;
    if (message.type === 'hb') { news(message); renderStatus(); return; }
    if (!fromSocket) {
      // A poll of a file that nobody rewrote brings nothing new.
      if (message.generated === lastGenerated) return;
      lastGenerated = message.generated;
    }
    if (message.type === 'state') {
      // An answer older than what is shown (a cache) is dropped.
      if (state && message.revision < state.revision) { news(message); return; }
      state = message;
    } else if (message.type === 'live') {
      if (!state) return;
      if (message.revision < state.revision) { news(message); return; }
      state.live = message.live;
      state.status = message.status;
      state.revision = message.revision;
    } else {
      return;
    }
    liveAt = Date.now();
    news(message);
    render();
  }

  // ---- the connection -----------------------------------------------------------------------
  var socket = null, pollTimer = null, backoff = 1000, reconnectTimer = null;

  function startPolling() {
    if (pollTimer) return;
    poll();
    pollTimer = setInterval(poll, pollMs);
  }
  function stopPolling() { if (pollTimer) { clearInterval(pollTimer); pollTimer = null; } }
  function poll() {
    if (!window.fetch) return;
    fetch('api/state.json', { cache: 'no-store' }).then(function (r) {
      if (!r.ok) throw new Error(String(r.status));
      return r.json();
    }).then(function (m) {
      if (mode !== 'live') mode = 'polling';
      receive(m, false);
      renderStatus();
    }).catch(function () {
      if (mode !== 'live') mode = 'offline';
      renderStatus();
    });
  }

  function connect() {
    reconnectTimer = null;
    if (config.static || !window.WebSocket) { startPolling(); return; }
    var url;
    try {
      url = new URL('ws', location.href);
      url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
      url.search = '';
      socket = new WebSocket(url.href);
    } catch (e) {
      socket = null;
      startPolling();
      scheduleReconnect();
      return;
    }
    socket.onopen = function () { mode = 'live'; backoff = 1000; stopPolling(); renderStatus(); };
    socket.onmessage = function (ev) {
      var m = null;
      try { m = JSON.parse(ev.data); } catch (e) { return; }
      receive(m, true);
    };
    socket.onclose = function () {
      socket = null;
      if (mode === 'live') mode = 'polling';
      startPolling();
      scheduleReconnect();
      renderStatus();
    };
  }
  function scheduleReconnect() {
    if (reconnectTimer) return;
    reconnectTimer = setTimeout(connect, backoff);
    backoff = Math.min(backoff * 2, 15000);
  }

  // ---- what is shown ------------------------------------------------------------------------
  function competitionTitle() {
    var c = state && state.competition;
    if (!c) return T.title;
    var t = T.competition + ' ' + c.number;
    if (c.section > 0) t += ' · ' + T.section + ' ' + c.section;
    return t;
  }

  function phaseTitle(live) {
    if (live.phase === 'running') return T.onCourse;
    if (live.phase === 'countdown') return T.countdown;
    if (live.phase === 'finished') return T.finished;
    return T.ready;
  }

  // The running time as the last message had it; while polling it goes on from there for up to a
  // second, so that it still moves ten times a second between two answers.
  function timeText(live) {
    if (live.phase !== 'running' || mode === 'live' || live.silent) return live.time;
    var t = parseFloat(live.time);
    if (isNaN(t)) return live.time;
    var extra = Math.min(Date.now() - liveAt, 1000) / 1000;
    return (Math.floor((t + extra) * 10 + 1e-6) / 10).toFixed(1);
  }

  function renderTime() {
    if (!state) return;
    var live = state.live;
    setText('cur-time', timeText(live));
    var el = $('cur-time');
    if (el) {
      el.classList.toggle('red', live.timeColour === 'red');
      el.classList.toggle('hidden', live.timeColour === 'hidden');
    }
  }

  function cell(row, text, cls) {
    var td = document.createElement('td');
    if (cls) td.className = cls;
    td.textContent = text;
    row.appendChild(td);
    return td;
  }
  function namesCell(row, rider, horse, nation) {
    var td = cell(row, rider);
    if (nation) {
      // On a narrow screen the nation stands here, its column being hidden there.
      var n = document.createElement('span');
      n.className = 'nation-inline';
      n.textContent = ' ' + nation;
      td.appendChild(n);
    }
    var sub = document.createElement('span');
    sub.className = 'sub';
    sub.textContent = horse;
    td.appendChild(sub);
  }
  function fillBody(table, rows, build, columns) {
    var body = table.tBodies[0];
    var fresh = document.createElement('tbody');
    if (!rows.length) {
      var tr = document.createElement('tr');
      var td = cell(tr, T.empty, 'empty');
      td.colSpan = columns;
      fresh.appendChild(tr);
    }
    for (var i = 0; i < rows.length; i++) fresh.appendChild(build(rows[i]));
    table.replaceChild(fresh, body);
  }

  function renderMarks(live) {
    var table = $('marks');
    if (!table) return;
    var m = live.marks;
    if (!m) { table.hidden = true; return; }
    table.hidden = false;
    var head = table.tHead.rows[0];
    while (head.firstChild) head.removeChild(head.firstChild);
    var body = document.createElement('tbody');
    var rowA = document.createElement('tr'), rowB = document.createElement('tr');
    var th = document.createElement('th'); th.textContent = T.judge; head.appendChild(th);
    cell(rowA, 'A');
    cell(rowB, 'B');
    for (var i = 0; i < m.judges.length; i++) {
      var h = document.createElement('th');
      h.textContent = m.judges[i].judge;
      head.appendChild(h);
      cell(rowA, m.judges[i].a || '');
      cell(rowB, m.judges[i].b || '');
    }
    var s = document.createElement('th'); s.textContent = T.sum; head.appendChild(s);
    var p = document.createElement('th'); p.textContent = T.percent; head.appendChild(p);
    cell(rowA, m.sum || '');
    cell(rowA, m.percent || '');
    cell(rowB, m.sumB || '');
    cell(rowB, '');
    body.appendChild(rowA);
    if (m.kind === 'freestyle') body.appendChild(rowB);
    table.replaceChild(body, table.tBodies[0]);
  }

  function render() {
    if (!state) { renderStatus(); return; }
    var live = state.live;
    document.title = overlay ? T.title : competitionTitle() + ' – ' + T.title;
    setText('competition', competitionTitle());
    setText('current-title', phaseTitle(live));
    setText('cur-head', live.headNumber);
    setText('cur-rider', live.rider);
    setText('cur-horse', live.horse);
    setText('cur-club', live.club);
    setText('cur-nation', live.nation);
    setText('cur-faults', live.faults);
    setText('cur-rank', live.rank);
    setText('cur-timefaults', live.timeFaults);
    setText('cur-penalty', live.penaltySeconds);
    renderTime();
    if (overlay) {
      show('overlay-bar', !!(live.headNumber || live.rider));
      show('ov-rank', !!live.rank);
    } else {
      renderMarks(live);
      var next = $('next-list');
      if (next) {
        var fresh = document.createElement('ol');
        fresh.id = 'next-list';
        fresh.className = next.className;
        for (var i = 0; i < live.next.length; i++) {
          var li = document.createElement('li');
          var b = document.createElement('span');
          b.className = 'head';
          b.textContent = live.next[i].headNumber;
          li.appendChild(b);
          li.appendChild(document.createTextNode(' ' + live.next[i].rider + ' – ' + live.next[i].horse));
          fresh.appendChild(li);
        }
        next.parentNode.replaceChild(fresh, next);
      }
      setText('ranking-title', T.ranking);
      setText('start-title', T.toGo(live.toGo));
      var ranking = $('ranking');
      if (ranking) fillBody(ranking, state.ranking, function (r) {
        var tr = document.createElement('tr');
        cell(tr, r.rank, 'num');
        cell(tr, r.headNumber, 'num');
        namesCell(tr, r.rider, r.horse, r.nation);
        cell(tr, r.nation, 'nation');
        cell(tr, r.result, 'num');
        return tr;
      }, 5);
      var start = $('startlist');
      if (start) fillBody(start, state.startList, function (r) {
        var tr = document.createElement('tr');
        if (r.headNumber && r.headNumber === live.headNumber) tr.className = 'current-row';
        cell(tr, r.startNumber, 'num');
        cell(tr, r.headNumber, 'num');
        namesCell(tr, r.rider, r.horse);
        return tr;
      }, 3);
    }
    renderStatus();
  }

  // The banner: nothing new for 3 s with a rider on course (30 s otherwise), the broadcast silent
  // while the rider is on course, or the database gone.
  function renderStatus() {
    var now = Date.now();
    var onCourse = !!(state && state.live.onCourse);
    var limit = onCourse ? ON_COURSE_LIMIT : IDLE_LIMIT;
    var banner = '';
    if (!state) banner = T.noData;
    else if (now - lastNews > limit) banner = T.noNews(lastStand);
    else if (state.live.silent) banner = T.silent(state.live.lastMessageAt || lastStand);
    setText('banner', overlay ? (banner ? T.staleShort : '') : banner);
    show('banner', !!banner);
    if (overlay) {
      var bar = $('overlay-bar');
      if (bar) bar.classList.toggle('stale', !!banner);
    }
    var db = '';
    if (state && state.status) {
      var d = state.status.database;
      if (d.state === 'lost') db = T.dbLost(d.since || '', state.listsAt || '–');
      else if (d.state === 'failed') db = T.dbFailed(d.message || '');
    }
    setText('dbbanner', db);
    show('dbbanner', !!db);
    setText('stand', lastStand ? T.stand + ' ' + lastStand : '');
    setText('connection', T[mode] || '');
    var body = document.body;
    body.setAttribute('data-stale', banner ? '1' : '0');
    body.setAttribute('data-mode', mode);
  }

  render();
  connect();
  setInterval(function () { renderTime(); renderStatus(); }, 100);
})();
