#include "Toris.h"

#include "common/ColumnRange.h"
#include "common/NumberText.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace toris {

namespace {

bool allDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString padded(int value, int digits) {
    return QString::number(value).rightJustified(digits, u'0');
}

// The fields the import reads, in the order of its select.
struct ImportField {
    const char *name;
    QString TorisRow::*member;
};
const ImportField importFields[] = {
    {"PRNUM", &TorisRow::prnum},
    {"ABTEILUNG", &TorisRow::abteilung},
    {"STARTNUM", &TorisRow::startnum},
    {"KOPFNR", &TorisRow::kopfnr},
    {"PFNAM", &TorisRow::pfnam},
    {"NAME", &TorisRow::name},
    {"VNAME", &TorisRow::vname},
    {"TEAM", &TorisRow::team},
    {"SBEREIT", &TorisRow::sbereit},
    {"DRE_E", &TorisRow::dreE},
    {"DRE_H", &TorisRow::dreH},
    {"DRE_C", &TorisRow::dreC},
    {"DRE_M", &TorisRow::dreM},
    {"DRE_B", &TorisRow::dreB},
    {"STARTDS", &TorisRow::startds},
    {"ZEIT1", &TorisRow::zeit1},
    {"ZEIT2", &TorisRow::zeit2},
    {"ZEIT3", &TorisRow::zeit3},
    {"ZEIT4", &TorisRow::zeit4},
    {"ZEIT5", &TorisRow::zeit5},
    {"FEHLER", &TorisRow::fehler},
    {"FEHLER2", &TorisRow::fehler2},
    {"FEHLER3", &TorisRow::fehler3},
    {"FEHLER4", &TorisRow::fehler4},
    {"FEHLER5", &TorisRow::fehler5},
    {"AUSGRUND", &TorisRow::ausgrund},
    {"ERGVISUMME", &TorisRow::ergvisumme},
    {"MANUM", &TorisRow::manum},
    {"STEXT", &TorisRow::stext},
    {"MSPLATZ", &TorisRow::msplatz},
};

// A number of the file: "." as separator, 0 for anything that is no number, and 0 means that
// the starter has no such value.
std::optional<double> optionalNumber(const QString &text) {
    if (text.isEmpty()) // most fields of a starter are blank; skip the parser for them
        return std::nullopt;
    const double value = numtext::toDouble(text, 0.0);
    if (value == 0.0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whole numbers may come from a numeric field with decimals ("12.00").
std::optional<double> wholeNumber(const QString &text) {
    const auto d = numtext::toDouble(text);
    if (d && std::isfinite(*d) && *d == std::trunc(*d))
        return d;
    return std::nullopt;
}

// A whole number of the file that must fit its PRF column; a number that does not would be
// stored wrapped into another one.
bool wholeField(const QString &text, const char *field, const char *column, int *out, QString *problem) {
    const auto value = wholeNumber(text);
    if (!value) {
        if (problem)
            *problem = QStringLiteral("Feld %1 enthält keine ganze Zahl (\u201E%2\u201C)")
                           .arg(QLatin1String(field), text);
        return false;
    }
    const QString outOfRange = columnrange::check(QLatin1String(column), *value, QLatin1String(field));
    if (!outOfRange.isEmpty()) {
        if (problem)
            *problem = outOfRange;
        return false;
    }
    *out = int(*value);
    return true;
}

// Every number that goes into PRF is checked before the first row is written, so that a file
// with one number out of range is refused whole.
bool fitsColumn(const std::optional<double> &value, const char *field, const char *column, QString *problem) {
    if (!value)
        return true;
    const QString outOfRange = columnrange::check(QLatin1String(column), *value, QLatin1String(field));
    if (outOfRange.isEmpty())
        return true;
    if (problem)
        *problem = outOfRange;
    return false;
}

void putNumber(QVariantMap &map, const char *name, const std::optional<double> &value) {
    if (value)
        map.insert(QLatin1String(name), *value);
}

std::optional<double> numberOf(const QVariantMap &row, const char *column) {
    const QVariant v = row.value(QLatin1String(column));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    return numtext::toDouble(v.toString().trimmed());
}

std::optional<int> integerOf(const QVariantMap &row, const char *column) {
    const auto d = numberOf(row, column);
    if (!d)
        return std::nullopt;
    return int(std::lround(*d));
}

DbfValue numberValue(const std::optional<double> &value) {
    if (!value)
        return std::monostate{};
    return *value;
}

QString inFile(const DbfTable &table, int record) {
    return QStringLiteral("Datensatz %1 der Datei \u201E%2\u201C").arg(record + 1).arg(table.path());
}

} // namespace

std::optional<Competition> competitionFromFileName(const QString &fileName, QString *error) {
    const QString numberText = fileName.mid(1, 2);
    if (!allDigits(numberText)) {
        if (error)
            *error = QStringLiteral("'%1' ist kein gültiger Integerwert").arg(numberText);
        return std::nullopt;
    }
    Competition c;
    c.number = numberText.toInt();
    const QChar sectionChar = fileName.size() > 3 ? fileName.at(3) : QChar();
    c.section = (sectionChar >= u'0' && sectionChar <= u'9') ? sectionChar.digitValue() : 0;
    return c;
}

QString competitionText(int number) {
    return padded(number, 2);
}

QString sectionText(int section) {
    return section == 0 ? QString() : QString::number(section);
}

QString headNumberText(int headNumber) {
    return padded(headNumber, 4);
}

QString fileName(const Competition &competition) {
    return QStringLiteral("P") + competitionText(competition.number) + sectionText(competition.section) +
           QStringLiteral("V8.DBF");
}

QChar readyCode(std::optional<int> status) {
    const int s = status.value_or(0);
    return QChar(s >= 1 && s <= 5 ? readyOut : readyPlain);
}

bool takesRow(const TorisRow &row) {
    return !row.startnum.isEmpty() &&
           (row.sbereit == QString(QChar(readyPlain)) || row.sbereit == QString(QChar(readyOut)));
}

std::optional<StarterRecord> toStarter(const TorisRow &row, QString *problem) {
    StarterRecord s;
    if (!wholeField(row.prnum, "PRNUM", "PRNUM", &s.prnum, problem) ||
        !wholeField(row.kopfnr, "KOPFNR", "KOPFNR", &s.kopfnr, problem) ||
        !wholeField(row.startnum, "STARTNUM", "STARTNUM", &s.startnum, problem))
        return std::nullopt;
    s.abteilung = numtext::toInt(row.abteilung, 0);
    if (const QString outOfRange = columnrange::check(QStringLiteral("ABTEILUNG"), s.abteilung);
        !outOfRange.isEmpty()) {
        if (problem)
            *problem = outOfRange;
        return std::nullopt;
    }
    s.pfnam = row.pfnam;
    s.name = row.name;
    s.vname = row.vname;
    s.team = row.team;
    s.dreE = optionalNumber(row.dreE);
    s.dreH = optionalNumber(row.dreH);
    s.dreC = optionalNumber(row.dreC);
    s.dreM = optionalNumber(row.dreM);
    s.dreB = optionalNumber(row.dreB);
    s.zeit1Umlauf = optionalNumber(row.zeit1);
    s.zeit2Umlauf = optionalNumber(row.zeit2);
    s.zeit1Stechen = optionalNumber(row.zeit3);
    s.zeit2Stechen = optionalNumber(row.zeit4);
    s.zeit3Stechen = optionalNumber(row.zeit5);
    s.fehler1Umlauf = optionalNumber(row.fehler);
    s.fehler2Umlauf = optionalNumber(row.fehler2);
    s.fehler1Stechen = optionalNumber(row.fehler3);
    s.fehler2Stechen = optionalNumber(row.fehler4);
    s.fehler3Stechen = optionalNumber(row.fehler5);
    // PRF keeps the status as a number: an empty text is no status, not a text '' the column
    // would refuse.
    if (!row.ausgrund.isEmpty()) {
        const auto status = wholeNumber(row.ausgrund);
        if (!status || !columnrange::check(QStringLiteral("AUSGRUND"), *status).isEmpty()) {
            if (problem)
                *problem = QStringLiteral("Feld AUSGRUND enthält keinen Statuscode (\u201E%1\u201C)")
                               .arg(row.ausgrund);
            return std::nullopt;
        }
        s.ausgrund = int(*status);
    }
    s.mannschaftnummer = optionalNumber(row.manum);
    s.mannschaftsplatz = optionalNumber(row.msplatz);
    const struct {
        const std::optional<double> &value;
        const char *field;
        const char *column;
    } numbers[] = {
        {s.dreE, "DRE_E", "DRE_E"},
        {s.dreH, "DRE_H", "DRE_H"},
        {s.dreC, "DRE_C", "DRE_C"},
        {s.dreM, "DRE_M", "DRE_M"},
        {s.dreB, "DRE_B", "DRE_B"},
        {s.zeit1Umlauf, "ZEIT1", "ZEIT1UMLAUF"},
        {s.zeit2Umlauf, "ZEIT2", "ZEIT2UMLAUF"},
        {s.zeit1Stechen, "ZEIT3", "ZEIT1STECHEN"},
        {s.zeit2Stechen, "ZEIT4", "ZEIT2STECHEN"},
        {s.zeit3Stechen, "ZEIT5", "ZEIT3STECHEN"},
        {s.fehler1Umlauf, "FEHLER", "FEHLER1UMLAUF"},
        {s.fehler2Umlauf, "FEHLER2", "FEHLER2UMLAUF"},
        {s.fehler1Stechen, "FEHLER3", "FEHLER1STECHEN"},
        {s.fehler2Stechen, "FEHLER4", "FEHLER2STECHEN"},
        {s.fehler3Stechen, "FEHLER5", "FEHLER3STECHEN"},
        {s.mannschaftnummer, "MANUM", "MANNSCHAFTNUMMER"},
        {s.mannschaftsplatz, "MSPLATZ", "MANNSCHAFTSPLATZ"},
    };
    for (const auto &n : numbers) {
        if (!fitsColumn(n.value, n.field, n.column, problem))
            return std::nullopt;
    }
    s.stext = row.stext;
    // A row without a sort key has no result; an empty key would rank it.
    if (!row.ergvisumme.isEmpty())
        s.ergvisumme = row.ergvisumme;
    s.startzeit = row.startds;
    return s;
}

QVariantMap insertParameters(const StarterRecord &s) {
    QVariantMap m;
    m.insert(QStringLiteral("PRNUM"), s.prnum);
    m.insert(QStringLiteral("ABTEILUNG"), s.abteilung);
    m.insert(QStringLiteral("KOPFNR"), s.kopfnr);
    m.insert(QStringLiteral("PFNAM"), s.pfnam);
    m.insert(QStringLiteral("NAME"), s.name);
    m.insert(QStringLiteral("VNAME"), s.vname);
    m.insert(QStringLiteral("TEAM"), s.team);
    putNumber(m, "DRE_E", s.dreE);
    putNumber(m, "DRE_H", s.dreH);
    putNumber(m, "DRE_C", s.dreC);
    putNumber(m, "DRE_M", s.dreM);
    putNumber(m, "DRE_B", s.dreB);
    putNumber(m, "ZEIT1UMLAUF", s.zeit1Umlauf);
    putNumber(m, "ZEIT2UMLAUF", s.zeit2Umlauf);
    putNumber(m, "ZEIT1STECHEN", s.zeit1Stechen);
    putNumber(m, "ZEIT2STECHEN", s.zeit2Stechen);
    putNumber(m, "ZEIT3STECHEN", s.zeit3Stechen);
    putNumber(m, "FEHLER1UMLAUF", s.fehler1Umlauf);
    putNumber(m, "FEHLER2UMLAUF", s.fehler2Umlauf);
    putNumber(m, "FEHLER1STECHEN", s.fehler1Stechen);
    putNumber(m, "FEHLER2STECHEN", s.fehler2Stechen);
    putNumber(m, "FEHLER3STECHEN", s.fehler3Stechen);
    if (s.ausgrund)
        m.insert(QStringLiteral("AUSGRUND"), *s.ausgrund);
    putNumber(m, "MANNSCHAFTNUMMER", s.mannschaftnummer);
    m.insert(QStringLiteral("STEXT"), s.stext);
    putNumber(m, "MANNSCHAFTSPLATZ", s.mannschaftsplatz);
    m.insert(QStringLiteral("STARTNUM"), s.startnum);
    if (s.ergvisumme)
        m.insert(QStringLiteral("ERGVISUMME"), *s.ergvisumme);
    m.insert(QStringLiteral("STARTZEIT"), s.startzeit);
    return m;
}

bool readStarters(const QString &path, QList<StarterRecord> *starters, QString *error,
                  dbfcodepage::CodePage *codePage) {
    DbfTable table;
    if (!table.open(path, error))
        return false;
    if (codePage)
        *codePage = table.codePage();
    std::vector<int> columns;
    for (const ImportField &f : importFields) {
        const int index = table.fieldIndex(QLatin1String(f.name));
        if (index < 0) {
            if (error)
                *error = table.missingFieldText(QLatin1String(f.name));
            return false;
        }
        columns.push_back(index);
    }

    QList<StarterRecord> result;
    for (int record = 0; record < table.recordCount(); ++record) {
        if (table.isDeleted(record))
            continue;
        TorisRow row;
        for (size_t i = 0; i < columns.size(); ++i)
            row.*importFields[i].member = table.text(record, columns[i]);
        if (!takesRow(row))
            continue;
        QString problem;
        const auto starter = toStarter(row, &problem);
        if (!starter) {
            if (!problem.endsWith(u'.'))
                problem += u'.';
            if (error)
                *error =
                    QStringLiteral("%1: %2 Es wurde nichts übernommen.").arg(inFile(table, record), problem);
            return false;
        }
        result.append(*starter);
    }
    if (starters)
        *starters = result;
    return true;
}

ResultRow resultRowFrom(const QVariantMap &row) {
    ResultRow r;
    r.prnum = integerOf(row, "PRNUM").value_or(0);
    r.abteilung = integerOf(row, "ABTEILUNG").value_or(0);
    r.kopfnr = integerOf(row, "KOPFNR");
    r.dreE = numberOf(row, "DRE_E");
    r.dreH = numberOf(row, "DRE_H");
    r.dreC = numberOf(row, "DRE_C");
    r.dreM = numberOf(row, "DRE_M");
    r.dreB = numberOf(row, "DRE_B");
    r.zeit1Umlauf = numberOf(row, "ZEIT1UMLAUF");
    r.zeit2Umlauf = numberOf(row, "ZEIT2UMLAUF");
    r.zeit1Stechen = numberOf(row, "ZEIT1STECHEN");
    r.zeit2Stechen = numberOf(row, "ZEIT2STECHEN");
    r.zeit3Stechen = numberOf(row, "ZEIT3STECHEN");
    r.fehler1Umlauf = numberOf(row, "FEHLER1UMLAUF");
    r.fehler2Umlauf = numberOf(row, "FEHLER2UMLAUF");
    r.fehler1Stechen = numberOf(row, "FEHLER1STECHEN");
    r.fehler2Stechen = numberOf(row, "FEHLER2STECHEN");
    r.fehler3Stechen = numberOf(row, "FEHLER3STECHEN");
    r.ausgrund = integerOf(row, "AUSGRUND");
    return r;
}

TorisUpdate updateFor(const ResultRow &row) {
    TorisUpdate u;
    // Without a head number the text is the empty one filled up with zeros: "0000".
    u.kopfnr = headNumberText(row.kopfnr.value_or(0));
    u.prnum = competitionText(row.prnum);
    u.abteilung = sectionText(row.abteilung);
    u.values = {
        {QStringLiteral("DRE_E"), numberValue(row.dreE)},
        {QStringLiteral("DRE_H"), numberValue(row.dreH)},
        {QStringLiteral("DRE_C"), numberValue(row.dreC)},
        {QStringLiteral("DRE_M"), numberValue(row.dreM)},
        {QStringLiteral("DRE_B"), numberValue(row.dreB)},
        {QStringLiteral("ZEIT1"), numberValue(row.zeit1Umlauf)},
        {QStringLiteral("ZEIT2"), numberValue(row.zeit2Umlauf)},
        {QStringLiteral("ZEIT3"), numberValue(row.zeit1Stechen)},
        {QStringLiteral("ZEIT4"), numberValue(row.zeit2Stechen)},
        {QStringLiteral("ZEIT5"), numberValue(row.zeit3Stechen)},
        {QStringLiteral("FEHLER"), numberValue(row.fehler1Umlauf)},
        {QStringLiteral("FEHLER2"), numberValue(row.fehler2Umlauf)},
        {QStringLiteral("FEHLER3"), numberValue(row.fehler1Stechen)},
        {QStringLiteral("FEHLER4"), numberValue(row.fehler2Stechen)},
        {QStringLiteral("FEHLER5"), numberValue(row.fehler3Stechen)},
        {QStringLiteral("AUSGRUND"), QString::number(row.ausgrund.value_or(0))},
        {QStringLiteral("SBEREIT"), QString(readyCode(row.ausgrund))},
        {QStringLiteral("LISTABT"), QStringLiteral("F")},
    };
    return u;
}

bool keyMatches(const QString &stored, bool numericField, const QString &key) {
    if (!numericField)
        return stored == key;
    const auto a = numtext::toDouble(stored);
    const auto b = numtext::toDouble(key);
    return a && b && *a == *b;
}

bool writeResults(const QString &path, const QList<ResultRow> &rows, ExportSummary *summary, QString *error) {
    DbfTable table;
    if (!table.open(path, error))
        return false;

    QList<TorisUpdate> updates;
    bool bySection = false;
    for (const ResultRow &row : rows) {
        updates.append(updateFor(row));
        bySection = bySection || !updates.last().abteilung.isEmpty();
    }
    QStringList needed = {QStringLiteral("KOPFNR"), QStringLiteral("PRNUM")};
    if (bySection)
        needed.append(QStringLiteral("ABTEILUNG"));
    if (!updates.isEmpty()) {
        for (const auto &value : std::as_const(updates.first().values))
            needed.append(value.first);
    }
    for (const QString &field : std::as_const(needed)) {
        if (table.fieldIndex(field) < 0) {
            if (error)
                *error = table.missingFieldText(field) + QStringLiteral(" Sie bleibt unverändert.");
            return false;
        }
    }

    // The keys of every record are read once; a competition has a few hundred starters.
    struct Key {
        int record;
        QString kopfnr, prnum, abteilung;
    };
    const int kopfnr = table.fieldIndex(QStringLiteral("KOPFNR"));
    const int prnum = table.fieldIndex(QStringLiteral("PRNUM"));
    const int abteilung = table.fieldIndex(QStringLiteral("ABTEILUNG"));
    const QList<DbfTable::Field> fields = table.fields();
    std::vector<Key> keys;
    for (int record = 0; record < table.recordCount(); ++record) {
        if (table.isDeleted(record))
            continue;
        keys.push_back({record, table.text(record, kopfnr), table.text(record, prnum),
                        abteilung >= 0 ? table.text(record, abteilung) : QString()});
    }

    ExportSummary result;
    QSet<int> touched;
    for (int i = 0; i < updates.size(); ++i) {
        const TorisUpdate &u = updates[i];
        bool matched = false;
        for (const Key &k : keys) {
            if (!keyMatches(k.kopfnr, fields[kopfnr].isNumeric(), u.kopfnr) ||
                !keyMatches(k.prnum, fields[prnum].isNumeric(), u.prnum))
                continue;
            if (!u.abteilung.isEmpty() &&
                !keyMatches(k.abteilung, fields[abteilung].isNumeric(), u.abteilung))
                continue;
            matched = true;
            touched.insert(k.record);
            for (const auto &[field, value] : u.values) {
                if (!table.set(k.record, field, value, error))
                    return false;
            }
        }
        if (!matched)
            result.unmatchedRows.append(i);
    }
    if (!table.save(error))
        return false;
    result.updatedRecords = int(touched.size());
    if (summary)
        *summary = result;
    return true;
}

} // namespace toris
