/*
 * Dialog that picks the serial port of the timing line and of the scoreboard line, the scoreboard
 * baud rate and the timing method, stores them in the INI file and opens the two Line objects to
 * match. Each port combo box lists ten fixed entries ("keine" and COM 1 to 9) followed by the
 * devices found, and the serialports functions convert between an item index and the stored pair
 * of COM number and device name. FormCreate() loads the INI values into the widgets and opens the
 * lines. Every close runs FormClose(), which writes the values back and reopens the lines.
 * Captions, status texts and errors leave the dialog through signals.
 */
#include "TfrmSerielleSchnitt.h"

#include "common/IniFile.h"
#include "console/core/ConsoleContext.h"
#include "console/line/Line.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QString sectionTiming = QStringLiteral("ComPort");
const QString sectionScoreboard = QStringLiteral("ComPortScoreboard");
const QString keyCom = QStringLiteral("Com");
const QString keyBaut = QStringLiteral("Baut");
const QString keyMethod = QStringLiteral("Zeitmessmethode");
const QString keyDevice = QStringLiteral("Geraet");
constexpr int comItems = 10; // "keine" and COM 1 to 9

} // namespace

namespace serialports {

QStringList portItems(const QStringList &found) {
    // The fixed items come first, so found device i sits at item comItems + i, the index that
    // choiceForItem() and itemForChoice() work with.
    return serialPortItems() + found;
}

// Item 0 and items past the found list give COM 0 and keep the configured device. A COM item keeps
// the configured device only when that device is not among the found ones, so a stored name for an
// absent device survives. A found device is stored as COM 1 plus its name; e.g. with found
// {/dev/ttyUSB0, /dev/ttyUSB1}, item 11 gives {1, /dev/ttyUSB1}.
Choice choiceForItem(int item, const QStringList &found, const QString &configured) {
    if (item <= 0)
        return {0, configured};
    if (item < comItems)
        return {item, found.contains(configured.trimmed()) ? QString() : configured};
    const int device = item - comItems;
    if (device < found.size())
        return {1, found.at(device)};
    return {0, configured};
}

int itemForChoice(const Choice &choice, const QStringList &found) {
    // A device name counts only together with COM 1 to 9; a COM number of 0 or out of range
    // selects "keine" whatever the device.
    if (choice.com <= 0 || choice.com >= comItems)
        return 0;
    const int device = found.indexOf(choice.geraet.trimmed());
    // A stored device that is present wins over the COM number, so {1, /dev/ttyUSB1} maps back to
    // item 11. A device that is absent falls back to its COM item; e.g. {3, /dev/ttyS7} gives 3.
    return device >= 0 ? comItems + device : choice.com;
}

} // namespace serialports

