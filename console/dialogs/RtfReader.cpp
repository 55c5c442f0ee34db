#include "RtfReader.h"

#include "common/Win1252.h"

#include <QList>
#include <QSet>
#include <algorithm>
#include <climits>

namespace rtf {

namespace {

enum class Align { Left, Center, Right, Justify };

// What a group carries: the character and paragraph formatting in force, whether its text is
// left out, and how many fallback characters follow a \uN.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24; // \fs counts half points; RTF's default is 12 pt
    Align align = Align::Left;
    bool skip = false;
    int unicodeSkip = 1;

    bool sameCharacters(const State &o) const {
        return bold == o.bold && italic == o.italic && underline == o.underline && halfPoints == o.halfPoints;
    }
};

// Groups whose text is not part of what the reader sees.
const QSet<QByteArray> &skippedDestinations() {
    static const QSet<QByteArray> names = [] {
        const QList<QByteArray> list =
            QByteArray("fonttbl colortbl stylesheet info pict object header headerl headerr headerf "
                       "footer footerl footerr footerf footnote listtable listoverridetable revtbl "
                       "rsidtbl filetbl xmlnstbl themedata colorschememapping latentstyles datastore "
                       "fldinst pntxta pntxtb generator")
                .split(' ');
        return QSet<QByteArray>(list.begin(), list.end());
    }();
    return names;
}

QString escaped(QChar c) {
    switch (c.unicode()) {
    case '&':
        return QStringLiteral("&amp;");
    case '<':
        return QStringLiteral("&lt;");
    case '>':
        return QStringLiteral("&gt;");
    case '"':
        return QStringLiteral("&quot;");
    default:
        return QString(c);
    }
}

class Reader {
public:
    explicit Reader(const QByteArray &in) : m_in(in) {}

    QString run() {
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos++);
            switch (c) {
            case '{':
                m_stack.append(m_state);
                m_pendingSkip = 0;
                break;
            case '}':
                // A brace too many at the end is ignored rather than ending the document early.
                if (!m_stack.isEmpty())
                    m_state = m_stack.takeLast();
                m_pendingSkip = 0;
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                // Line ends in the file only wrap the source; \par and \line make breaks.
                break;
            default:
                character(win1252::toUnicode(static_cast<unsigned char>(c)));
                break;
            }
        }
        endParagraph(false);
        // No line end after the last paragraph or the document: under pre-wrap QTextDocument would
        // keep it as a trailing blank.
        return QStringLiteral("<html><body>\n") + m_paragraphs.join(QLatin1Char('\n')) +
               QStringLiteral("</body></html>");
    }

