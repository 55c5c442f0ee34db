/*
 * Checks the display protocol's datagram form with table-driven QtTest rows: encode turns a code
 * and a text into the decimal code, a colon and the text as single bytes, and decode splits a
 * datagram at its first colon back into a Message, or into nothing when the code part is not a
 * valid number. Each _data method fills rows that QtTest feeds one at a time to its test through
 * QFETCH.
 */
#include "common/DisplayMessage.h"

#include <QtTest>

using displaymessage::Message;

// Lets an optional Message be a QTest column; without this declaration addColumn and QFETCH cannot
// take std::optional<Message>.
Q_DECLARE_METATYPE(std::optional<Message>)

class TestDisplayMessage : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
};

void TestDisplayMessage::encode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("head number 17") << 1 << "17" << QByteArray("1:17");
    QTest::newRow("emptied mark") << 51 << "" << QByteArray("51:");
    // One byte per character: the umlaut goes out as a single byte, not as its two UTF-8 bytes.
    QTest::newRow("heading, umlaut as one byte") << 99 << QString::fromUtf8("Überschrift")
                                                 << QByteArray("99:\xDC"
                                                               "berschrift");
    QTest::newRow("colon inside the text") << 3 << QString::fromUtf8("Müller: Hans")
                                           << QByteArray("3:M\xFC"
                                                         "ller: Hans");
    // The euro sign becomes 0x80, which Latin-1 has no room for, so the text is encoded as
    // Windows-1252, as the row's name says.
    QTest::newRow("euro sign is 0x80, not Latin-1")
        << 2 << QString::fromUtf8("€uro") << QByteArray("2:\x80uro");
    QTest::newRow("LED black") << 100 << "4" << QByteArray("100:4");
}

void TestDisplayMessage::encode() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(displaymessage::encode(code, text), bytes);
}

void TestDisplayMessage::decode_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<std::optional<Message>>("message");
    // An empty optional marks the rows where decode must reject the datagram.
    const std::optional<Message> nothing;
    QTest::newRow("time") << QByteArray("7:63.25") << std::optional(Message{7, "63.25"});
    // Only the first colon ends the code; the colon after the name stays in the text.
    QTest::newRow("first colon separates") << QByteArray("3:M\xFC"
                                                         "ller: Hans")
                                           << std::optional(Message{3, QString::fromUtf8("Müller: Hans")});
    QTest::newRow("empty text") << QByteArray("51:") << std::optional(Message{51, ""});
    QTest::newRow("0x80 to 0x9F as Windows-1252")
        << QByteArray("2:\x80\x9C") << std::optional(Message{2, QString::fromUtf8("€œ")});
    QTest::newRow("unknown code still decodes") << QByteArray("100:4") << std::optional(Message{100, "4"});
    // From here on the rows cover rejection: a code that is not all digits, has a blank, is
    // missing, is a lone sign or does not fit an int. 2147483648 fails, while 2147483647 still
    // decodes.
    QTest::newRow("code not a number") << QByteArray("x7:1") << nothing;
    QTest::newRow("code with a blank") << QByteArray("7 :1") << nothing;
    QTest::newRow("begins with the colon") << QByteArray(":63.25") << nothing;
    QTest::newRow("no colon") << QByteArray("763.25") << nothing;
    QTest::newRow("empty datagram") << QByteArray() << nothing;
    QTest::newRow("sign alone") << QByteArray("-:1") << nothing;
    QTest::newRow("code beyond an integer") << QByteArray("2147483648:1") << nothing;
    QTest::newRow("largest integer") << QByteArray("2147483647:") << std::optional(Message{2147483647, ""});
}

void TestDisplayMessage::decode() {
    QFETCH(QByteArray, datagram);
    QFETCH(std::optional<Message>, message);
    const std::optional<Message> decoded = displaymessage::decode(datagram);
    // Presence is compared first, so a rejected datagram is never dereferenced below.
    QCOMPARE(decoded.has_value(), message.has_value());
    if (message) {
        QCOMPARE(decoded->code, message->code);
        QCOMPARE(decoded->text, message->text);
    }
}

QTEST_APPLESS_MAIN(TestDisplayMessage)
#include "tst_displaymessage.moc"
