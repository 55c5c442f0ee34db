// The live results server (the real parcoura-live, in a process of its own) with 500 starters on
// the embedded engine, on 127.0.0.1:
//  1. a datagram in -> the live values at every one of 1,000 WebSocket clients, against the same
//     with one client;
//  2. GET /api/state.json (500 starters) by 100 clients in parallel, against GET /api/live.json
//     (a few hundred bytes) by the same clients;
//  3. the server's memory per idle WebSocket client, against an idle HTTP connection kept alive;
//  4. a commit in another connection -> the new lists at every one of 1,000 clients, against the
//     same with one client.
// The clients are plain sockets speaking the WebSocket protocol in this process, so that what is
// measured is the server, not a client library. 1,000 sockets need more open files than a
// session's usual soft limit: the benchmark raises its own soft limit to the hard limit
// (setrlimit), and the server inherits it.
#include "common/Database.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "web/core/LiveSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int starters = 500;
constexpr int finished = 250;
constexpr int manyClients = 1000;
constexpr int pushSamples = 200;
constexpr int commitSamples = 60;
constexpr int httpClients = 100;
constexpr int httpRequests = 2000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
    size_t n = 0;
};

Figures figures(std::vector<double> ms) {
    Figures f;
    f.n = ms.size();
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    f.max = ms.back();
    return f;
}