TfrmSerielleSchnitt::TfrmSerielleSchnitt(ConsoleContext *console, Line *zeitLeitung, Line *tafelLeitung,
                                         const QStringList &found)
    : QDialog(console->mainWindow()), m_console(console), m_zeitLeitung(zeitLeitung),
      m_tafelLeitung(tafelLeitung), m_found(found) {
    setObjectName(QStringLiteral("frmSerielleSchnitt"));
    setWindowTitle(QStringLiteral("Einstellungen der seriellen Schnittstelle"));
    // Wide enough for its caption in the title bar.
    setMinimumWidth(420);

    cbSchnittstelle = new QComboBox(this);
    cbSchnittstelle->setObjectName(QStringLiteral("cbSchnittstelle"));
    cbSchnittstelle->addItems(serialports::portItems(m_found));
    cbSchnittstelleScoreboard = new QComboBox(this);
    cbSchnittstelleScoreboard->setObjectName(QStringLiteral("cbSchnittstelleScoreboard"));
    cbSchnittstelleScoreboard->addItems(serialports::portItems(m_found));
    cbBaut = new QComboBox(this);
    cbBaut->setObjectName(QStringLiteral("cbBaut"));
    cbBaut->addItems({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                      QStringLiteral("14400"), QStringLiteral("38400"), QStringLiteral("57600")});
    // Stays at 4800 until FormCreate() sets the stored index.
    cbBaut->setCurrentIndex(1);

    auto *method = new QGroupBox(QStringLiteral("Zeitmessung"), this);
    RadioGroup1 = new QButtonGroup(this);
    auto *methodLayout = new QVBoxLayout(method);
    const QStringList methods{QStringLiteral("Computer"), QStringLiteral("Tag Heuer CP 540")};
    for (int i = 0; i < methods.size(); ++i) {
        auto *radio = new QRadioButton(methods.at(i), method);
        // The button ids 0 and 1 are the values that zeitmessmethode() and the INI key use.
        RadioGroup1->addButton(radio, i);
        methodLayout->addWidget(radio);
    }
    RadioGroup1->button(0)->setChecked(true);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Closing the dialog in any way applies it, as the settings are written on every close.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });

    auto *layout = new QVBoxLayout(this);
    auto *timing = new QHBoxLayout;
    timing->addWidget(new QLabel(QStringLiteral("serial\nLichtschranken"), this));
    timing->addWidget(cbSchnittstelle);
    layout->addLayout(timing);
    layout->addWidget(method);
    auto *board = new QHBoxLayout;
    board->addWidget(new QLabel(QStringLiteral("serial interface\nScoreboard"), this));
    board->addWidget(cbSchnittstelleScoreboard);
    layout->addLayout(board);
    layout->addWidget(cbBaut);
    layout->addWidget(btnOK);
}

QStringList TfrmSerielleSchnitt::foundDevices() {
    QStringList devices;
    // Device names that COM 1 to 9 already stand for are left out, so a port is not offered twice.
    const QStringList comDevices = [] {
        QStringList names;
        for (int n = 1; n < comItems; ++n)
            names << serialDeviceForPort(n, QString());
        return names;
    }();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString device = info.systemLocation();
        if (!comDevices.contains(device) && !devices.contains(device))
            devices << device;
    }
    // Sorted, so the list, and with it each device's item index, does not depend on the order in
    // which the system reports ports.
    devices.sort();
    return devices;
}

TimingMethod TfrmSerielleSchnitt::zeitmessmethode() const {
    // Any id but 1, including none checked, means Computer.
    return RadioGroup1->checkedId() == 1 ? TimingMethod::TagHeuerCp540 : TimingMethod::Computer;
}

serialports::Choice TfrmSerielleSchnitt::timingChoice() const {
    return serialports::choiceForItem(cbSchnittstelle->currentIndex(), m_found, m_timingDevice);
}

serialports::Choice TfrmSerielleSchnitt::scoreboardChoice() const {
    return serialports::choiceForItem(cbSchnittstelleScoreboard->currentIndex(), m_found, m_scoreboardDevice);
}

void TfrmSerielleSchnitt::FormCreate() {
    IniFile &ini = m_console->ini();
    m_timingDevice = ini.readString(sectionTiming, keyDevice);
    m_scoreboardDevice = ini.readString(sectionScoreboard, keyDevice);
    const auto item = [this](int com, const QString &device) {
        return serialports::itemForChoice({com, device}, m_found);
    };
    cbSchnittstelle->setCurrentIndex(item(ini.readInteger(sectionTiming, keyCom, 0), m_timingDevice));
    cbSchnittstelleScoreboard->setCurrentIndex(
        item(ini.readInteger(sectionScoreboard, keyCom, 0), m_scoreboardDevice));
    const int baut = ini.readInteger(sectionScoreboard, keyBaut, 0);
    // A stored index outside the list falls back to the first rate.
    cbBaut->setCurrentIndex(baut >= 0 && baut < cbBaut->count() ? baut : 0);
    const int method = ini.readInteger(sectionScoreboard, keyMethod, 0);
    // Any stored value but 1 selects Computer.
    RadioGroup1->button(method == 1 ? 1 : 0)->setChecked(true);
    // The device's net time shows from the start, not only after the dialog was closed once.
    LeitungenOeffnen(false);
}

