/*
 * Converts between the tournament software's DBF file and the rows of PRF, in both directions. On
 * import, readStarters opens the file and checks that every field of importFields exists. It keeps
 * only records with a start number and a ready code, and turns each into a StarterRecord through
 * toStarter, which range-checks every number; the first bad record refuses the whole file, and
 * insertParameters then names each value by its PRF column. On export, resultRowsFrom or
 * resultRowFrom build ResultRows from selected values, and writeResults matches them to records by
 * head number, competition and section, sets the fields from updateFor and saves. rangeProblem
 * keeps a cache of column ranges for the whole run.
 */
#include "Toris.h"

#include "common/ColumnRange.h"
#include "common/NumberText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace toris {

namespace {

// Only non-empty text of the ASCII digits 0 to 9 passes; an empty string is false, so a file name
// of just "P" is refused.
bool allDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Fills with zeros on the left: 7 with 2 digits gives "07"; a longer number such as 123 is not
// cut.
QString padded(int value, int digits) {
    return QString::number(value).rightJustified(digits, u'0');
}

// The fields the import reads, in the order of its select.
struct ImportField {
    const char *name;
    QString TorisRow::*member;
};
// readStarters stores the field index of entry i at position i of its columns, so this order is
// the order the values are copied in.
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

} // namespace

std::optional<double> fileNumber(const QString &text) {
    const qsizetype n = text.size();
    if (n == 0 || n > 24)
        return numtext::toDouble(text);
    char plain[24];
    qsizetype at = 0, digits = 0, points = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else if (!(i == 0 && c == u'-'))
            return numtext::toDouble(text); // a sign, blanks, an exponent: the general way
        plain[at++] = char(c);
    }
    // "." or "-" alone has no digit and "1.2.3" has two points; both are left to the general
    // parser.
    if (digits == 0 || points > 1)
        return numtext::toDouble(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(plain, plain + at, value);
    // An error, a partial parse or a non-finite value also falls back, so the quick path never
    // returns a different answer than it accepts fully.
    if (ec != std::errc() || end != plain + at || !std::isfinite(value))
        return numtext::toDouble(text);
    return value;
}