void print(const char *what, const Figures &f) {
    std::printf("%-62s median %8.3f ms  p99 %8.3f ms  max %8.3f ms  (n=%zu)\n", what, f.median, f.p99, f.max,
                f.n);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000) {
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(timeoutMs);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

int failed(const QString &text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// Appends what the socket has to the buffer: one copy out of the socket, none more.
void readInto(QTcpSocket &socket, QByteArray &buffer) {
    const qint64 available = socket.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype had = buffer.size();
    buffer.resize(had + qsizetype(available));
    const qint64 got = socket.read(buffer.data() + had, available);
    buffer.resize(had + qsizetype(std::max<qint64>(got, 0)));
}

// A WebSocket client on a plain socket: the handshake, then the server's frames (never masked)
// put together into messages. A message of one frame is looked at where it arrived, without
// being copied; the client's own work stays small beside the server's, which shares the
// machine with it.
class RawClient {
public:
    // Called once per whole data message. For a message of one frame the view points into m_buffer
    // and is only valid during the call, because the buffer is compacted afterwards.
    std::function<void(QByteArrayView)> onMessage;

    // Sends the upgrade request as soon as the TCP connection is up. Frames that arrive later are
    // handled by read().
    void open(quint16 port) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] {
            m_socket.write(
                "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool isOpen() const { return m_open; }
    int messages() const { return m_messages; }

private:
    // Until the handshake is complete it waits for the blank line that ends the HTTP head. After
    // that it cuts whole frames out of the buffer. A partial frame stays in the buffer for the
    // next readyRead.
    void read() {
        readInto(m_socket, m_buffer);
        qsizetype at = 0;
        if (!m_open) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Frames that come in the same read as the head start right after its blank line.
            m_open = m_buffer.startsWith("HTTP/1.1 101");
            at = end + 4;
        }
        for (;;) {
            const qsizetype left = m_buffer.size() - at;
            if (left < 2)
                break;
            // Server frames carry no mask key, so the header is only the two flag/length bytes
            // plus an extended length. For example, a 300-byte payload has 126 in the low seven
            // bits of b[1] and 300 in b[2..3], so head is 4 and the frame takes 304 bytes.
            const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData() + at);
            quint64 length = b[1] & 0x7f;
            qsizetype head = 2;
            if (length == 126) {
                if (left < 4)
                    break;
                length = (quint64(b[2]) << 8) | b[3];
                head = 4;
            } else if (length == 127) {
                if (left < 10)
                    break;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | b[i];
                head = 10;
            }
            // The payload is not all here yet. `at` still points at this frame's header, so it is
            // parsed again once more bytes arrive.
            if (quint64(left - head) < length)
                break;
            const bool fin = b[0] & 0x80;
            const int opcode = b[0] & 0x0f;
            const QByteArrayView payload(m_buffer.constData() + at + head, qsizetype(length));
            at += head + qsizetype(length);
            // Opcodes above 2 (close, ping, pong) are skipped. Only continuation (0), text (1) and
            // binary (2) make up messages.
            if (opcode > 2)
                continue; // control frames
            // A final frame with nothing pending is a whole message and is handed over without
            // copying. Continuation frames build up in m_message until the frame with fin set.
            if (fin && m_message.isEmpty()) {
                ++m_messages;
                if (onMessage)
                    onMessage(payload);
                continue;
            }
            m_message += payload;
            if (fin) {
                ++m_messages;
                if (onMessage)
                    onMessage(m_message);
                m_message.clear();
            }
        }
        // What is left is the start of a frame; the buffer keeps its room for the next.
        if (at == m_buffer.size())
            m_buffer.resize(0);
        else if (at > 0)
            m_buffer.remove(0, at);
    }

    // Each client owns its socket, which is why clients are kept behind unique_ptr. The lambdas
    // capture `this`, so the object must not move.
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QByteArray m_message;
    bool m_open = false;
    // The waits in main treat a client as ready once this is above zero. They rely on the server
    // sending every new WebSocket client a first message.
    int m_messages = 0;
};

// An HTTP client on one connection kept alive: one request at a time.
class KeepAlive {
public:
    // Receives the time from request() to the last byte of the answer, in ms.
    std::function<void(double ms)> onAnswer;

    void open(quint16 port) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Starts the clock and clears the parse state. Only one request may be in flight: a second
    // call before the answer would discard the first one's partial data.
    void request(const QByteArray &path) {
        m_sentAt = nowNs();
        m_buffer.resize(0);
        m_length = -1;
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    // Nonzero from request() until the full answer has arrived.
    bool waiting() const { return m_sentAt != 0; }

private:
    // Parses the head once to learn the total size, then waits until the buffer holds that many
    // bytes.
    void read() {
        readInto(m_socket, m_buffer);
        if (m_length < 0) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const qsizetype at = m_buffer.indexOf("Content-Length:");
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
            // The total is the head plus the body. For example, a head whose blank line starts at
            // index 120 with Content-Length 300 gives 120 + 4 + 300 = 424 bytes.
            m_length = end + 4 + m_buffer.mid(at + 15, lineEnd - at - 15).trimmed().toLongLong();
        }
        if (m_buffer.size() < m_length)
            return;
        const double ms = double(nowNs() - m_sentAt) / 1e6;
        // The state is reset before onAnswer runs, so the callback can call request() again
        // straight away, as httpRun does.
        m_sentAt = 0;
        m_buffer.resize(0);
        m_length = -1;
        if (onAnswer)
            onAnswer(ms);
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qsizetype m_length = -1; // head and body, once the head is there
    qint64 m_sentAt = 0;
};

// Binds port 0 so the system picks a free port, then reads it back. The probe closes on return,
// leaving the port for the server to bind.
quint16 freePort(bool udp) {
    if (udp) {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Resident memory of a process in KB.
qint64 residentKb(qint64 pid) {
    // Takes the number from the "VmRSS:" line of /proc. For example, "VmRSS:    18432 kB" gives
    // 18432. Returns -1 if the file or the line is missing.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Processor time a process has used, in ms: what the server costs, whatever else the machine runs.
double cpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the command in parentheses: state is field 3, utime 14 and stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong());
    // Converts clock ticks to ms. At 100 ticks per second, 250 ticks are 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// One server process with its own temporary home. The settings file in it gives the database path
// and the HTTP and datagram ports on 127.0.0.1.
struct Server {
    QTemporaryDir home;
    QProcess process;
    quint16 http = 0;
    quint16 udp = 0;

    // Writes the settings, launches the program with --home, and only returns true once
    // /api/state.json serves a ranking with at least one entry.
    bool start(const QString &database) {
        http = freePort(false);
        udp = freePort(true);
        IniFile ini(LiveSettings::fileIn(home.path()));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), database);
        ini.writeString(QStringLiteral("Web"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Web"), QStringLiteral("Port"), http);
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), udp);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // BENCH_WEB_SERVER names another build of the server, to compare two in the same hour.
        const QString program = qEnvironmentVariableIsSet("BENCH_WEB_SERVER")
                                    ? qEnvironmentVariable("BENCH_WEB_SERVER")
                                    : QStringLiteral(PARCOURA_LIVE);
        process.start(program, {QStringLiteral("--home"), home.path()});
        if (!process.waitForStarted(30000))
            return false;
        // Up once the lists are there.
        return waitFor(
            [&] {
                KeepAlive probe;
                bool answered = false;
                QByteArray body;
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, http);
                if (!socket.waitForConnected(1000))
                    return false;
                socket.write("GET /api/state.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
                while (socket.waitForReadyRead(2000))
                    body += socket.readAll();
                answered = body.contains("\"ranking\":[{");
                return answered;
            },
            60000);
    }
    // Asks the server to quit and kills it if it has not finished after 10 s.
    void stop() {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

} // namespace

int main(int argc, char *argv[]) {
    // The clients' side on Qt's own event loop, as the server (GLib's grows slow with many sockets).
    qputenv("QT_NO_GLIB", "1");
    // QT_NO_GLIB must already be set here, because the event dispatcher is chosen when the
    // application object is built.
    QCoreApplication app(argc, argv);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t before = files.rlim_cur;
    // Raising the soft limit up to the hard limit needs no privilege. The value is read back,
    // because setrlimit may fail and leave it unchanged.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    std::printf("open files: soft limit raised from %llu to %llu (hard limit)\n", (unsigned long long)before,
                (unsigned long long)files.rlim_cur);
    // With 1000 clients the soft limit must reach at least 2200 open files.
    if (files.rlim_cur < rlim_t(2 * manyClients + 200))
        return failed(QStringLiteral("Zu wenige Dateien erlaubt (ulimit -n): %1").arg(files.rlim_cur));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.fdb"));
    const db::Login login;
    QString error;
    if (!db::prepareEmbedded(&error) || !db::createDatabase(path, db::schemaFile(), login, &error))
        return failed(error);
    QSqlDatabase con = db::open(path, login, &error, QStringLiteral("konsole"));
    if (!con.isOpen())
        return failed(error);
    {
        db::Transaction tx(con);
        // Starters 1..250 are finished: BOOL_START 0, with faults, time and result. For example, i
        // = 4 gives 4 faults, time 64 and result "0000031676" (4·7919 % 100000, zero-padded to 10
        // digits). Starters 251..500 get BOOL_START 1 and no result.
        for (int i = 1; i <= starters; ++i) {
            db::Statement insert(con);
            insert
                .add(
                    QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, TEAM,"))
                .add(QStringLiteral(" FEHLER1UMLAUF, ZEIT1UMLAUF, ERGVISUMME, BOOL_START)"))
                .add(QStringLiteral("values (1, 0, :s, :k, :p, :n, 'GER', :f, :z, :e, :b)"));
            const bool done = i <= finished;
            insert.set(QStringLiteral("s"), i)
                .set(QStringLiteral("k"), 100 + i)
                .set(QStringLiteral("p"), QStringLiteral("Cöeur de Lion %1").arg(i))
                .set(QStringLiteral("n"), QStringLiteral("Jürgen Weiß %1").arg(i))
                .set(QStringLiteral("b"), done ? 0 : 1);
            if (done)
                insert.set(QStringLiteral("f"), (i % 3) * 4)
                    .set(QStringLiteral("z"), 60.0 + i % 17)
                    .set(QStringLiteral("e"),
                         QStringLiteral("%1").arg(i * 7919 % 100000, 10, 10, QLatin1Char('0')));
            if (!insert.execInTransaction(&error))
                return failed(error);
        }
        if (!tx.commit(&error))
            return failed(error);
    }
    // IDs of the 250 unfinished starters in start order. commitRun writes results into them one
    // after another, and the two runs use 120 of them.
    QList<qint64> toGo;
    {
        db::Statement ids(con);
        ids.add(QStringLiteral("select ID from PRF where BOOL_START = 1 order by STARTNUM"));
        QList<QVariantMap> rows;
        if (!ids.select(&rows, &error))
            return failed(error);
        for (const QVariantMap &row : rows)
            toGo << row.value(QStringLiteral("ID")).toLongLong();
    }
    // Uses the same 1 and 0 as the PRNUM and ABTEILUNG of the inserted rows.
    if (!PrfRepository(con).setDisplayedCompetition(1, 0, false, &error))
        return failed(error);

    // ---- 3. memory per idle client: each on a server of its own ----------------------------
    qint64 wsKb = 0, httpKb = 0;
    {
        // Each memory measurement runs on a fresh server, so one kind of connection does not leave
        // anything behind in the other's figure.
        Server server;
        if (!server.start(path))
            return failed(QStringLiteral("parcoura-live antwortet nicht"));
        const qint64 pid = server.process.processId();
        std::vector<std::unique_ptr<KeepAlive>> idle;
        // waitFor with a condition that is never true serves as a pause that keeps the event loop
        // running. Here it lets the server settle before the baseline is read.
        waitFor([] { return false; }, 1500);
        const qint64 start = residentKb(pid);
        int answered = 0;
        for (int i = 0; i < manyClients; ++i) {
            idle.push_back(std::make_unique<KeepAlive>());
            idle.back()->onAnswer = [&answered](double) { ++answered; };
            idle.back()->open(server.http);
            // Clients connect in batches of 50, each batch waiting until all connections so far
            // are up, so that the listen backlog is not flooded all at once.
            if (i % 50 == 49)
                waitFor([&] {
                    return std::all_of(idle.begin(), idle.end(), [](auto &c) { return c->connected(); });
                });
        }
        // Every connection serves one small answer before the reading, so it is counted as an idle
        // connection that has already been used, not one that was only accepted.
        for (auto &c : idle)
            c->request("/api/live.json");
        waitFor([&] { return answered == manyClients; }, 60000);
        waitFor([] { return false; }, 2500);
        httpKb = residentKb(pid) - start;
        idle.clear();
        server.stop();
    }
    {
        Server server;
        if (!server.start(path))
            return failed(QStringLiteral("parcoura-live antwortet nicht"));
        const qint64 pid = server.process.processId();
        waitFor([] { return false; }, 1500);
        const qint64 start = residentKb(pid);
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < manyClients; ++i) {
            clients.push_back(std::make_unique<RawClient>());
            clients.back()->open(server.http);
            // A WebSocket client counts as connected only after its first message, so the
            // handshake and the first send are already included.
            if (i % 50 == 49)
                waitFor([&] {
                    return std::all_of(clients.begin(), clients.end(),
                                       [](auto &c) { return c->messages() > 0; });
                });
        }
        waitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [](auto &c) { return c->messages() > 0; });
            },
            60000);
        // Two heartbeats: everything the server had to send them is out.
        waitFor([] { return false; }, 2500);
        wsKb = residentKb(pid) - start;
        server.stop();
    }

    // ---- 1, 2 and 4 on one server ----------------------------------------------------------
    Server server;
    if (!server.start(path))
        return failed(QStringLiteral("parcoura-live antwortet nicht"));

    // The clients of measurements 1 and 4 are shared: one client for the baselines, then more are
    // added up to 1000. The vector only grows.
    std::vector<std::unique_ptr<RawClient>> clients;
    QByteArray marker;
    int waitingFor = 0;
    // Connects clients until there are n, in batches of 50. Returns false if, within 60 s, any of
    // them has not had a message.
    const auto connectClients = [&](int n) {
        while (int(clients.size()) < n) {
            clients.push_back(std::make_unique<RawClient>());
            RawClient *c = clients.back().get();
            // A message counts toward the current sample only if it contains the marker. Outside a
            // run the marker is empty, so heartbeats and other messages are ignored.
            c->onMessage = [&](QByteArrayView message) {
                if (!marker.isEmpty() && message.contains(marker))
                    --waitingFor;
            };
            c->open(server.http);
            if (clients.size() % 50 == 0)
                waitFor([&] {
                    return std::all_of(clients.begin(), clients.end(),
                                       [](auto &x) { return x->messages() > 0; });
                });
        }
        return waitFor(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [](auto &x) { return x->messages() > 0; });
            },
            60000);
    };
    QUdpSocket sender;
    int seq = 0;
    // Each sample sends one datagram with a new time value and waits until every client has seen
    // it. For example, seq 1 sends "7:1.1" and waits for "\"time\":\"1.1\"". If a sample times out
    // after 10 s the run ends early, so n comes out below `samples`.
    const auto pushRun = [&](int samples) {
        std::vector<double> ms;
        for (int i = 0; i < samples; ++i) {
            const QByteArray time = QByteArray::number(++seq) + ".1";
            marker = "\"time\":\"" + time + '"';
            waitingFor = int(clients.size());
            const qint64 sent = nowNs();
            sender.writeDatagram("7:" + time, QHostAddress::LocalHost, server.udp);
            // Waits for the first message that contains the marker at each client.
            if (!waitFor([&] { return waitingFor <= 0; }, 10000))
                break;
            ms.push_back(double(nowNs() - sent) / 1e6);
        }
        marker.clear();
        return ms;
    };
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    PrfRepository writer(con);
    int committed = 0;
    // From before the write, as a timekeeper's commit starts; beside it the writer's own write
    // and commit (this process, the embedded engine, on a disk the machine shares) and what
    // follows its end, which is the server's part.
    struct CommitTimes {
        std::vector<double> total, writer, afterCommit;
    };
    // Each sample writes one result, finishing the next unfinished starter. It then waits until
    // every client has a list whose remaining count has gone down by one.
    const auto commitRun = [&](int samples) {
        CommitTimes t;
        for (int i = 0; i < samples; ++i) {
            prf::ResultValues values;
            values.fehler = 4;
            values.zeit = 61.5 + committed % 9;
            values.ergebnis = QStringLiteral("%1").arg(50000 + committed, 10, 10, QLatin1Char('0'));
            values.boolStart = 0;
            // Worked from the count before the increment. On the first commit, 250 − 0 − 1 = 249,
            // so the marker is "\"toGo\":249}". `committed` carries over from the one-client run
            // to the 1000-client run.
            const int left = int(toGo.size()) - committed - 1;
            marker = "\"toGo\":" + QByteArray::number(left) + '}';
            waitingFor = int(clients.size());
            const qint64 begin = nowNs();
            if (!writer.writeResult(toGo[committed++], columns, values, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                break;
            }
            // The difference between `begin` and this time is the writer's own part. What comes
            // after is the time until the server has pushed to every client.
            const qint64 committedAt = nowNs();
            if (!waitFor([&] { return waitingFor <= 0; }, 20000))
                break;
            const qint64 end = nowNs();
            t.total.push_back(double(end - begin) / 1e6);
            t.writer.push_back(double(committedAt - begin) / 1e6);
            t.afterCommit.push_back(double(end - committedAt) / 1e6);
        }
        marker.clear();
        return t;
    };

    // One client: the baselines.
    if (!connectClients(1))
        return failed(QStringLiteral("kein WebSocket"));
    // The baselines must run while only one client is connected, that is, before the 1000 are
    // added.
    const Figures pushOne = figures(pushRun(pushSamples));
    const CommitTimes commitOneTimes = commitRun(commitSamples);
    const Figures commitOne = figures(commitOneTimes.total);

    // 2. HTTP: 100 clients kept alive, each asking again as soon as it has its answer.
    const auto httpRun = [&](const QByteArray &path) {
        std::vector<std::unique_ptr<KeepAlive>> http;
        std::vector<double> ms;
        int sent = 0;
        for (int i = 0; i < httpClients; ++i) {
            http.push_back(std::make_unique<KeepAlive>());
            KeepAlive *c = http.back().get();
            // The lambda captures c by value, so each callback asks again on its own connection.
            // `sent` and `ms` are shared by all 100 clients.
            c->onAnswer = [&, c](double answerMs) {
                ms.push_back(answerMs);
                if (sent < httpRequests) {
                    ++sent;
                    c->request(path);
                }
            };
            c->open(server.http);
        }
        waitFor(
            [&] { return std::all_of(http.begin(), http.end(), [](auto &c) { return c->connected(); }); });
        for (auto &c : http) {
            ++sent;
            c->request(path);
        }
        waitFor([&] { return int(ms.size()) >= httpRequests; }, 120000);
        return ms;
    };
    // The server's processor time is read before and after each run and divided by the 2000
    // requests.
    double httpCpu = cpuMs(server.process.processId());
    const Figures small = figures(httpRun("/api/live.json"));
    const double smallCpu = (cpuMs(server.process.processId()) - httpCpu) / httpRequests;
    httpCpu = cpuMs(server.process.processId());
    const Figures big = figures(httpRun("/api/state.json"));
    const double bigCpu = (cpuMs(server.process.processId()) - httpCpu) / httpRequests;

    // 1000 clients.
    if (!connectClients(manyClients))
        return failed(QStringLiteral("nicht alle WebSockets verbunden"));
    // A pause after the last connect, so the handshakes do not fall into the first samples.
    waitFor([] { return false; }, 1000);
    const qint64 pid = server.process.processId();
    double cpu = cpuMs(pid);
    const Figures pushMany = figures(pushRun(pushSamples));
    // Dividing by max(n, 1) keeps the division defined when not a single sample completed.
    const double pushCpu = (cpuMs(pid) - cpu) / double(std::max<size_t>(pushMany.n, 1));
    cpu = cpuMs(pid);
    const CommitTimes commitManyTimes = commitRun(commitSamples);
    const Figures commitMany = figures(commitManyTimes.total);
    const double commitCpu = (cpuMs(pid) - cpu) / double(std::max<size_t>(commitMany.n, 1));
    server.stop();
    // The writer is replaced with a default-constructed one before the connection it was built on
    // is closed.
    writer = PrfRepository();
    db::close(con);

    double load[3] = {0, 0, 0};
    // The load average is printed with the figures, because the clients share the machine with the
    // server.
    getloadavg(load, 3);
    std::printf(
        "parcoura-live, %d starters (%d finished), embedded engine, all on 127.0.0.1; load average %.1f "
        "on %ld processors\n",
        starters, finished, load[0], sysconf(_SC_NPROCESSORS_ONLN));
    print("1. datagram -> live values at 1 WebSocket client (baseline)", pushOne);
    print("   datagram -> live values at every one of 1000 clients", pushMany);
    std::printf("   ratio p99 %.2f, median %.2f; server processor time per datagram %.2f ms\n",
                pushMany.p99 / pushOne.p99, pushMany.median / pushOne.median, pushCpu);
    print("2. GET /api/live.json, 100 clients in parallel (baseline)", small);
    print("   GET /api/state.json (500 starters), 100 clients in parallel", big);
    std::printf(
        "   ratio p99 %.2f, median %.2f; server processor time per request %.3f ms (baseline %.3f ms)\n",
        big.p99 / small.p99, big.median / small.median, bigCpu, smallCpu);
    std::printf("3. server memory per idle HTTP connection (baseline)          %8.1f KB\n",
                double(httpKb) / manyClients);
    std::printf("   server memory per idle WebSocket client                    %8.1f KB\n",
                double(wsKb) / manyClients);
    // Prints 0 instead of a ratio when the HTTP memory difference is not positive.
    std::printf("   ratio %.2f\n", httpKb > 0 ? double(wsKb) / double(httpKb) : 0.0);
    print("4. commit -> new lists at 1 WebSocket client (baseline)", commitOne);
    print("   commit -> new lists at every one of 1000 clients", commitMany);
    std::printf("   ratio p99 %.2f, median %.2f; server processor time per commit %.2f ms\n",
                commitMany.p99 / commitOne.p99, commitMany.median / commitOne.median, commitCpu);
    const Figures writerOne = figures(commitOneTimes.writer), writerMany = figures(commitManyTimes.writer);
    const Figures afterOne = figures(commitOneTimes.afterCommit);
    const Figures afterMany = figures(commitManyTimes.afterCommit);
    print("   of which the writer's write and commit (1 client)", writerOne);
    print("   of which the writer's write and commit (1000 clients)", writerMany);
    print("   from the commit's end to 1 client (baseline)", afterOne);
    print("   from the commit's end to every one of 1000 clients", afterMany);
    std::printf("   ratio p99 %.2f, median %.2f\n", afterMany.p99 / afterOne.p99,
                afterMany.median / afterOne.median);
    // A latency target counts as met only if every sample completed. A run that stopped early
    // fails it even when its p99 is low.
    const bool t1 = pushMany.n == pushSamples && pushMany.p99 < 50;
    const bool t2 = big.p99 < 20;
    const bool t3 = double(wsKb) / manyClients < 64;
    const bool t4 = commitMany.n == commitSamples && commitMany.p99 < 200;
    std::printf("targets: datagram -> 1000 clients p99 < 50 ms: %s; state.json p99 < 20 ms: %s; "
                "memory per idle client < 64 KB: %s; commit -> 1000 clients p99 < 200 ms: %s (from the "
                "commit's end: %s)\n",
                t1 ? "met" : "NOT MET", t2 ? "met" : "NOT MET", t3 ? "met" : "NOT MET",
                t4 ? "met" : "NOT MET",
                commitMany.n == commitSamples && afterMany.p99 < 200 ? "met" : "NOT MET");
    return 0;
}
