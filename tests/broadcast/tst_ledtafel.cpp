/*
 * Drives the LED board control window against a real UDP socket on localhost. An ini file in a
 * temporary home points the DisplaySender at the socket's port. The window's five buttons are then
 * clicked under each state of the two send switches, the dressage window's callback and the
 * sender's own switch. The datagrams that arrive are compared, in order, with the commands
 * expected, so any datagram sent while both switches were off would show up as an extra entry.
 */
#include "common/IniFile.h"
#include "console/broadcast/DisplaySender.h"
#include "console/broadcast/TfrmLedTafelSteuerung.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

class TestLedTafel : public QObject {
    Q_OBJECT
private slots:
    void buttonsSendWhileEitherSwitchIsOn();
};

void TestLedTafel::buttonsSendWhileEitherSwitchIsOn() {
    QTemporaryDir home;
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
    QVERIFY(ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1")));
    QVERIFY(ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), receiver.localPort()));
    DisplaySender sender(ini);
    TfrmLedTafelSteuerung window(&sender);
    QCOMPARE(window.windowTitle(), QStringLiteral("LedTafelSteuerung"));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    const QList<QPushButton *> buttons = {window.btnVorstellen, window.btnEinzelR, window.btnResultList,
                                          window.btnBlack, window.btnLogo};

    // Both switches off (the dressage window not there yet): nothing goes out.
    for (QPushButton *button : buttons)
        QTest::mouseClick(button, Qt::LeftButton);
    // The dressage switch is a callback the window asks on each click; it is still false here, so
    // this click sends nothing either.
    bool dressur = false;
    window.setDressurNetzSenden([&dressur] { return dressur; });
    QTest::mouseClick(window.btnLogo, Qt::LeftButton);

    // Only the dressage window's switch on: every button sends its command.
    dressur = true;
    for (QPushButton *button : buttons)
        QTest::mouseClick(button, Qt::LeftButton);
    // Only the timing window's switch on; a second click sends again.
    dressur = false;
    sender.setNetzSenden(true);
    QTest::mouseClick(window.btnBlack, Qt::LeftButton);
    QTest::mouseClick(window.btnBlack, Qt::LeftButton);

    // The five buttons in list order give 100:1 to 100:5; the two clicks on btnBlack under the
    // timing switch add 100:4 twice more.
    const QList<QByteArray> expected = {"100:1", "100:2", "100:3", "100:4", "100:5", "100:4", "100:4"};
    QList<QByteArray> got;
    QDeadlineTimer deadline(10'000);
    // Reads until all seven have arrived or ten seconds have passed; each wait takes only the time
    // left, so the loop cannot outlast the deadline.
    while (got.size() < expected.size() && !deadline.hasExpired()) {
        if (receiver.hasPendingDatagrams() || receiver.waitForReadyRead(int(deadline.remainingTime())))
            got.append(receiver.receiveDatagram().data());
    }
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestLedTafel)
#include "tst_ledtafel.moc"
