/*
 * Holds the dressage window's arithmetic as free functions that keep no state between calls.
 * compute turns the field texts into totals and a percentage. scoredResult parses the shown fields
 * into the numbers that are saved and adds the ranking key. readMarksFile takes the first line of
 * a judges' marks file and hands it to parseMarksLine, which yields a head number and five mark
 * texts. Each failure comes back as a German message in the result's error field, and callers must
 * check ok() before they use the other fields.
 */
#include "DressageScore.h"

#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/ranking/ResultKey.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace dressage {

namespace {

QString notWhole(const QString &text, const QString &field) {
    return QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld %2.").arg(text, field);
}

QString notComputed(const QString &field, const QString &text) {
    return QStringLiteral("Das Feld „%1“ enthält keine Zahl ('%2'). Bitte zuerst „Rechne“ drücken.")
        .arg(field, text);
}

// A mark that does not parse counts 0. For example "65", "" and "70" give 135, so empty fields
// never stop a computation.
double total(const MarkTexts &marks) {
    double sum = 0;
    for (const QString &mark : marks)
        sum += numtext::toDouble(mark, 0);
    return sum;
}

// Fields of the marks file may come with blanks or quotes around them.
QString bare(QString field) {
    // Trims, removes one pair of enclosing quotes, then trims again: ` " 7.5 " ` becomes "7.5". A
    // lone `"` is kept, since it is shorter than 2.
    field = field.trimmed();
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
        field = field.mid(1, field.size() - 2).trimmed();
    return field;
}

// A bad field is quoted so that it can be found in the file; the start of it does that, and a
// field of megabytes must not become a message of megabytes.
QString quoted(const QString &field) {
    constexpr qsizetype shown = 24;
    if (field.size() <= shown)
        return field;
    // Counts UTF-16 units. If the 24th is the first half of a surrogate pair, the cut moves back
    // one so no half character is shown, and the result has 23 units plus the ellipsis.
    qsizetype cut = shown;
    if (field.at(cut - 1).isHighSurrogate())
        --cut;
    return field.left(cut) + u'…';
}

} // namespace

QString normaliseMark(const QString &text) {
    return numtext::firstCommaToPoint(text);
}

Computation compute(Mode mode, const QString &judges, const QString &pointsPerJudge, const MarkTexts &marks,
                    const MarkTexts &marksB) {
    Computation result;
    // The checks run in this order: judges parse, points parse, judges not zero. So a bad points
    // text is reported before a judge count of 0.
    const std::optional<int> n = numtext::toInt(judges);
    if (!n) {
        result.error = notWhole(judges, QStringLiteral("Anzahl Richter"));
        return result;
    }
    const std::optional<int> p = numtext::toInt(pointsPerJudge);
    if (!p) {
        result.error = notWhole(pointsPerJudge, QStringLiteral("Punkte pro Richter"));
        return result;
    }
    if (*n == 0) {
        result.error = QStringLiteral("Die Anzahl Richter darf nicht 0 sein.");
        return result;
    }

    if (mode == Mode::Separate) {
        // Points per judge are a divisor only in "-WMS-"; in "-Kür-" p is checked for being whole
        // but may be 0.
        if (*p == 0) {
            result.error = QStringLiteral("Die Punkte pro Richter dürfen nicht 0 sein.");
            return result;
        }
        const double sum = total(marks);
        result.sum = numtext::general(sum);
        // percent = sum / (n·p/100). With n=3, p=300 and marks totalling 630, that is 630 / 9 =
        // 70.000.
        result.percent = numtext::fixed(sum / (double(*n) * double(*p) * 0.01), 3);
    } else {
        // Both totals are divided by n, whatever number of mark fields are filled. Example with
        // n=3: A marks 70, 72, 68 give a=70; B marks 74, 76, 72 give b=74; the percentage is
        // (70+74)/2 = 72.000.
        const double a = total(marks) / *n;
        const double b = total(marksB) / *n;
        result.sum = numtext::general(a);
        result.sumB = numtext::general(b);
        result.percent = numtext::fixed((a + b) * 0.5, 3);
    }
    return result;
}

QString resultKey(Mode mode, double sum, double sumB) {
    // In "-WMS-" sumB plays no part in the key.
    return ranking::MarkKey(mode == Mode::Freestyle ? sum + sumB : sum);
}

