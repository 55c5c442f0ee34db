/*
 * Turns a ride record into JSON and back, carries its clock readings across restarts, and keeps
 * the journal file of the live round. kodieren writes every field, with 64-bit readings as
 * strings. dekodieren reads them through Leser, which keeps only the first bad field as the
 * reason, and rejects a running ride without a start. Once beginnen has connected it to the round
 * and the starter, aufnehmen copies the console's values on each change and hands FileWriter a
 * function that runs kodieren on the writer thread; a round at rest queues a removal instead. At
 * the next start lesen decodes the file, and fortsetzen passes the record through aufUhr back into
 * the console.
 */
#include "RideJournal.h"

#include "FileWriter.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "console/core/ConsoleContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>

namespace fahrtjournal {

namespace {

// dekodieren checks both: another name, or any version but this one, rejects the record whole.
const QString formatName = QStringLiteral("parcoura-fahrtjournal");
constexpr int formatVersion = 1;

// Leser::lang reads these back with toLongLong on the string, so a field holding a JSON number
// there fails.
QJsonValue zahl(qint64 v) {
    // The monotonic readings of a machine that runs for months pass what a JSON number keeps
    // exactly.
    return QString::number(v);
}

// The keys must match Leser::texte one by one, or every record written fails to decode.
QJsonObject texte(const ResultTexts &t) {
    return {{QStringLiteral("fehler"), t.fehler},      {QStringLiteral("zeit"), t.zeit},
            {QStringLiteral("ausgrund"), t.ausgrund},  {QStringLiteral("ergebnis"), t.ergebnis},
            {QStringLiteral("fehler2"), t.fehler2},    {QStringLiteral("zeit2"), t.zeit2},
            {QStringLiteral("ausgrund2"), t.ausgrund2}};
}

// Reads the fields of one object; the first field that is missing or of the wrong kind makes the
// whole record unusable and is named.
class Leser {
public:
    // grund is shared with every reader made from this one through unter and texte, so one failure
    // anywhere in the record is kept and ends it; pfad prefixes the names, so a bad start reading
    // is named as "runde.start".
    Leser(const QJsonObject &o, QString pfad, QString *grund)
        : m_o(o), m_pfad(std::move(pfad)), m_grund(grund) {}

    // True only while no reader sharing grund has failed, so on the top reader it speaks for the
    // whole record.
    bool ok() const { return m_grund->isEmpty(); }

    // A missing or non-object field yields an empty object; every read below it then fails too,
    // but only this name is kept as the reason.
    QJsonObject objekt(const char *name) {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isObject())
            fehlt(name);
        return v.toObject();
    }
    QString text(const char *name) {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isString())
            fehlt(name);
        return v.toString();
    }
    // A missing field, a JSON number or a string that is not a whole number all leave gut false.
    qint64 lang(const char *name) {
        bool gut = false;
        const qint64 v = m_o.value(QLatin1String(name)).toString().toLongLong(&gut);
        if (!gut)
            fehlt(name);
        return v;
    }
    double zahl(const char *name) {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isDouble())
            fehlt(name);
        return v.toDouble();
    }
    // Takes whole numbers within von..bis inclusive: 2.5 gives int 2, and 2.0 != 2.5 marks it bad;
    // a missing field reads as the non-double default and fails on isDouble.
    int ganz(const char *name, int von, int bis) {
        const QJsonValue v = m_o.value(QLatin1String(name));
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != double(int(d)) || int(d) < von || int(d) > bis)
            fehlt(name);
        return int(d);
    }
    bool wahr(const char *name) {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isBool())
            fehlt(name);
        return v.toBool();
    }
    ResultTexts texte(const char *name) {
        // The nested reader shares grund, so its names read as e.g. "eintrag.zeit".
        Leser t(objekt(name), m_pfad + QLatin1String(name) + u'.', m_grund);
        ResultTexts r;
        r.fehler = t.text("fehler");
        r.zeit = t.text("zeit");
        r.ausgrund = t.text("ausgrund");
        r.ergebnis = t.text("ergebnis");
        r.fehler2 = t.text("fehler2");
        r.zeit2 = t.text("zeit2");
        r.ausgrund2 = t.text("ausgrund2");
        return r;
    }
    Leser unter(const char *name) {
        return Leser(objekt(name), m_pfad + QLatin1String(name) + u'.', m_grund);
    }

