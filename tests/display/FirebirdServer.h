#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <sys/types.h>

// A private Firebird server for one test: Debian's server binary with a configuration folder and
// security database of its own in a temporary folder, listening on 127.0.0.1 only, on a free
// port for connections and another for events (RemoteAuxPort). Databases are addressed as
// "localhost/PORT:path".
class FirebirdServer {
public:
    static constexpr const char *engine = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
    static constexpr const char *binary = "/usr/sbin/firebird";

    ~FirebirdServer() { stop(); }

    // Why the server cannot be run here; empty when it can.
    static QString unusable() {
        const QString security = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
        if (!QFile::exists(QString::fromLatin1(binary)))
            return QStringLiteral("Debian's firebird3.0-server is missing (./run.sh installs it)");
        if (!QFileInfo(security).isReadable())
            return security + QStringLiteral(" cannot be read by this account (Debian keeps it for the group "
                                             "firebird); the server test starts from a copy of it");
        return {};
    }

    // Builds the folder and sets the SYSDBA password; false with *error set.
    bool prepare(const QString &password, QString *error) {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        const QDir root(QString::fromLatin1(engine));
        const QDir dir(m_dir.path());
        for (const char *name : {"plugins", "lib", "UDF", "include", "plugins.conf", "firebird.msg"})
            QFile::link(root.filePath(QString::fromLatin1(name)), dir.filePath(QString::fromLatin1(name)));
        dir.mkpath(QStringLiteral("intl"));
        QFile::copy(root.filePath(QStringLiteral("intl/libfbintl.so")),
                    dir.filePath(QStringLiteral("intl/libfbintl.so")));
        QFile::link(QStringLiteral("/etc/firebird/3.0/fbintl.conf"),
                    dir.filePath(QStringLiteral("intl/fbintl.conf")));
        if (!QFile::copy(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"), securityDatabase()))
            return fail(error, QStringLiteral("cannot copy security3.fdb"));
        QFile::setPermissions(securityDatabase(), QFile::ReadOwner | QFile::WriteOwner);

        // Two free ports, both held until both are known.
        QTcpServer service, aux;
        if (!service.listen(QHostAddress::LocalHost, 0) || !aux.listen(QHostAddress::LocalHost, 0))
            return fail(error, QStringLiteral("no free port"));
        m_port = service.serverPort();
        m_auxPort = aux.serverPort();
        service.close();
        aux.close();

        QFile installed(QStringLiteral("/etc/firebird/3.0/firebird.conf"));
        QFile conf(dir.filePath(QStringLiteral("firebird.conf")));
        if (!installed.open(QIODevice::ReadOnly) || !conf.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("cannot write firebird.conf"));
        QByteArray text;
        for (const QByteArray &line : installed.readAll().split('\n')) {
            // The settings below replace the installed ones.
            const QByteArray key = line.trimmed().split('=').value(0).trimmed();
            if (key != "RemoteBindAddress" && key != "RemoteServicePort" && key != "RemoteAuxPort" &&
                key != "SecurityDatabase")
                text += line + '\n';
        }
        text += "RemoteBindAddress = 127.0.0.1\n";
        text += "RemoteServicePort = " + QByteArray::number(m_port) + '\n';
        text += "RemoteAuxPort = " + QByteArray::number(m_auxPort) + '\n';
        text += "SecurityDatabase = " + QFile::encodeName(securityDatabase()) + '\n';
        conf.write(text);
        conf.close();

        // The password is set through the embedded engine, before the server runs.
        QProcess isql;
        isql.setProcessEnvironment(environment());
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"),
                                               QStringLiteral("sysdba"), securityDatabase()});
        if (!isql.waitForStarted(30000))
            return fail(error, QStringLiteral("isql-fb does not start"));
        isql.write("create or alter user SYSDBA password '" + password.toUtf8() +
                   "' using plugin Srp;\ncommit;\n");
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
            return fail(error,
                        QStringLiteral("isql-fb: ") + QString::fromLocal8Bit(isql.readAllStandardError()));
        return true;
    }

    // Starts the server and waits until it takes connections.
    bool start(QString *error) {
        m_process.setProcessEnvironment(environment());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QString::fromLatin1(binary), {});
        if (!m_process.waitForStarted(30000))
            return fail(error, QStringLiteral("firebird does not start"));
        for (int attempt = 0; attempt < 300; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(100))
                return true;
            if (m_process.waitForFinished(100))
                return fail(error, QStringLiteral("firebird ended at once"));
        }
        return fail(error, QStringLiteral("firebird does not listen on port %1").arg(m_port));
    }

    // It may take longer than a few seconds to end on SIGTERM: then SIGKILL.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        resume();
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // A hung server: the process stops (SIGSTOP) with its sockets open, so the kernel still
    // takes the clients' requests and nothing ever answers them; resume() lets it go on.
    bool pause() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

    QString databaseName(const QString &file) const {
        return QStringLiteral("localhost/%1:%2").arg(m_port).arg(QDir(m_dir.path()).filePath(file));
    }
    quint16 port() const { return m_port; }
    quint16 auxPort() const { return m_auxPort; }

private:
    QString securityDatabase() const { return QDir(m_dir.path()).filePath(QStringLiteral("security3.fdb")); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
        // Lock files of its own: the default /tmp/firebird belongs to the group of Debian's
        // server package, which an ordinary account is not in.
        const QString lock = QDir(m_dir.path()).filePath(QStringLiteral("lock"));
        QDir().mkpath(lock);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
        return env;
    }
    bool signal(int number) {
        return m_process.state() == QProcess::Running && ::kill(pid_t(m_process.processId()), number) == 0;
    }
    static bool fail(QString *error, const QString &text) {
        if (error)
            *error = text;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_auxPort = 0;
};