ScoredResult scoredResult(Mode mode, const Judges &judges, const MarkTexts &marks, const MarkTexts &marksB,
                          const QString &sum, const QString &sumB, const QString &percent) {
    ScoredResult result;
    const bool freestyle = mode == Mode::Freestyle;
    // The totals are read back from the fields as shown, not recomputed. The first field that
    // holds no number is named, under its label for the current mode.
    const std::optional<double> sumValue = numtext::toDouble(sum);
    if (!sumValue) {
        result.error =
            notComputed(freestyle ? QStringLiteral("Summe A-Note %") : QStringLiteral("Summe Pkt"), sum);
        return result;
    }
    std::optional<double> sumBValue;
    if (freestyle) {
        sumBValue = numtext::toDouble(sumB);
        if (!sumBValue) {
            result.error = notComputed(QStringLiteral("Summe B-Note %"), sumB);
            return result;
        }
    }
    const std::optional<double> percentValue = numtext::toDouble(percent);
    if (!percentValue) {
        result.error = notComputed(QStringLiteral("Prozente"), percent);
        return result;
    }

    // Only checked judges get a value; the others stay empty and are stored as NULL. B marks are
    // filled only in "-Kür-", and an unparsable mark becomes 0.
    for (int j = 0; j < judgeCount; ++j) {
        if (!judges[j])
            continue;
        result.marks[j] = numtext::toDouble(marks[j], 0);
        if (freestyle)
            result.marksB[j] = numtext::toDouble(marksB[j], 0);
    }
    result.sum = *sumValue;
    result.sumB = sumBValue;
    result.percent = *percentValue;
    // value_or(0) only matters in "-Kür-", where sumBValue is always set; in "-WMS-" resultKey
    // ignores it.
    result.key = resultKey(mode, *sumValue, sumBValue.value_or(0));
    return result;
}

QString marksFileName(int competition) {
    // Competition 12 gives "12.tor".
    return QString::number(competition) + QStringLiteral(".tor");
}

MarksLine parseMarksLine(const QString &line, const QString &fileName) {
    MarksLine result;
    const QString file = QDir::toNativeSeparators(fileName);
    const QStringList fields = line.split(u',');
    // Fields are numbered from 1 in messages. A line with 6 fields reports field 7 as missing.
    // Fields after the ninth are ignored.
    if (fields.size() < 9) {
        result.error = QStringLiteral("In „%1“ fehlt Feld %2: die erste Zeile hat nur %3 Felder statt 9.")
                           .arg(file)
                           .arg(fields.size() + 1)
                           .arg(fields.size());
        return result;
    }
    const QString head = bare(fields[1]);
    const std::optional<int> headNumber = numtext::toInt(head);
    if (!headNumber) {
        result.error =
            QStringLiteral("In „%1“ ist Feld 2 (Kopfnummer) '%2' keine ganze Zahl.").arg(file, quoted(head));
        return result;
    }

    // Field of the file and name of the judge, in the judges' order E, H, C, M, B.
    static constexpr std::array<int, judgeCount> fieldOf{9, 5, 6, 7, 8};
    static constexpr std::array<char16_t, judgeCount> judgeName{u'E', u'H', u'C', u'M', u'B'};
    MarkTexts marks;
    for (int j = 0; j < judgeCount; ++j) {
        const QString mark = bare(fields[fieldOf[j] - 1]);
        // An empty mark is allowed and stays empty. A non-empty mark must parse, and the first bad
        // one, in E, H, C, M, B order, ends the parse.
        if (!mark.isEmpty() && !numtext::toDouble(mark)) {
            result.error = QStringLiteral("In „%1“ ist Feld %2 (Richter %3) '%4' keine Zahl.")
                               .arg(file)
                               .arg(fieldOf[j])
                               .arg(QChar(judgeName[j]))
                               .arg(quoted(mark));
            return result;
        }
        // The mark is kept as text after bare(), so the window shows it as the file wrote it.
        marks[j] = mark;
    }
    // Head number and marks are set only after every check passes, so an error result has head
    // number 0 and empty marks.
    result.headNumber = *headNumber;
    result.marks = marks;
    return result;
}

MarksLine readMarksFile(const QString &path) {
    MarksLine result;
    const QString file = QDir::toNativeSeparators(path);
    QFile input(path);
    if (!input.exists()) {
        result.error = QStringLiteral("Die Notendatei „%1“ ist nicht vorhanden.").arg(file);
        return result;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Die Notendatei „%1“ kann nicht gelesen werden: %2")
                           .arg(file, input.errorString());
        return result;
    }
    const QByteArray bytes = input.readAll();
    // Only the text up to the first '\n' counts, or the whole file if there is none. The '\r' of a
    // CRLF ending is removed. A blank first line counts as an empty file even if later lines hold
    // data.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray firstLine = end < 0 ? bytes : bytes.first(end);
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    if (firstLine.trimmed().isEmpty()) {
        result.error = QStringLiteral("Die Notendatei „%1“ ist leer.").arg(file);
        return result;
    }
    // The path goes in unchanged; parseMarksLine converts it to native separators for its own
    // messages.
    return parseMarksLine(win1252::decode(firstLine), path);
}

} // namespace dressage
