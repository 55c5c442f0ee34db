/*
 * Runs headless Chromium as a child process, either once per page to collect the serialized DOM
 * from its standard output, or as a long-lived instance steered with DevTools protocol commands.
 * In the long-lived case, start() wires two pipes to the child. A QSocketNotifier then feeds
 * readMessages(), which splits the incoming stream at NUL bytes and files each answer under its id
 * or notes the load event. call() writes a command and spins the event loop until its answer has
 * been filed. open(), eval(), evalAsync(), text() and visible() all rest on call() and need a
 * successful start(), which attaches to the page target and stores the session id that in-session
 * commands carry.
 */
#pragma once

// Headless Chromium driven over its debugging pipe (the DevTools protocol on file descriptors 3
// and 4, one JSON message per NUL-terminated chunk), for pages that must update while they are
// looked at. Every wait runs the event loop, so that a server in the test's own process answers
// the browser meanwhile. Nothing leaves 127.0.0.1: other requests go to a closed port and no name
// is ever resolved.
#include "WebClient.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

class Chromium {
public:
    // Searched on PATH at each call; an empty string means no chromium executable was found, which
    // initTestCase checks before anything else.
    static QString binary() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    static QStringList flags(const QString &profile) {
        return {QStringLiteral("--headless"),
                QStringLiteral("--no-sandbox"),
                QStringLiteral("--disable-gpu"),
                QStringLiteral("--disable-quic"),
                QStringLiteral("--no-first-run"),
                QStringLiteral("--disable-background-networking"),
                QStringLiteral("--disable-component-update"),
                QStringLiteral("--disable-sync"),
                QStringLiteral("--disable-extensions"),
                QStringLiteral("--no-pings"),
                QStringLiteral("--proxy-server=127.0.0.1:9"),
                QStringLiteral("--proxy-bypass-list=127.0.0.1"),
                QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
                QStringLiteral("--lang=de-DE"),
                QStringLiteral("--accept-lang=de-DE,de"),
                QStringLiteral("--user-data-dir=") + profile};
    }

    // The DOM of the page once loaded (--dump-dom), the event loop running meanwhile.
    static QString dumpDom(const QUrl &url, QString *error) {
        // Declared before the QProcess, so the profile directory outlives the browser object and
        // is removed when this call returns.
        QTemporaryDir profile;
        QProcess browser;
        browser.start(binary(), flags(profile.path()) << QStringLiteral("--dump-dom") << url.toString());
        if (!browser.waitForStarted(30000)) {
            *error = QStringLiteral("chromium startet nicht");
            return {};
        }
        QByteArray out;
        // Output is gathered while waitUntil runs the event loop; the read after the exit picks up
        // whatever was still buffered.
        QObject::connect(&browser, &QProcess::readyReadStandardOutput,
                         [&] { out += browser.readAllStandardOutput(); });
        // Up to 120 s for the page to load and the browser to exit; on timeout the process is
        // killed and an empty string is returned.
        if (!webtest::waitUntil([&] { return browser.state() == QProcess::NotRunning; }, 120000)) {
            browser.kill();
            *error = QStringLiteral("chromium endet nicht");
            return {};
        }
        out += browser.readAllStandardOutput();
        // A non-zero exit puts the last 2000 bytes of standard error into *error but still returns
        // the DOM read so far. On success *error is left untouched, so callers pass in an empty
        // string.
        if (browser.exitCode() != 0)
            *error = QString::fromLocal8Bit(browser.readAllStandardError().right(2000));
        return QString::fromUtf8(out);
    }

    // A browser that never ran skips straight to closing the descriptors, which are still -1 if
    // start() was never called. Otherwise Browser.close is sent outside any session with a 5 s
    // limit, and the pipe ends are closed only after the process has stopped.
    ~Chromium() {
        if (m_process.state() != QProcess::NotRunning) {
            call(QStringLiteral("Browser.close"), {}, false, 5000);
            if (!webtest::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        for (int fd : {m_toBrowser, m_fromBrowser})
            if (fd >= 0)
                ::close(fd);
    }

    // Must succeed before any non-static member other than the destructor is used. It returns
    // false with a message in *error when the pipes, the process or the page session cannot be set
    // up.
    bool start(QString *error) {
        int in[2], out[2];
        // O_CLOEXEC keeps all four descriptors out of the child except the two copies made below,
        // so the browser holds no stray write end of its own command pipe.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            *error = QStringLiteral("keine Pipe");
            return false;
        }
        // Runs in the child between fork and exec: the read end of in becomes fd 3, where the
        // browser reads commands, and the write end of out becomes fd 4, where it writes answers.
        m_process.setChildProcessModifier([in, out] {
            // dup2 leaves the copies open across exec.
            ::dup2(in[0], 3);
            ::dup2(out[1], 4);
        });
        // The browser's complaints about the missing system bus and the like are of no interest.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // --remote-debugging-pipe makes the browser talk over fds 3 and 4 instead of a TCP port;
        // about:blank gives it one page target to attach to.
        m_process.start(binary(), flags(m_profile.path()) << QStringLiteral("--remote-debugging-pipe")
                                                          << QStringLiteral("about:blank"));
        ::close(in[0]);
        ::close(out[1]);
        // With the child's ends closed here in the parent, read() on m_fromBrowser returns 0 once
        // the browser exits instead of waiting for ever.
        m_toBrowser = in[1];
        m_fromBrowser = out[0];
        // The descriptors are stored before this check, so the destructor closes them even when
        // the browser fails to start.
        if (!m_process.waitForStarted(30000)) {
            *error = QStringLiteral("chromium startet nicht");
            return false;
        }
        // Must exist before the first call(), because call() only sees answers that readMessages()
        // files while the event loop runs.
        m_notifier = std::make_unique<QSocketNotifier>(m_fromBrowser, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readMessages(); });
        // A browser-level command, as there is no session yet. If several page targets are listed
        // the last one wins; with none, m_target stays empty, the attach fails and the session
        // check below reports it.
        const QJsonObject targets = call(QStringLiteral("Target.getTargets"), {}, false);
        for (const QJsonValue &t : targets.value("targetInfos").toArray())
            if (t.toObject().value("type").toString() == QStringLiteral("page"))
                m_target = t.toObject().value("targetId").toString();
        const QJsonObject attached =
            call(QStringLiteral("Target.attachToTarget"),
                 {{QStringLiteral("targetId"), m_target}, {QStringLiteral("flatten"), true}}, false);
        // With flatten set, the page's messages come over the same pipe tagged with this session
        // id, which call() adds to every in-session command.
        m_session = attached.value("sessionId").toString();
        if (m_session.isEmpty()) {
            *error = QStringLiteral("keine Sitzung im Browser: ") + m_lastError;
            return false;
        }
        // Page.enable is what makes the browser send the Page.loadEventFired events that open()
        // waits for.
        call(QStringLiteral("Page.enable"));
        call(QStringLiteral("Runtime.enable"));
        return true;
    }

