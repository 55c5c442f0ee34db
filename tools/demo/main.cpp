// Creates the demo home of the console and the speaker's display: parcoura.ini and vistrel.INI
// pointing at db/demo.fdb, and that database with competition 1, section 0 and thirty starters,
// shown on the display. What exists already is kept.
#include "common/Database.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "common/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// One row of the starter list; the four strings are UTF-8 literals and are converted with
// QString::fromUtf8 when inserted, so the umlauts and accents reach the database intact.
struct Starter {
    const char *horse;
    const char *rider;
    const char *club;
    const char *nation;
};

// The order of this array sets the start numbers: the first entry becomes STARTNUM 1, the next 2,
// and so on, with no gaps.
const Starter starters[] = {
    {"Cornet's Cörmac", "Jürgen Schäfer", "RV Münster-Hiltrup", "GER"},
    {"Quintero", "Anna-Lena Böhm", "RFV Lüneburg", "GER"},
    {"Diamant de Semilly", "Marie Dubois", "CSI Fontainebleau", "FRA"},
    {"Königstraum", "Sören Kühn", "RV Kleve", "GER"},
    {"Casall Ask", "Lars Åberg", "Ridklubb Göteborg", "SWE"},
    {"Balou du Rouet", "Christian Müller", "RFV Warendorf", "GER"},
    {"Zirocco Blue", "Jeroen van der Meer", "Stal Hendrix", "NED"},
    {"Fräulein Fuchs", "Lea Größer", "RFV Überlingen", "GER"},
    {"Chacco-Blue", "Michael Weiß", "RV Aachen-Laurensberg", "GER"},
    {"Aldo's Glück", "Paul Meißner", "RC Dörentrup", "GER"},
    {"Nino des Buissonnets", "Steve Guerdat", "SC Elgg", "SUI"},
    {"Stakkato Gold", "Katharina Rösler", "RV Oldenburg", "GER"},
    {"Cöster", "Björn Nagel", "RFV Vechta", "GER"},
    {"Big Star", "Emma O'Brien", "Dublin Horse Club", "IRL"},
    {"Hickstead", "Eric Lamaze", "Spruce Meadows", "CAN"},
    {"Löwenherz", "Jörg Bäumer", "RV Hövelhof", "GER"},
    {"Tornesch", "Helena Sträter", "RFV Bad Segeberg", "GER"},
    {"Cassini Z", "Luca Moneta", "CI Milano", "ITA"},
    {"Élégante", "Sophie Lefèvre", "Haras du Pin", "FRA"},
    {"Grand Cru", "Max Öztürk", "RV Düsseldorf", "GER"},
    {"Ratina Z", "Ludger Beerbaum", "RV Riesenbeck", "GER"},
    {"Sandro Boy", "Meredith Jäger", "RFV Ahlen", "GER"},
    {"Dúnmore", "Ciarán Ó Súilleabháin", "Cavan Equestrian", "IRL"},
    {"Feuerwerk", "Tobias Schröder", "RV Bönningstedt", "GER"},
    {"Quidam's Rubin", "Franziska Loß", "RFV Müden", "GER"},
    {"Colorit", "Henrik Sørensen", "Rideklub Århus", "DEN"},
    {"Baloubet du Rouet", "Rodrigo Pessoa", "Haras Lugano", "BRA"},
    {"Glücksfee", "Johanna Kröger", "RV Nürnberg", "GER"},
    {"Vigo d'Arsouilles", "Philippe Le Jeune", "Stal Lanaken", "BEL"},
    {"Montender", "Ulrike Späth", "RFV Göppingen", "GER"},
};