void TfrmSerielleSchnitt::FormClose() {
    IniFile &ini = m_console->ini();
    const serialports::Choice timing = timingChoice();
    const serialports::Choice board = scoreboardChoice();
    QString error;
    // The && chain stops at the first failed write, so error holds that write's text and the later
    // keys keep their old values.
    bool written =
        ini.writeInteger(sectionTiming, keyCom, timing.com, &error) &&
        ini.writeInteger(sectionScoreboard, keyCom, board.com, &error) &&
        ini.writeInteger(sectionScoreboard, keyBaut, cbBaut->currentIndex(), &error) &&
        ini.writeInteger(sectionScoreboard, keyMethod, RadioGroup1->checkedId() == 1 ? 1 : 0, &error);
    // The device keys are only touched when the choice changed them, so a file without them
    // stays as the original program wrote it.
    if (written && timing.geraet != m_timingDevice)
        written = ini.writeString(sectionTiming, keyDevice, timing.geraet, &error);
    if (written && board.geraet != m_scoreboardDevice)
        written = ini.writeString(sectionScoreboard, keyDevice, board.geraet, &error);
    // The remembered devices follow the choice even after a failed write, so the next comparison
    // and choiceForItem() work from what is chosen now.
    m_timingDevice = timing.geraet;
    m_scoreboardDevice = board.geraet;
    // The lines are reopened before the error is reported, so a write failure does not leave the
    // chosen ports closed.
    LeitungenOeffnen(true);
    if (!written)
        emit meldung(error);
}

bool TfrmSerielleSchnitt::openLine(Line *line, const SerialLineSettings &settings, const QString &what) {
    if (line->open(settings))
        return true;
    // Which status field gets the text follows from comparing the pointer with the scoreboard
    // line; the callers ignore the return value.
    emit leitungsStatus(line == m_tafelLeitung, what + line->errorText());
    return false;
}

void TfrmSerielleSchnitt::LeitungenOeffnen(bool captionsWithoutPort) {
    // Without both lines, nothing is emitted or opened.
    if (!m_zeitLeitung || !m_tafelLeitung)
        return;
    emit leitungenNeu();
    // Both status texts are cleared before opening, so only errors from this attempt remain.
    emit leitungsStatus(false, QString());
    emit leitungsStatus(true, QString());
    const TimingMethod method = zeitmessmethode();
    emit zeitmessmethodeGewaehlt(method == TimingMethod::TagHeuerCp540);

    const serialports::Choice timing = timingChoice();
    // Closed first in every case, so choosing "keine" leaves the line closed, and a reopen starts
    // from a fresh open.
    m_zeitLeitung->close();
    if (timing.com > 0)
        openLine(m_zeitLeitung, timingLineSettings(timing.com, timing.geraet, method), QString());
    // When called from FormCreate(), a timing line without a port leaves the caption as it is;
    // after a close, the caption is rewritten even for COM 0.
    if (timing.com > 0 || captionsWithoutPort) {
        // Items past the fixed ten are found devices, so they are named by path rather than by COM
        // number.
        const bool named = cbSchnittstelle->currentIndex() >= comItems;
        emit zeitmessungBeschriftung(named ? QStringLiteral("    Zeitmessung an ") + timing.geraet
                                           : QStringLiteral("    Zeitmessung an Com ") +
                                                 QString::number(timing.com));
    }

    const serialports::Choice board = scoreboardChoice();
    m_tafelLeitung->close();
    if (board.com > 0) {
        // The baud rate is the chosen entry's text as a number, e.g. "9600" gives 9600.
        openLine(m_tafelLeitung,
                 scoreboardLineSettings(board.com, board.geraet, cbBaut->currentText().toInt()),
                 QStringLiteral("Scoreboard: "));
    }
    // Sent even when no port is chosen, in which case it carries 0.
    emit tafelSchnittstelle(board.com);
}
