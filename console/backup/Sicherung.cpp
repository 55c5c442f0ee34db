#include "Sicherung.h"

#include "common/Logging.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace sicherung {

// Lives on the backup thread: runs the backups one after the other and remembers the mark of
// the database's changes at the last backup that stood.
class Arbeiter : public QObject {
    Q_OBJECT
public:
    void ausfuehren(quint64 nummer, const sicherung::Auftrag &auftrag, bool nurBeiAenderung) {
        const QString stand = aenderungsstand(auftrag);
        if (nurBeiAenderung && !stand.isEmpty() && m_stand.value(auftrag.datenbank) == stand) {
            emit erledigt(nummer, true, {}, auftrag.zeit);
            return;
        }
        const Ergebnis ergebnis = sicherungslauf(auftrag);
        // A folder that failed is tried again at the next interval, changed or not.
        if (ergebnis.fehler().isEmpty() && !stand.isEmpty())
            m_stand.insert(auftrag.datenbank, stand);
        else
            m_stand.remove(auftrag.datenbank);
        emit erledigt(nummer, false, ergebnis, auftrag.zeit);
    }

signals:
    void erledigt(quint64 nummer, bool uebersprungen, const sicherung::Ergebnis &ergebnis,
                  const QDateTime &zeit);

private:
    // Every change of a result row adds a history row, every new starter a row ID: the two
    // generators tell whether anything changed. Empty when they cannot be read (then a backup
    // runs).
    static QString aenderungsstand(const Auftrag &auftrag) {
        QString fehler;
        QSqlDatabase verbindung =
            db::open(auftrag.datenbank, auftrag.login, &fehler,
                     QStringLiteral("sicherung-stand-") + QUuid::createUuid().toString());
        QString stand;
        if (verbindung.isOpen()) {
            QSqlQuery abfrage(verbindung);
            if (abfrage.exec(QStringLiteral("select gen_id(GEN_PRF_VERLAUF_ID, 0), gen_id(GEN_PRF_ID, 0) "
                                            "from RDB$DATABASE")) &&
                abfrage.next())
                stand = abfrage.value(0).toString() + u'/' + abfrage.value(1).toString();
            abfrage.finish();
            verbindung.commit();
        }
        db::close(verbindung);
        return stand;
    }

    QMap<QString, QString> m_stand;
};

} // namespace sicherung

using namespace sicherung;

Sicherung::Sicherung(const Einstellungen &einstellungen, std::function<QString()> datenbank,
                     const db::Login &login, QObject *parent)
    : QObject(parent), m_einstellungen(einstellungen), m_datenbank(std::move(datenbank)), m_login(login) {
    qRegisterMetaType<sicherung::Ergebnis>();
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("Sicherung"));
    m_arbeiter = new Arbeiter;
    m_arbeiter->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_arbeiter, &QObject::deleteLater);
    connect(m_arbeiter, &Arbeiter::erledigt, this, &Sicherung::ergebnisNehmen);
    m_thread->start();
    QMetaObject::invokeMethod(m_arbeiter, &imHintergrund);
    m_takt.setInterval(std::chrono::minutes(m_einstellungen.minuten));
    connect(&m_takt, &QTimer::timeout, this, &Sicherung::wennGeaendert);
    connect(&m_nachsehen, &QTimer::timeout, this, &Sicherung::nachsehen);
}

Sicherung::~Sicherung() {
    m_takt.stop();
    m_nachsehen.stop();
    // A backup under way ends first; its file keeps its temporary name if it is cut short.
    m_thread->quit();
    m_thread->wait();
}

void Sicherung::starten() {
    m_takt.start();
}

void Sicherung::jetzt() {
    auftragGeben(false);
}

void Sicherung::wennGeaendert() {
    if (m_halten && m_halten()) {
        // Held once: a tick of the interval during the hold changes nothing.
        if (!m_nachsehen.isActive()) {
            m_gehaltenSeit.start();
            m_nachsehen.start();
        }
        return;
    }
    m_nachsehen.stop();
    auftragGeben(true);
}

void Sicherung::setHalten(std::function<bool()> halten, std::chrono::milliseconds nachsehen,
                          std::chrono::milliseconds hoechstens) {
    m_halten = std::move(halten);
    m_nachsehen.setInterval(nachsehen);
    m_hoechstens = hoechstens;
}

void Sicherung::nachsehen() {
    const bool unterwegs = m_halten && m_halten();
    if (unterwegs && m_gehaltenSeit.elapsed() < m_hoechstens.count())
        return;
    // A ride left on course for longer (a round not reset) does not stop the backups.
    if (unterwegs)
        qCInfo(lcDb) << "backup held for" << m_gehaltenSeit.elapsed() / 1000 << "s, runs now";
    m_nachsehen.stop();
    // The next interval counts from this backup, not from the tick that was held.
    if (m_takt.isActive())
        m_takt.start();
    auftragGeben(true);
}

quint64 Sicherung::auftragGeben(bool nurBeiAenderung) {
    Auftrag auftrag;
    auftrag.datenbank = m_datenbank ? m_datenbank() : QString();
    auftrag.login = m_login;
    auftrag.ordner = m_einstellungen.ordnerListe();
    auftrag.behalten = m_einstellungen.behalten;
    if (m_einstellungen.ordnerAnlegen)
        auftrag.anlegen = m_einstellungen.ordner;
    auftrag.zeit = QDateTime::currentDateTime();
    const quint64 nummer = ++m_naechste;
    ++m_offen;
    QMetaObject::invokeMethod(m_arbeiter, [a = m_arbeiter, nummer, auftrag, nurBeiAenderung] {
        a->ausfuehren(nummer, auftrag, nurBeiAenderung);
    });
    return nummer;
}

void Sicherung::ergebnisNehmen(quint64 nummer, bool uebersprungen, const Ergebnis &ergebnis,
                               const QDateTime &zeit) {
    --m_offen;
    if (uebersprungen) {
        emit fertig(nummer, true, {});
        return;
    }
    for (const OrdnerErgebnis &e : ergebnis.ordner) {
        if (e.ok()) {
            // The folder works again: a later failure of it is news.
            for (auto it = m_ursachen.begin(); it != m_ursachen.end();)
                it = it.key().endsWith(u':' + e.ordner) ? m_ursachen.erase(it) : std::next(it);
            continue;
        }
        qCWarning(lcDb).noquote() << e.fehler;
        if (!m_ursachen.contains(e.ursache)) {
            m_ursachen.insert(e.ursache, e.fehler);
            emit fehlgeschlagen(e.fehler);
        }
    }
    if (ergebnis.ok())
        emit gesichert(zeit, ergebnis.gesicherteDatei());
    emit fertig(nummer, ergebnis.ok(), ergebnis.fehler().join(u' '));
}

QStringList Sicherung::stehendeFehler() const {
    return m_ursachen.values();
}

bool Sicherung::sichernUndWarten(QString *fehler) {
    QEventLoop schleife;
    bool ok = false;
    QString text;
    const quint64 nummer = auftragGeben(false);
    const auto verbindung =
        connect(this, &Sicherung::fertig, &schleife, [&](quint64 n, bool erfolg, const QString &t) {
            if (n != nummer)
                return;
            ok = erfolg;
            text = t;
            schleife.quit();
        });
    schleife.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(verbindung);
    if (!ok && fehler)
        *fehler = text;
    return ok;
}

#include "Sicherung.moc"