private:
    // Only the first failure is kept; later ones leave the text as it is.
    void fehlt(const char *name) {
        if (m_grund->isEmpty())
            *m_grund =
                QStringLiteral("das Feld „%1%2“ fehlt oder ist ungültig").arg(m_pfad, QLatin1String(name));
    }
    QJsonObject m_o;
    QString m_pfad;
    QString *m_grund;
};

// The starter as the timekeeper's messages name him: head number and horse.
QString wer(const Eintrag &e) {
    // trimmed drops the joining space when one part is empty: "285" and "" give "285".
    return QStringList{e.kopfNr, e.pferd}.join(u' ').trimmed();
}

// The stored value is the position in allJudgingModes, and dekodieren maps it back by position, so
// reordering that list changes the meaning of records already written; a mode not in the list is
// stored as 0.
int wertungIndex(ranking::JudgingMode mode) {
    for (size_t i = 0; i < ranking::allJudgingModes.size(); ++i)
        if (ranking::allJudgingModes[i] == mode)
            return int(i);
    return 0;
}

} // namespace

// Every key here has its reader in dekodieren; a key renamed on one side only makes every record
// unreadable.
QByteArray kodieren(const Eintrag &e) {
    const TimingSettings &s = e.einstellungen;
    const Round::Stand &r = e.runde;
    const QJsonObject o{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("geschrieben"), QJsonObject{{QStringLiteral("boot"), e.bootId},
                                                    {QStringLiteral("mono"), zahl(e.monoNs)},
                                                    {QStringLiteral("wand"), zahl(e.wandMs)}}},
        {QStringLiteral("starter"), QJsonObject{{QStringLiteral("id"), zahl(e.starterId)},
                                                {QStringLiteral("kopfnr"), e.kopfNr},
                                                {QStringLiteral("pferd"), e.pferd},
                                                {QStringLiteral("reiter"), e.reiter}}},
        {QStringLiteral("pruefung"), QJsonObject{{QStringLiteral("datenbank"), e.datenbank},
                                                 {QStringLiteral("prf"), e.prfNr},
                                                 {QStringLiteral("abt"), e.abtNr},
                                                 {QStringLiteral("wertung"), wertungIndex(e.wertung)}}},
        {QStringLiteral("einstellungen"),
         QJsonObject{{QStringLiteral("erlaubteZeit"), s.erlaubteZeit},
                     {QStringLiteral("erlaubteZeit2"), s.erlaubteZeit2},
                     {QStringLiteral("proZeit"), s.proZeit},
                     {QStringLiteral("proZeit2"), s.proZeit2},
                     {QStringLiteral("strafPunkte"), s.strafPunkte},
                     {QStringLiteral("strafPunkte2"), s.strafPunkte2},
                     {QStringLiteral("erlaubteZeitText"), s.erlaubteZeitText},
                     {QStringLiteral("erlaubteZeit2Text"), s.erlaubteZeit2Text},
                     {QStringLiteral("fehlerText"), s.fehlerText},
                     {QStringLiteral("verweigernText"), s.verweigernText},
                     {QStringLiteral("countdownText"), s.countdownText},
                     {QStringLiteral("sicherheitText"), s.sicherheitText},
                     {QStringLiteral("roboToris"), s.roboToris},
                     {QStringLiteral("totzeit"), zahl(s.totzeitTicks)},
                     {QStringLiteral("juryTotzeit"), zahl(s.juryTotzeitTicks)}}},
        {QStringLiteral("runde"),
         QJsonObject{{QStringLiteral("zustand"), int(r.zustand)},
                     {QStringLiteral("startAktiv"), r.startAktiv},
                     {QStringLiteral("zielAktiv"), r.zielAktiv},
                     {QStringLiteral("phase"), r.phase},
                     {QStringLiteral("countdown"), r.countdownZustand},
                     {QStringLiteral("start"), zahl(r.startTicks)},
                     {QStringLiteral("ziel"), zahl(r.zielTicks)},
                     {QStringLiteral("juryStopp"), zahl(r.juryStoppTicks)},
                     {QStringLiteral("juryStart"), zahl(r.juryStartTicks)},
                     {QStringLiteral("countdownBasis"), zahl(r.countdownBasis)},
                     {QStringLiteral("countdownGezaehlt"), zahl(r.countdownGezaehlt)},
                     {QStringLiteral("strafsekunden"), r.strafsekunden},
                     {QStringLiteral("fehlerpunkte"), double(r.fehlerpunkte)},
                     {QStringLiteral("zeitfehler"), double(r.zeitfehler)},
                     {QStringLiteral("juryPause"), r.juryPause},
                     {QStringLiteral("verweigerungen"), r.verweigerungen},
                     {QStringLiteral("rangAnzeigen"), r.rangAnzeigen},
                     {QStringLiteral("ersterUmlaufFehler"), r.ersterUmlaufFehler},
                     {QStringLiteral("geraetStartMs"), zahl(r.geraetStartMs)},
                     {QStringLiteral("geraetZielMs"), zahl(r.geraetZielMs)},
                     {QStringLiteral("zeitText"), r.zeitText},
                     {QStringLiteral("fehlerText"), r.fehlerText},
                     {QStringLiteral("rangText"), r.rangText},
                     {QStringLiteral("zeitFarbe"), int(r.zeitFarbe)},
                     {QStringLiteral("rekonstruiert"), r.rekonstruiert},
                     {QStringLiteral("wartetAufWertnote"), r.wartetAufWertnote}}},
        {QStringLiteral("eintrag"), texte(e.eintrag)},
        {QStringLiteral("vorlaeufig"), QJsonObject{{QStringLiteral("id"), zahl(e.vorlaeufigId)},
                                                   {QStringLiteral("alt"), texte(e.vorlaeufigAlt)}}},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Cleared first because every Leser treats an empty reason as success.
bool dekodieren(const QByteArray &bytes, Eintrag *out, QString *grund) {
    grund->clear();
    QJsonParseError fehler{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &fehler);
    // A parse failure gives a non-object document; empty bytes get their own reason rather than
    // the parser's text.
    if (!doc.isObject()) {
        *grund = bytes.isEmpty() ? QStringLiteral("die Datei ist leer")
                                 : QStringLiteral("kein gültiges JSON (%1)").arg(fehler.errorString());
        return false;
    }
    Leser o(doc.object(), QString(), grund);
    // When the format text differs, the version is not read and the reason stays empty, so the
    // generic text is set; a wrong version is named by ganz.
    if (o.text("format") != formatName || o.ganz("version", formatVersion, formatVersion) != formatVersion) {
        if (grund->isEmpty())
            *grund = QStringLiteral("kein Fahrtjournal dieses Formats");
        return false;
    }
    // Reads go on after a failure, with default values, and are discarded by the ok check below;
    // out is only written on success.
    Eintrag e;
    Leser g = o.unter("geschrieben");
    e.bootId = g.text("boot");
    e.monoNs = g.lang("mono");
    e.wandMs = g.lang("wand");
    Leser st = o.unter("starter");
    e.starterId = st.lang("id");
    e.kopfNr = st.text("kopfnr");
    e.pferd = st.text("pferd");
    e.reiter = st.text("reiter");
    Leser p = o.unter("pruefung");
    e.datenbank = p.text("datenbank");
    e.prfNr = p.ganz("prf", 0, INT_MAX);
    e.abtNr = p.ganz("abt", 0, INT_MAX);
    e.wertung =
        ranking::allJudgingModes[size_t(p.ganz("wertung", 0, int(ranking::allJudgingModes.size()) - 1))];
    Leser s = o.unter("einstellungen");
    TimingSettings &t = e.einstellungen;
    t.erlaubteZeit = s.ganz("erlaubteZeit", INT_MIN, INT_MAX);
    t.erlaubteZeit2 = s.ganz("erlaubteZeit2", INT_MIN, INT_MAX);
    t.proZeit = s.ganz("proZeit", INT_MIN, INT_MAX);
    t.proZeit2 = s.ganz("proZeit2", INT_MIN, INT_MAX);
    t.strafPunkte = s.zahl("strafPunkte");
    t.strafPunkte2 = s.zahl("strafPunkte2");
    t.erlaubteZeitText = s.text("erlaubteZeitText");
    t.erlaubteZeit2Text = s.text("erlaubteZeit2Text");
    t.fehlerText = s.text("fehlerText");
    t.verweigernText = s.text("verweigernText");
    t.countdownText = s.text("countdownText");
    t.sicherheitText = s.text("sicherheitText");
    t.roboToris = s.wahr("roboToris");
    t.totzeitTicks = s.lang("totzeit");
    t.juryTotzeitTicks = s.lang("juryTotzeit");
    Leser r = o.unter("runde");
    Round::Stand &d = e.runde;
    d.zustand = Zeitzustand(r.ganz("zustand", Bereit, ImZiel));
    d.startAktiv = r.wahr("startAktiv");
    d.zielAktiv = r.wahr("zielAktiv");
    d.phase = r.ganz("phase", 0, 2);
    d.countdownZustand = r.ganz("countdown", 0, 2);
    d.startTicks = r.lang("start");
    d.zielTicks = r.lang("ziel");
    d.juryStoppTicks = r.lang("juryStopp");
    d.juryStartTicks = r.lang("juryStart");
    d.countdownBasis = r.lang("countdownBasis");
    d.countdownGezaehlt = r.lang("countdownGezaehlt");
    d.strafsekunden = r.ganz("strafsekunden", INT_MIN, INT_MAX);
    d.fehlerpunkte = float(r.zahl("fehlerpunkte"));
    d.zeitfehler = float(r.zahl("zeitfehler"));
    d.juryPause = r.zahl("juryPause");
    d.verweigerungen = r.ganz("verweigerungen", 0, INT_MAX);
    d.rangAnzeigen = r.wahr("rangAnzeigen");
    d.ersterUmlaufFehler = r.zahl("ersterUmlaufFehler");
    d.geraetStartMs = quint32(r.lang("geraetStartMs"));
    d.geraetZielMs = quint32(r.lang("geraetZielMs"));
    d.zeitText = r.text("zeitText");
    d.fehlerText = r.text("fehlerText");
    d.rangText = r.text("rangText");
    d.zeitFarbe = ZeitFarbe(r.ganz("zeitFarbe", int(ZeitFarbe::Fenster), int(ZeitFarbe::Grau)));
    d.rekonstruiert = r.wahr("rekonstruiert");
    d.wartetAufWertnote = r.wahr("wartetAufWertnote");
    e.eintrag = o.texte("eintrag");
    Leser v = o.unter("vorlaeufig");
    e.vorlaeufigId = v.lang("id");
    e.vorlaeufigAlt = v.texte("alt");
    // The one check for all reads above, since every reader shares grund.
    if (!o.ok())
        return false;
    // A running ride without its start reading has nothing to go on from.
    if (d.zustand != Bereit && d.startTicks == 0) {
        *grund = QStringLiteral("der Ritt läuft, aber der Start fehlt");
        return false;
    }
    *out = e;
    return true;
}

Round::Stand aufUhr(const Eintrag &e, const Uhr &jetzt) {
    // Starts from a copy, so the record itself stays as read.
    Round::Stand s = e.runde;
    // The monotonic clock counts from the boot of the machine: on the same boot a reading of the
    // last run is a reading of this one.
    if (jetzt.bootId == e.bootId && !e.bootId.isEmpty() && jetzt.monoNs >= e.monoNs)
        return s;
    // After a restart of the machine the time of day bridges the gap: a reading lies as far
    // before the time of day of the record as it lay before its monotonic reading.
    const qint64 verschiebung = (jetzt.monoNs - jetzt.wandMs * 1'000'000) - (e.monoNs - e.wandMs * 1'000'000);
    // Worked case: record at mono 5000 s, 10:00:00, start at mono 4940 s; after a reboot now is
    // mono 30 s, 10:05:00. The shift is (30 − 5000) s − 300 s = −5270 s, so start becomes −330 s,
    // 360 s before now: the 60 s before the record plus the 300 s gap. Readings of 0 stand for
    // unset and stay 0.
    for (qint64 *ticks :
         {&s.startTicks, &s.zielTicks, &s.juryStoppTicks, &s.juryStartTicks, &s.countdownBasis})
        if (*ticks != 0)
            *ticks += verschiebung;
    // An empty boot id, or a monotonic reading below the record's, also ends here; fortsetzen
    // turns this flag into its warning text.
    s.rekonstruiert = true;
    return s;
}

bool lohnt(const Eintrag &e) {
    const Round::Stand &r = e.runde;
    // Any one of a left-ready state, a countdown state other than 0 or a phase other than 0 makes
    // the ride worth offering.
    return r.zustand != Bereit || r.countdownZustand != 0 || r.phase != 0;
}

qint64 beginnWandMs(const Eintrag &e) {
    const Round::Stand &r = e.runde;
    // Before the start a running countdown dates from its basis; otherwise the start reading
    // counts.
    const qint64 beginn = r.zustand == Bereit && r.countdownZustand != 0 ? r.countdownBasis : r.startTicks;
    // Example: written at 10:00:00.000 with mono 5000 s, start at mono 4940 s: 10:00:00 minus
    // 60000 ms gives 09:59:00.
    return e.wandMs - (e.monoNs - beginn) / 1'000'000;
}

QString frage(const Eintrag &e) {
    const QString starter = wer(e);
    // Shown in the machine's local time.
    const QString seit = QDateTime::fromMSecsSinceEpoch(beginnWandMs(e)).toString(QStringLiteral("HH:mm:ss"));
    const Round::Stand &r = e.runde;
    // A finished ride is asked about first; ready with a countdown comes next; anything else
    // counts as running.
    if (r.zustand == ImZiel)
        return QStringLiteral("Ritt von %1 (Start %2) ist im Ziel, aber nicht bestätigt – fortsetzen?")
            .arg(starter, seit);
    if (r.zustand == Bereit && r.countdownZustand != 0)
        return QStringLiteral("Countdown von %1 läuft seit %2 – fortsetzen?").arg(starter, seit);
    return QStringLiteral("Ritt von %1 läuft seit %2 – fortsetzen?").arg(starter, seit);
}

QString bestaetigtText(const Eintrag &e) {
    return QStringLiteral("Der Ritt von %1 wurde in der letzten Sitzung bestätigt; sein Ergebnis wird "
                          "nachgetragen.")
        .arg(wer(e));
}

bool bestaetigt(const Eintrag &e, const QList<Schreibauftrag> &wartend) {
    // Only a finished ride of a known row can be confirmed; starterId 0 has no row to match.
    if (e.runde.zustand != ImZiel || e.starterId == 0)
        return false;
    // A match is a queued write for the same row and database carrying a start value, given at or
    // after the record's time: with the record written at 10:00:05, a result given at 10:00:07
    // counts, one given at 09:58 belongs to an earlier ride.
    return std::any_of(wartend.cbegin(), wartend.cend(), [&e](const Schreibauftrag &a) {
        return a.zeile == e.starterId && a.datenbank == e.datenbank && a.werte.boolStart.has_value() &&
               a.gegeben.isValid() && a.gegeben.toMSecsSinceEpoch() >= e.wandMs;
    });
}

} // namespace fahrtjournal