// Only writes the text to standard error in the local 8-bit encoding and does not exit, so every
// caller chooses its own return code afterwards.
void fail(const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

// Exit codes: 2 for a missing folder argument, 1 when creating, opening or filling a new database
// fails, 0 otherwise, including every run on an already existing database.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The folder is the argument right after the first "--home", so a trailing "--home" with
    // nothing behind it counts as missing.
    const auto at = args.indexOf(QStringLiteral("--home"));
    if (at < 0 || at + 1 >= args.size()) {
        fail(QStringLiteral("Aufruf: parcoura-demo --home ORDNER"));
        return 2;
    }
    const QDir home(args[at + 1]);
    // mkpath creates the home folder too if needed and succeeds when the folders exist already.
    QDir().mkpath(home.filePath(QStringLiteral("db")));
    QDir().mkpath(home.filePath(QStringLiteral("log")));
    IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
    // absoluteFilePath, so both ini files hold a full path even when the folder was given relative
    // to the working directory.
    const QString database = home.absoluteFilePath(QStringLiteral("db/demo.fdb"));
    // The three keys are written together and only when FileName is absent, so an existing
    // parcoura.ini keeps its own database, competition and section.
    if (!ini.hasKey(QStringLiteral("Datenbank"), QStringLiteral("FileName"))) {
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"), database);
        // PRF 1 and ABT 0 match the competition and section the inserts below use.
        ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), 1);
        ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), 0);
    }
    // The demo's broadcast stays on this machine: the console sends to 127.0.0.1 and the
    // display listens there.
    const QString netz = QStringLiteral("Netz");
    const QString loopback = QStringLiteral("127.0.0.1");
    // Each address key is checked on its own, so an address entered by hand is not overwritten.
    if (!ini.hasKey(netz, QStringLiteral("Adresse")))
        ini.writeString(netz, QStringLiteral("Adresse"), loopback);
    // The display's file names the same database under the key "Pfad".
    IniFile vistrel(home.filePath(QStringLiteral("vistrel.INI")));
    if (!vistrel.hasKey(QStringLiteral("Datenbank"), QStringLiteral("Pfad")))
        vistrel.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), database);
    if (!vistrel.hasKey(netz, QStringLiteral("Adresse")))
        vistrel.writeString(netz, QStringLiteral("Adresse"), loopback);
    // The login is read from parcoura.ini and used both for the schema check and for creating a
    // new database.
    const db::Login login = db::loginFrom(ini);
    QString error;
    // An existing file is never filled again: starters are inserted only into a database created
    // on this run, so a second run does not duplicate them.
    if (QFileInfo::exists(database)) {
        // A demo database of an older version gets what this one adds; the console tries again
        // when it connects, so a failure here stops nothing.
        QSqlDatabase con = db::open(database, login, &error);
        // Short-circuit: ensureSchema runs only on an open connection; either failure is reported
        // while the exit code stays 0.
        if (!con.isOpen() || !db::ensureSchema(con, &error))
            fail(error);
        db::close(con);
        return 0;
    }
    if (!db::createDatabase(database, db::schemaFile(), login, &error)) {
        fail(error);
        return 1;
    }
    QSqlDatabase con = db::open(database, login, &error);
    if (!con.isOpen()) {
        fail(error);
        return 1;
    }
    // Counts along with the loop, so the n-th array entry gets start number n.
    int number = 0;
    for (const Starter &s : starters) {
        ++number;
        db::Statement insert(con);
        insert
            .add(QStringLiteral(
                "insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM)"))
            .add(QStringLiteral("values (1, 0, :STARTNUM, :KOPFNR, :PFNAM, :NAME, :VNAME, :TEAM)"));
        // KOPFNR = 100 + (number × 37) mod 400: start number 1 gives 137, 11 gives 100 + 407 mod
        // 400 = 107, 30 gives 100 + 1110 mod 400 = 410; since 37 and 400 share no factor, the
        // thirty values are all different and lie between 100 and 499.
        insert.set(QStringLiteral("STARTNUM"), number)
            .set(QStringLiteral("KOPFNR"), 100 + (number * 37) % 400)
            .set(QStringLiteral("PFNAM"), QString::fromUtf8(s.horse))
            .set(QStringLiteral("NAME"), QString::fromUtf8(s.rider))
            .set(QStringLiteral("VNAME"), QString::fromUtf8(s.club))
            .set(QStringLiteral("TEAM"), QString::fromUtf8(s.nation));
        // Rows inserted before a failure stay in the database; the connection is closed before
        // returning 1.
        if (!insert.exec(&error)) {
            fail(error);
            db::close(con);
            return 1;
        }
    }
    // The display shows the demo competition before the console has chosen one.
    if (!PrfRepository(con).setDisplayedCompetition(1, 0, false, &error)) {
        fail(error);
        db::close(con);
        return 1;
    }
    db::close(con);
    std::printf("Demo-Datenbank %s angelegt.\n", database.toLocal8Bit().constData());
    return 0;
}