private:
    void controlSequence() {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in.at(m_pos)))
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        std::optional<int> parameter;
        const qsizetype digits = m_pos;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-')
            ++m_pos;
        while (m_pos < m_in.size() && m_in.at(m_pos) >= '0' && m_in.at(m_pos) <= '9')
            ++m_pos;
        if (m_pos > digits) {
            bool ok = false;
            const int value = m_in.mid(digits, m_pos - digits).toInt(&ok);
            if (ok)
                parameter = value;
            else if (m_pos - digits > 1)
                parameter = m_in.at(digits) == '-' ? INT_MIN : INT_MAX;
        }
        // One blank ends a control word and belongs to it.
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        controlWord(word, parameter);
    }

    void controlSymbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(QChar::fromLatin1(c));
            break;
        case '\'': {
            const QByteArray hex = m_in.mid(m_pos, 2);
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            if (hex.size() == 2 && ok) {
                m_pos += 2;
                character(win1252::toUnicode(static_cast<unsigned char>(byte)));
            }
            break;
        }
        case '~':
            character(QChar(0x00A0));
            break;
        case '_':
            character(QChar(0x2011));
            break;
        case '*':
            // A destination marked this way may be left out by a reader that does not know it;
            // this reader knows none of them.
            m_state.skip = true;
            break;
        case '\r':
        case '\n':
            endParagraph(true);
            break;
        default:
            // \- (optional hyphen), \| and the like add nothing to the text; they still stand
            // for a fallback character.
            skippedFallback();
            break;
        }
    }

    void controlWord(const QByteArray &word, std::optional<int> parameter) {
        const bool on = !parameter || *parameter != 0;
        if (skippedDestinations().contains(word)) {
            m_state.skip = true;
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            endParagraph(true);
        } else if (word == "line") {
            if (!skippedFallback() && !m_state.skip)
                lineBreak();
        } else if (word == "tab" || word == "cell") {
            character(QChar(u'\t'));
        } else if (word == "b") {
            m_state.bold = on;
        } else if (word == "i") {
            m_state.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash") {
            m_state.underline = on;
        } else if (word == "ulnone") {
            m_state.underline = false;
        } else if (word == "fs") {
            if (parameter && *parameter > 0 && *parameter < 3277)
                m_state.halfPoints = *parameter;
        } else if (word == "plain") {
            m_state.bold = m_state.italic = m_state.underline = false;
            m_state.halfPoints = 24;
        } else if (word == "pard") {
            m_state.align = Align::Left;
        } else if (word == "ql") {
            m_state.align = Align::Left;
        } else if (word == "qc") {
            m_state.align = Align::Center;
        } else if (word == "qr") {
            m_state.align = Align::Right;
        } else if (word == "qj") {
            m_state.align = Align::Justify;
        } else if (word == "uc") {
            if (parameter && *parameter >= 0)
                m_state.unicodeSkip = *parameter;
        } else if (word == "u") {
            if (parameter) {
                // Written as a signed 16-bit number: -4 is U+FFFC.
                const int code = *parameter < 0 ? *parameter + 65536 : *parameter;
                if (code >= 0 && code <= 0xFFFF)
                    character(QChar(char16_t(code)));
            }
            m_pendingSkip = m_state.unicodeSkip;
        } else if (word == "bin") {
            // Binary data belongs to a picture or an object; it is never text.
            if (parameter && *parameter > 0)
                m_pos = std::min(m_in.size(), m_pos + *parameter);
        } else if (word == "emdash") {
            character(QChar(0x2014));
        } else if (word == "endash") {
            character(QChar(0x2013));
        } else if (word == "bullet") {
            character(QChar(0x2022));
        } else if (word == "lquote") {
            character(QChar(0x2018));
        } else if (word == "rquote") {
            character(QChar(0x2019));
        } else if (word == "ldblquote") {
            character(QChar(0x201C));
        } else if (word == "rdblquote") {
            character(QChar(0x201D));
        } else if (word == "emspace") {
            character(QChar(0x2003));
        } else if (word == "enspace") {
            character(QChar(0x2002));
        } else {
            skippedFallback();
        }
    }

    // True when the sequence just read was one of the characters standing in for a \uN.
    bool skippedFallback() {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return true;
        }
        return false;
    }

    void character(QChar c) {
        if (skippedFallback() || m_state.skip)
            return;
        startRun();
        m_run += escaped(c);
    }

    void lineBreak() {
        startRun();
        m_run += QStringLiteral("<br />");
    }

    // Text in another format than the text before it opens a new span.
    void startRun() {
        if (m_runOpen && m_runState.sameCharacters(m_state))
            return;
        closeRun();
        m_runState = m_state;
        m_runOpen = true;
    }

    void closeRun() {
        if (!m_runOpen)
            return;
        QString style = QStringLiteral("font-size:%1pt;").arg(QString::number(m_runState.halfPoints / 2.0));
        if (m_runState.bold)
            style += QStringLiteral(" font-weight:700;");
        if (m_runState.italic)
            style += QStringLiteral(" font-style:italic;");
        if (m_runState.underline)
            style += QStringLiteral(" text-decoration:underline;");
        m_paragraph += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, m_run);
        m_run.clear();
        m_runOpen = false;
    }

    // force: a \par, which ends a paragraph even when it is empty; at the end of the document
    // only a paragraph with text is left to close.
    void endParagraph(bool force) {
        if (m_state.skip)
            return;
        closeRun();
        if (!force && m_paragraph.isEmpty())
            return;
        QString align;
        switch (m_state.align) {
        case Align::Left:
            break;
        case Align::Center:
            align = QStringLiteral(" align=\"center\"");
            break;
        case Align::Right:
            align = QStringLiteral(" align=\"right\"");
            break;
        case Align::Justify:
            align = QStringLiteral(" align=\"justify\"");
            break;
        }
        m_paragraphs.append(
            QStringLiteral("<p%1 style=\"margin-top:0px; margin-bottom:0px; white-space:pre-wrap;\">%2</p>")
                .arg(align, m_paragraph.isEmpty() ? QStringLiteral("<br />") : m_paragraph));
        m_paragraph.clear();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    State m_state;
    QList<State> m_stack;
    int m_pendingSkip = 0;
    QString m_run;
    State m_runState;
    bool m_runOpen = false;
    QString m_paragraph;
    QStringList m_paragraphs;
};

} // namespace

std::optional<QString> toHtml(const QByteArray &rtf) {
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return std::nullopt;
    return Reader(rtf).run();
}

} // namespace rtf