// ---- the journal -------------------------------------------------------------------------------

namespace {

// Empty when the file cannot be opened; aufUhr then always takes the time-of-day path.
QString bootIdLesen() {
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

} // namespace

RideJournal::Umgebung RideJournal::system() {
    return {[] { return QDateTime::currentMSecsSinceEpoch(); }, bootIdLesen};
}

// The writer is a child of this object, so it is deleted with the journal, and its destructor
// writes what is still pending.
RideJournal::RideJournal(ConsoleContext &console, Umgebung umgebung, QObject *parent)
    : QObject(parent), m_console(console), m_umgebung(std::move(umgebung)),
      m_datei(console.homeFile(dateiName())), m_schreiber(new FileWriter(this)) {
    // Read once; every record of this run carries the same boot id.
    m_bootId = m_umgebung.bootId();
    // An empty text from the writer passes on as an empty meldung, which says writing works again.
    connect(m_schreiber, &FileWriter::problem, this, [this](const QString &, const QString &text) {
        emit meldung(text.isEmpty()
                         ? QString()
                         : QStringLiteral("Das Fahrtjournal kann nicht geschrieben werden, ein Absturz "
                                          "verliert den laufenden Ritt: ") +
                               text);
    });
}

RideJournal::~RideJournal() = default;

// Monotonic time from the console clock, time of day from the Umgebung, read together so the pair
// in a record describes one moment.
fahrtjournal::Uhr RideJournal::jetzt() const {
    return {m_bootId, m_console.clock().nowNs(), m_umgebung.wandMs()};
}

RideJournal::Fund RideJournal::lesen() {
    Fund fund;
    QFile file(m_datei);
    // No file: art stays Nichts.
    if (!file.exists())
        return fund;
    QString grund;
    if (!file.open(QIODevice::ReadOnly)) {
        grund = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        if (fahrtjournal::dekodieren(bytes, &fund.eintrag, &grund)) {
            // Checked before lohnt, since a finished ride is always worth going on with and would
            // otherwise be offered and confirmed again.
            if (fahrtjournal::bestaetigt(fund.eintrag, m_console.ausLetzterSitzung())) {
                fund.art = Fund::Bestaetigt;
                fund.text = fahrtjournal::bestaetigtText(fund.eintrag);
                // The file is renamed aside; whether the rename worked does not change the result.
                beiseite(QStringLiteral(".bestaetigt"));
                qCInfo(lcTiming) << fund.text;
                return fund;
            }
            if (fahrtjournal::lohnt(fund.eintrag)) {
                fund.art = Fund::Fahrt;
                return fund;
            }
            // An armed side alone: nothing of a ride to go on with.
            QFile::remove(m_datei);
            return fund;
        }
    }
    // Nothing of it is applied; it is kept for whoever looks.
    fund.art = Fund::Unlesbar;
    // The caller gets no values of an unreadable record.
    fund.eintrag = {};
    // On failure neben is empty and the text says the file could not be set aside.
    const QString neben = beiseite(QStringLiteral(".defekt"));
    fund.text =
        neben.isEmpty()
            ? QStringLiteral(
                  "Das Fahrtjournal „%1“ ist nicht lesbar (%2) und lässt sich nicht beiseitelegen; "
                  "kein Ritt wird fortgesetzt.")
                  .arg(QDir::toNativeSeparators(m_datei), grund)
            : QStringLiteral("Das Fahrtjournal „%1“ ist nicht lesbar (%2) und liegt jetzt unter „%3“; "
                             "kein Ritt wird fortgesetzt.")
                  .arg(QDir::toNativeSeparators(m_datei), grund, QDir::toNativeSeparators(neben));
    qCWarning(lcTiming) << fund.text;
    return fund;
}

// Takes the first free name: ".defekt", then ".defekt-2", ".defekt-3" and so on; empty when the
// rename fails. It runs on the calling thread, beside any write the writer has pending.
QString RideJournal::beiseite(const QString &endung) {
    QString neben = m_datei + endung;
    for (int n = 2; QFileInfo::exists(neben); ++n)
        neben = m_datei + endung + QStringLiteral("-%1").arg(n);
    return QFile::rename(m_datei, neben) ? neben : QString();
}

// Empty when there is no file to keep.
QString RideJournal::verwerfen() {
    return QFileInfo::exists(m_datei) ? beiseite(QStringLiteral(".verworfen")) : QString();
}

void RideJournal::beginnen() {
    // Guards against connecting the slots twice, which would record each change twice.
    if (m_schreibt)
        return;
    m_schreibt = true;
    // m_leer says whether a journal exists, so aufnehmen queues a removal only when there is a
    // file.
    m_leer = !QFileInfo::exists(m_datei);
    connect(&m_console.round(), &Round::standGeaendert, this, &RideJournal::aufnehmen);
    // The ride belongs to the starter chosen while it runs; the store follows the row taken over.
    connect(&m_console.starter(), &CurrentStarter::changed, this, &RideJournal::aufnehmen);
    // The first record is written at once, not at the next change.
    aufnehmen();
}

void RideJournal::anhalten() {
    if (m_schreibt) {
        m_schreibt = false;
        // Drops every connection from the round and the starter to this object, both made in
        // beginnen.
        disconnect(&m_console.round(), nullptr, this, nullptr);
        disconnect(&m_console.starter(), nullptr, this, nullptr);
    }
    // Waits for pending writes even when writing was never begun, so the file stays as last
    // written.
    m_schreiber->flush();
}

void RideJournal::warten() {
    m_schreiber->flush();
}

void RideJournal::aufnehmen() {
    const Round &runde = m_console.round();
    if (runde.inRuhe()) {
        // Confirmed, reset or never begun: nothing to go on with after a crash.
        if (!m_leer)
            m_schreiber->remove(m_datei);
        m_leer = true;
        return;
    }
    m_leer = false;
    fahrtjournal::Eintrag e;
    // One clock reading serves all three fields of the record.
    const fahrtjournal::Uhr uhr = jetzt();
    e.bootId = uhr.bootId;
    e.monoNs = uhr.monoNs;
    e.wandMs = uhr.wandMs;
    const CurrentStarter &starter = m_console.starter();
    e.starterId = starter.id();
    e.kopfNr = starter.kopfNr();
    e.pferd = starter.pferd();
    e.reiter = starter.reiter();
    const Competition &pruefung = m_console.competition();
    e.datenbank = pruefung.databaseName();
    e.prfNr = pruefung.prfNr();
    e.abtNr = pruefung.abtNr();
    e.wertung = pruefung.wertung();
    e.einstellungen = m_console.timingSettings();
    e.runde = runde.stand();
    e.eintrag = m_console.entry().texts();
    e.vorlaeufigId = m_console.store().vorlaeufigID();
    e.vorlaeufigAlt = m_console.store().vorlaeufigAlt();
    // The text is made on the writer's thread; the timing path only copied the values.
    m_schreiber->write(m_datei, [e] { return fahrtjournal::kodieren(e); });
}

QString RideJournal::fortsetzen(const fahrtjournal::Eintrag &e) {
    const Round::Stand stand = fahrtjournal::aufUhr(e, jetzt());
    m_console.setTimingSettings(e.einstellungen);
    m_console.round().fortsetzen(stand);
    // The entry and the provisional row as they stood: a confirmation stores the ride, a move to
    // another row gives the row its values from before the finish back.
    m_console.entry().setTexts(e.eintrag);
    // The provisional row is restored only when it is the current starter's; 0 means the ride had
    // none.
    if (e.vorlaeufigId != 0 && e.vorlaeufigId == m_console.starter().id())
        m_console.store().vorlaeufigWiederherstellen(e.vorlaeufigId, e.vorlaeufigAlt);
    // On the same boot there is nothing to warn about.
    if (!stand.rekonstruiert)
        return {};
    return QStringLiteral(
        "Der Rechner wurde neu gestartet: die Zeit ist aus der Uhrzeit rekonstruiert und kann "
        "um die Abweichung der Uhr falsch sein.");
}