namespace {

// A number of the file: "." as separator, 0 for anything that is no number, and 0 means that
// the starter has no such value.
std::optional<double> optionalNumber(const QString &text) {
    if (text.isEmpty()) // most fields of a starter are blank; skip the parser for them
        return std::nullopt;
    // Text that is no number becomes 0, and 0 counts as absent: "abc", "0" and "0.00" all give no
    // value.
    const double value = fileNumber(text).value_or(0.0);
    if (value == 0.0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Whole numbers may come from a numeric field with decimals ("12.00").
std::optional<double> wholeNumber(const QString &text) {
    // "12.00" gives 12, "12.5" gives no value, so a fraction in a whole-number field is reported
    // and not rounded.
    const auto d = fileNumber(text);
    if (d && std::isfinite(*d) && *d == std::trunc(*d))
        return d;
    return std::nullopt;
}

// columnrange::check for the many numbers of a file: a value that clearly fits costs two
// comparisons, only the others are worded.
QString rangeProblem(const char *column, double value, const char *field) {
    // Each column name is looked up once for the whole run, including names without a known range,
    // which are kept as an empty optional so rangeOf is not asked again.
    static QHash<QString, std::optional<columnrange::Range>> ranges;
    const QString name = QLatin1String(column);
    auto found = ranges.constFind(name);
    if (found == ranges.cend())
        found = ranges.insert(name, columnrange::rangeOf(name));
    // Without a known range, or for a value near the edge, columnrange::check decides and words
    // the message; an empty text means the value fits.
    if (*found && columnrange::clearlyFits(**found, value))
        return QString();
    return columnrange::check(name, value, QLatin1String(field));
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
    const QString outOfRange = rangeProblem(column, *value, field);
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
    // An absent number is stored as no value, so there is nothing to check.
    if (!value)
        return true;
    const QString outOfRange = rangeProblem(column, *value, field);
    if (outOfRange.isEmpty())
        return true;
    if (problem)
        *problem = outOfRange;
    return false;
}

// An absent value leaves the name out of the map instead of inserting a zero.
void putNumber(QVariantMap &map, const char *name, const std::optional<double> &value) {
    if (value)
        map.insert(QLatin1String(name), *value);
}

// An invalid or null QVariant has no number; a numeric one converts directly, any other is parsed
// as trimmed text.
std::optional<double> numberOf(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d;
    return numtext::toDouble(v.toString().trimmed());
}

std::optional<int> integerOf(const QVariant &v) {
    const auto d = numberOf(v);
    if (!d)
        return std::nullopt;
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(*d));
}

// The columns of a ResultRow, in the order of its members.
const char *const resultColumns[] = {
    "PRNUM",          "ABTEILUNG",      "KOPFNR",         "DRE_E",         "DRE_H",
    "DRE_C",          "DRE_M",          "DRE_B",          "ZEIT1UMLAUF",   "ZEIT2UMLAUF",
    "ZEIT1STECHEN",   "ZEIT2STECHEN",   "ZEIT3STECHEN",   "FEHLER1UMLAUF", "FEHLER2UMLAUF",
    "FEHLER1STECHEN", "FEHLER2STECHEN", "FEHLER3STECHEN", "AUSGRUND",
};
constexpr int resultColumnCount = int(std::size(resultColumns));

// A ResultRow of the values of resultColumns, in their order.
template <typename Value> ResultRow resultRowOf(const Value &value) {
    // `value` maps an index of resultColumns (0 to 18) to its QVariant; the indexes below follow
    // that array.
    ResultRow r;
    // A missing competition or section becomes 0; section 0 is later written as no section.
    r.prnum = integerOf(value(0)).value_or(0);
    r.abteilung = integerOf(value(1)).value_or(0);
    r.kopfnr = integerOf(value(2));
    std::optional<double> *numbers[] = {
        &r.dreE,          &r.dreH,          &r.dreC,           &r.dreM,           &r.dreB,
        &r.zeit1Umlauf,   &r.zeit2Umlauf,   &r.zeit1Stechen,   &r.zeit2Stechen,   &r.zeit3Stechen,
        &r.fehler1Umlauf, &r.fehler2Umlauf, &r.fehler1Stechen, &r.fehler2Stechen, &r.fehler3Stechen,
    };
    // Indexes 3 to 17 are DRE_E through FEHLER3STECHEN, in the same order as the pointers above.
    for (int i = 0; i < 15; ++i)
        *numbers[i] = numberOf(value(3 + i));
    r.ausgrund = integerOf(value(18));
    return r;
}

// An absent number becomes the empty alternative of DbfValue, so the field is set without a
// number.
DbfValue numberValue(const std::optional<double> &value) {
    if (!value)
        return std::monostate{};
    return *value;
}

// Records are counted from 1 in the message: record index 0 shows as "Datensatz 1".
QString inFile(const DbfTable &table, int record) {
    return QStringLiteral("Datensatz %1 der Datei \u201E%2\u201C").arg(record + 1).arg(table.path());
}

} // namespace

// The inverse of fileName: characters 2 and 3 are the competition, an optional digit 4 is the
// section. "P071V8.DBF" gives 7 and 1, "P07V8.DBF" gives 7 and 0 because 'V' is no digit, and
// "PX7..." is refused with a message.
std::optional<Competition> competitionFromFileName(const QString &fileName, QString *error) {
    const QString numberText = fileName.mid(1, 2);
    if (!allDigits(numberText)) {
        if (error)
            *error = QStringLiteral("'%1' ist kein gültiger Integerwert").arg(numberText);
        return std::nullopt;
    }
    Competition c;
    c.number = numberText.toInt();
    // A name of three characters or fewer has no fourth one; the null QChar is no digit, so the
    // section is 0.
    const QChar sectionChar = fileName.size() > 3 ? fileName.at(3) : QChar();
    c.section = (sectionChar >= u'0' && sectionChar <= u'9') ? sectionChar.digitValue() : 0;
    return c;
}

QString competitionText(int number) {
    return padded(number, 2);
}

QString sectionText(int section) {
    // Section 0 is written as nothing, so file names and ABTEILUNG keys omit it.
    return section == 0 ? QString() : QString::number(section);
}

QString headNumberText(int headNumber) {
    return padded(headNumber, 4);
}

// {7, 1} gives "P071V8.DBF" and {12, 0} gives "P12V8.DBF".
QString fileName(const Competition &competition) {
    return QStringLiteral("P") + competitionText(competition.number) + sectionText(competition.section) +
           QStringLiteral("V8.DBF");
}

QChar readyCode(std::optional<int> status) {
    const int s = status.value_or(0);
    // Status 1 to 5 gives readyOut; none, 0 or any other number gives readyPlain.
    return QChar(s >= 1 && s <= 5 ? readyOut : readyPlain);
}

bool takesRow(const TorisRow &row) {
    // A record is a starter only with a start number and one of the two ready codes; all others
    // are skipped without a message.
    return !row.startnum.isEmpty() &&
           (row.sbereit == QString(QChar(readyPlain)) || row.sbereit == QString(QChar(readyOut)));
}

// The whole numbers are checked first, then every optional number against its PRF column; the
// first problem ends the conversion, and its text tells the field and value.
std::optional<StarterRecord> toStarter(const TorisRow &row, QString *problem) {
    StarterRecord s;
    if (!wholeField(row.prnum, "PRNUM", "PRNUM", &s.prnum, problem) ||
        !wholeField(row.kopfnr, "KOPFNR", "KOPFNR", &s.kopfnr, problem) ||
        !wholeField(row.startnum, "STARTNUM", "STARTNUM", &s.startnum, problem))
        return std::nullopt;
    // A section that is no number becomes 0, but it must still fit the ABTEILUNG column.
    s.abteilung = numtext::toInt(row.abteilung, 0);
    if (const QString outOfRange = rangeProblem("ABTEILUNG", s.abteilung, "ABTEILUNG");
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
        if (!status || !rangeProblem("AUSGRUND", *status, "AUSGRUND").isEmpty()) {
            if (problem)
                *problem = QStringLiteral("Feld AUSGRUND enthält keinen Statuscode (\u201E%1\u201C)")
                               .arg(row.ausgrund);
            return std::nullopt;
        }
        s.ausgrund = int(*status);
    }
    s.mannschaftnummer = optionalNumber(row.manum);
    s.mannschaftsplatz = optionalNumber(row.msplatz);
    // Each value is paired with the file field named in the message and the PRF column whose range
    // it must fit; the two names differ, for example ZEIT3 goes into ZEIT1STECHEN.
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
    // The first value out of range refuses the record and with it the whole file.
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

// The keys are PRF column names. Competition, section, head and start number and the texts are
// always present; numbers, status and sort key only when the starter has them.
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
    // Every import field must exist before any record is read; the first one missing ends the
    // import with its message.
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

    // Whether a record is a starter shows in two fields; the others are read for starters only.
    const int startnum = table.fieldIndex(QStringLiteral("STARTNUM"));
    const int sbereit = table.fieldIndex(QStringLiteral("SBEREIT"));
    QList<StarterRecord> result;
    result.reserve(table.recordCount());
    for (int record = 0; record < table.recordCount(); ++record) {
        if (table.isDeleted(record))
            continue;
        TorisRow row;
        row.startnum = table.text(record, startnum);
        row.sbereit = table.text(record, sbereit);
        if (!takesRow(row))
            continue;
        // All fields are read again, STARTNUM and SBEREIT included.
        for (size_t i = 0; i < columns.size(); ++i)
            row.*importFields[i].member = table.text(record, columns[i]);
        QString problem;
        const auto starter = toStarter(row, &problem);
        // One bad starter refuses the file; `starters` keeps its old content and the message names
        // the record.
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
    // The list is handed over only when every record converted.
    if (starters)
        *starters = result;
    return true;
}

ResultRow resultRowFrom(const QVariantMap &row) {
    // A column missing from the map gives an invalid QVariant, which becomes no value or 0.
    return resultRowOf([&row](int column) { return row.value(QLatin1String(resultColumns[column])); });
}

QList<ResultRow> resultRowsFrom(const db::Rows &rows) {
    // Where each column is in the select, found once; a column it lacks is NULL.
    int at[resultColumnCount];
    // indexOf gives -1 for a column the select lacks, and the lambda below then returns `none`.
    for (int c = 0; c < resultColumnCount; ++c)
        at[c] = int(rows.names.indexOf(QLatin1String(resultColumns[c])));
    // Static because the lambda returns a reference, which must outlive the call.
    static const QVariant none;
    QList<ResultRow> result;
    result.reserve(rows.rows.size());
    for (const QVector<QVariant> &values : rows.rows)
        result.append(resultRowOf([&](int column) -> const QVariant & {
            // A row shorter than the column list also yields `none` instead of reading past its
            // end.
            return at[column] >= 0 && at[column] < values.size() ? values[at[column]] : none;
        }));
    return result;
}

// The values come in a fixed order: 15 numbers, then AUSGRUND, SBEREIT and LISTABT. writeResults
// relies on that order being the same for every row.
TorisUpdate updateFor(const ResultRow &row) {
    // The names and the constant texts are shared by every row of an export.
    static const QString names[] = {
        QStringLiteral("DRE_E"),    QStringLiteral("DRE_H"),   QStringLiteral("DRE_C"),
        QStringLiteral("DRE_M"),    QStringLiteral("DRE_B"),   QStringLiteral("ZEIT1"),
        QStringLiteral("ZEIT2"),    QStringLiteral("ZEIT3"),   QStringLiteral("ZEIT4"),
        QStringLiteral("ZEIT5"),    QStringLiteral("FEHLER"),  QStringLiteral("FEHLER2"),
        QStringLiteral("FEHLER3"),  QStringLiteral("FEHLER4"), QStringLiteral("FEHLER5"),
        QStringLiteral("AUSGRUND"), QStringLiteral("SBEREIT"), QStringLiteral("LISTABT"),
    };
    static const QString plainCode = QString(QChar(readyPlain));
    static const QString outCode = QString(QChar(readyOut));
    static const QString listabt = QStringLiteral("F");
    const std::optional<double> *numbers[] = {
        &row.dreE,          &row.dreH,          &row.dreC,           &row.dreM,           &row.dreB,
        &row.zeit1Umlauf,   &row.zeit2Umlauf,   &row.zeit1Stechen,   &row.zeit2Stechen,   &row.zeit3Stechen,
        &row.fehler1Umlauf, &row.fehler2Umlauf, &row.fehler1Stechen, &row.fehler2Stechen, &row.fehler3Stechen,
    };
    TorisUpdate u;
    // Without a head number the text is the empty one filled up with zeros: "0000".
    u.kopfnr = headNumberText(row.kopfnr.value_or(0));
    u.prnum = competitionText(row.prnum);
    u.abteilung = sectionText(row.abteilung);
    u.values.reserve(18);
    for (int i = 0; i < 15; ++i)
        u.values.emplaceBack(names[i], numberValue(*numbers[i]));
    // An absent status is written as "0".
    u.values.emplaceBack(names[15], QString::number(row.ausgrund.value_or(0)));
    // SBEREIT follows the status through readyCode: 1 to 5 give the out code, anything else the
    // plain one.
    u.values.emplaceBack(names[16], readyCode(row.ausgrund) == QChar(readyOut) ? outCode : plainCode);
    u.values.emplaceBack(names[17], listabt);
    return u;
}

// A character field compares the text exactly; a numeric field compares values, so "07" matches
// "7". Text that is no number on either side matches nothing.
bool keyMatches(const QString &stored, bool numericField, const QString &key) {
    if (!numericField)
        return stored == key;
    const auto a = fileNumber(stored);
    const auto b = fileNumber(key);
    return a && b && *a == *b;
}

// Opens the file, checks that every needed field exists, indexes the records by head number, then
// updates every record that matches a row. It saves once at the end and reports the touched
// records and the rows without a match.
bool writeResults(const QString &path, const QList<ResultRow> &rows, ExportSummary *summary, QString *error) {
    DbfTable table;
    if (!table.open(path, error))
        return false;

    // Every update writes the same fields; the section is compared only for a row of a section.
    const bool bySection = std::any_of(
        rows.begin(), rows.end(), [](const ResultRow &r) { return !sectionText(r.abteilung).isEmpty(); });
    QStringList needed = {QStringLiteral("KOPFNR"), QStringLiteral("PRNUM")};
    if (bySection)
        needed.append(QStringLiteral("ABTEILUNG"));
    QStringList valueNames;
    // The value names come from the first row, since every row writes the same fields; with no
    // rows only the key fields are checked.
    if (!rows.isEmpty()) {
        for (const auto &value : updateFor(rows.first()).values)
            valueNames.append(value.first);
    }
    needed += valueNames;
    for (const QString &field : std::as_const(needed)) {
        if (table.fieldIndex(field) < 0) {
            if (error)
                *error = table.missingFieldText(field) + QStringLiteral(" Sie bleibt unverändert.");
            return false;
        }
    }

    // The records by head number, read once; a key field of numbers is compared by value.
    const int kopfnr = table.fieldIndex(QStringLiteral("KOPFNR"));
    const int prnum = table.fieldIndex(QStringLiteral("PRNUM"));
    const int abteilung = table.fieldIndex(QStringLiteral("ABTEILUNG"));
    const QList<DbfTable::Field> fields = table.fields();
    const bool numericKopfnr = fields[kopfnr].isNumeric();
    // A numeric head number is reduced to its value, so "0012", "12" and "12.0" share one key; -0
    // becomes 0, and 17 digits keep every double distinct.
    const auto headKey = [numericKopfnr](const QString &text) -> std::optional<QString> {
        if (!numericKopfnr)
            return text;
        const auto value = fileNumber(text);
        if (!value)
            return std::nullopt; // matches no head number
        return QString::number(*value == 0 ? 0.0 : *value, 'g', 17);
    };
    struct Key {
        int record;
        QString prnum, abteilung;
    };
    // One head number can have several records, for example in different competitions; competition
    // and section are compared later.
    QHash<QString, QList<Key>> byHead; // records of one head number in the file's order
    for (int record = 0; record < table.recordCount(); ++record) {
        if (table.isDeleted(record))
            continue;
        if (const auto head = headKey(table.text(record, kopfnr)))
            byHead[*head].append({record, table.text(record, prnum),
                                  abteilung >= 0 ? table.text(record, abteilung) : QString()});
    }
    // The fields of the values, looked up once.
    QList<int> valueFields;
    for (const QString &name : std::as_const(valueNames))
        valueFields.append(table.fieldIndex(name));

    ExportSummary result;
    // Counts records, not matches: a record hit by two rows is counted once.
    std::vector<bool> touched(size_t(table.recordCount()), false);
    for (int i = 0; i < rows.size(); ++i) {
        const TorisUpdate u = updateFor(rows[i]);
        bool matched = false;
        const auto head = headKey(u.kopfnr);
        const auto candidates = head ? byHead.constFind(*head) : byHead.cend();
        if (candidates != byHead.cend()) {
            // Every matching record is updated, not only the first one.
            for (const Key &k : *candidates) {
                if (!keyMatches(k.prnum, fields[prnum].isNumeric(), u.prnum))
                    continue;
                // A row without a section matches any section. The field is read only for a row
                // with a section, which made it required above.
                if (!u.abteilung.isEmpty() &&
                    !keyMatches(k.abteilung, fields[abteilung].isNumeric(), u.abteilung))
                    continue;
                matched = true;
                touched[size_t(k.record)] = true;
                for (int v = 0; v < u.values.size(); ++v) {
                    // A failing set returns before the file is saved.
                    if (!table.set(k.record, valueFields[v], u.values[v].second, error))
                        return false;
                }
            }
        }
        // The row's index in `rows` is kept so the caller can name the unmatched rows.
        if (!matched)
            result.unmatchedRows.append(i);
    }
    if (!table.save(error))
        return false;
    result.updatedRecords = int(std::count(touched.begin(), touched.end(), true));
    if (summary)
        *summary = result;
    return true;
}

} // namespace toris