    // Sends a command and waits for its answer's result (empty on an error, see lastError()).
    QJsonObject call(const QString &method, const QJsonObject &params = {}, bool inSession = true,
                     int timeoutMs = 30000) {
        // Ids count up across browser-level and session commands alike, so an answer is matched by
        // id alone. Example: the first command of start() goes out as
        // {"id":1,"method":"Target.getTargets","params":{}} followed by one NUL byte.
        const int id = ++m_lastId;
        QJsonObject message{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (inSession)
            message[QStringLiteral("sessionId")] = m_session;
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
        bytes.append('\0');
        // Loops over partial writes; a failed or zero-length write gives up with an empty result
        // and leaves lastError() unchanged.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(m_toBrowser, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return {};
            done += n;
        }
        // On timeout the result is empty; an answer arriving later stays in m_answers under an id
        // that is not asked for again.
        if (!webtest::waitUntil([&] { return m_answers.contains(id); }, timeoutMs))
            return {};
        const QJsonObject answer = m_answers.take(id);
        // An answer without an error clears m_lastError, so lastError() describes the most recent
        // call that got an answer.
        m_lastError = answer.value("error").toObject().value("message").toString();
        return answer.value("result").toObject();
    }

    QString lastError() const { return m_lastError; }

    // Navigates and waits for the load event.
    bool open(const QUrl &url) {
        // Cleared first so that a load event from an earlier page does not count; only the event
        // is awaited, not the navigate answer.
        m_loaded = false;
        call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString()}});
        return webtest::waitUntil([&] { return m_loaded; }, 30000);
    }

    // returnByValue asks for the value itself as JSON. An undefined result or a failed call has no
    // value key and yields an undefined QJsonValue, whose toString() is empty.
    QJsonValue eval(const QString &expression) {
        const QJsonObject result =
            call(QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}});
        return result.value("result").toObject().value("value");
    }
    // Evaluates an expression that gives a promise and waits for its value.
    QJsonValue evalAsync(const QString &expression) {
        const QJsonObject result =
            call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                      {QStringLiteral("returnByValue"), true},
                                                      {QStringLiteral("awaitPromise"), true}});
        return result.value("result").toObject().value("value");
    }
    // The id is inserted verbatim between single quotes in the script; a missing element yields
    // null, which converts to an empty string.
    QString text(const QString &id) {
        return eval(QStringLiteral("(function(){var e=document.getElementById('%1');"
                                   "return e ? e.textContent : null;})()")
                        .arg(id))
            .toString();
    }
    // True only for an element that exists, lacks the hidden attribute and has a layout box, so
    // display:none also gives false.
    bool visible(const QString &id) {
        return eval(QStringLiteral("(function(){var e=document.getElementById('%1');"
                                   "return !!e && !e.hidden && e.getClientRects().length > 0;})()")
                        .arg(id))
            .toBool();
    }

private:
    // Reads at most 64 KiB per notification; a message split across reads waits in m_buffer until
    // its NUL arrives. Example: a read of "A\0B" files A and keeps B for the next read.
    void readMessages() {
        char chunk[65536];
        const ssize_t n = ::read(m_fromBrowser, chunk, sizeof chunk);
        // End of file or an error: the notifier is switched off so that it stops firing on a
        // descriptor that stays readable.
        if (n <= 0) {
            m_notifier->setEnabled(false);
            return;
        }
        m_buffer.append(chunk, n);
        qsizetype end;
        while ((end = m_buffer.indexOf('\0')) >= 0) {
            const QJsonObject message = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            // Answers carry an id; of the events only Page.loadEventFired is kept, and an
            // unparsable chunk becomes an empty object that matches neither branch.
            if (message.contains("id"))
                m_answers.insert(message.value("id").toInt(), message);
            else if (message.value("method").toString() == QStringLiteral("Page.loadEventFired"))
                m_loaded = true;
        }
    }

    // Declared first, so it is destroyed last, after the process member.
    QTemporaryDir m_profile;
    QProcess m_process;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_buffer;
    // Answers waiting to be taken by call(), keyed by command id.
    QHash<int, QJsonObject> m_answers;
    int m_lastId = 0;
    QString m_target;
    QString m_session;
    QString m_lastError;
    bool m_loaded = false;
};
