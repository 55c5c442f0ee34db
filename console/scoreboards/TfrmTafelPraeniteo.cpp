/*
 * This window chooses which timing values go to the Praeniteo board, on which of its lettered
 * lines, and at what brightness. Ticking a box sends the current value, read through the value
 * source that attachBoards sets; unticking sends a blank. After that the router sends changes
 * through the BoardOutput methods while the matching ...On method returns true. Brightness is
 * either the slider's level or the board's auto mode, and each program-driven show sends the mode
 * again. All telegrams go through write, which drops them while no Line is set.
 */
#include "TfrmTafelPraeniteo.h"

#include "console/line/Line.h"
#include "console/scoreboards/PraeniteoTelegrams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSlider>

namespace {

// One blank clears a board line. praeniteo::fehler sends it as it is instead of turning it into a
// number.
const QString blank = QStringLiteral(" ");

QComboBox *lineLetter(QWidget *parent, const char *name, const QString &preset) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The box is not editable, so the line is always one of these four entries.
    box->addItems({QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    box->setCurrentText(preset);
    return box;
}

} // namespace

TfrmTafelPraeniteo::TfrmTafelPraeniteo(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmTafelPraeniteo"));
    setWindowTitle(QStringLiteral("Score Board Praeniteo"));
    resize(325, 117);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // sky blue
    setPalette(palette);

    auto box = [this](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    cbSend = box("cbSend", QStringLiteral("Send all"));
    cbFehler = box("cbFehler", QStringLiteral("Penalty"));
    cbZeit = box("cbZeit", QStringLiteral("Time"));
    cbK_No = box("cbK_No", QStringLiteral("H_No"));
    cbRang = box("cbRang", QStringLiteral("Rank"));
    CheckBox1 = box("CheckBox1", QStringLiteral("Auto"));
    cboxPenalty = lineLetter(this, "cboxPenalty", QStringLiteral("B"));
    cboxTime = lineLetter(this, "cboxTime", QStringLiteral("A"));
    cboxNr = lineLetter(this, "cboxNr", QStringLiteral("C"));
    cboxRang = lineLetter(this, "cboxRang", QStringLiteral("B"));

    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Every change of the value emits valueChanged, which sends a brightness telegram and leaves
    // auto mode.
    TrackBar1->setRange(0, 255);
    TrackBar1->setSingleStep(10);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setValue(125);
    Label1 = new QLabel(QStringLiteral("max"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("min"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Schnittstelle RS232, 2400 baut"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(cbSend, 0, 0);
    grid->addWidget(cbFehler, 0, 1);
    grid->addWidget(cbZeit, 0, 2);
    grid->addWidget(cbK_No, 0, 3);
    grid->addWidget(cbRang, 0, 4);
    grid->addWidget(cboxPenalty, 1, 1);
    grid->addWidget(cboxTime, 1, 2);
    grid->addWidget(cboxNr, 1, 3);
    grid->addWidget(cboxRang, 1, 4);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(TrackBar1, 2, 1, 1, 3);
    grid->addWidget(Label1, 2, 4);
    grid->addWidget(CheckBox1, 3, 0);
    grid->addWidget(Label3, 3, 1, 1, 4);

    // Every change of a box runs its event, also when "Send all" or the track bar changes it.
    connect(cbSend, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::cbSendClick);
    connect(cbFehler, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::cbFehlerClick);
    connect(cbZeit, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::cbZeitClick);
    connect(cbK_No, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::cbK_NoClick);
    connect(cbRang, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::cbRangClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmTafelPraeniteo::CheckBox1Click);
    connect(TrackBar1, &QSlider::valueChanged, this, &TfrmTafelPraeniteo::TrackBar1Change);
}

void TfrmTafelPraeniteo::setSchnittstelle(int com) {
    setWindowTitle(QStringLiteral("    Scoreboard an Com ") + QString::number(com));
}

void TfrmTafelPraeniteo::cbSendClick() {
    const bool on = cbSend->isChecked();
    // Setting each box fires its toggled slot, so Send all sends or clears all four values at
    // once. A box that is already in that state does not toggle and sends nothing.
    for (QCheckBox *box : {cbFehler, cbZeit, cbK_No, cbRang})
        box->setChecked(on);
}

void TfrmTafelPraeniteo::cbFehlerClick() {
    PraeniteoFehlerSenden(cbFehler->isChecked() ? shown().faults : blank);
}

void TfrmTafelPraeniteo::cbZeitClick() {
    PraeniteoZeitSenden(cbZeit->isChecked() ? shown().time : blank);
}

void TfrmTafelPraeniteo::cbK_NoClick() {
    PraeniteoKopfNrSenden(cbK_No->isChecked() ? shown().starter.kopfNr : blank);
}

void TfrmTafelPraeniteo::cbRangClick() {
    if (!cbRang->isChecked()) {
        PraeniteoKopfNrSenden(blank);
        return;
    }
    const ShownValues values = shown();
    // The rank shares a line with the faults or with the head number. When the rank line matches
    // the penalty line, a faults-and-rank telegram goes out with the rank passed first. When it
    // matches the head-number line, a head-number-and-rank telegram goes out on line A. Both can
    // go out, or neither.
    if (cboxRang->currentText() == cboxPenalty->currentText())
        PraeniteoFehlerRangSenden(values.rank, values.faults);
    if (cboxNr->currentText() == cboxRang->currentText())
        PraeniteoKopfNrRangSenden(values.starter.kopfNr, values.rank);
}

void TfrmTafelPraeniteo::TrackBar1Change() {
    write(praeniteo::helligkeit(TrackBar1->value()));
    // If Auto was ticked, this toggles it off, and CheckBox1Click then runs this method again, so
    // the level goes out a second time and the label returns to "max".
    CheckBox1->setChecked(false);
}

void TfrmTafelPraeniteo::CheckBox1Click() {
    if (CheckBox1->isChecked()) {
        // In auto mode the slider's top label reads "Auto". Leaving auto mode sends the slider's
        // level again.
        write(praeniteo::helligkeitAuto());
        Label1->setText(QStringLiteral("Auto"));
    } else {
        TrackBar1Change();
        Label1->setText(QStringLiteral("max"));
    }
}

void TfrmTafelPraeniteo::FormShow() {
    // A board switched on meanwhile gets its brightness mode again each time the window shows.
    if (!CheckBox1->isChecked())
        CheckBox1->setChecked(true);
    CheckBox1Click();
}

void TfrmTafelPraeniteo::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only shows the program causes run FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TfrmTafelPraeniteo::PraeniteoFehlerSenden(const QString &value) {
    write(praeniteo::fehler(cboxPenalty->currentText(), value));
}

void TfrmTafelPraeniteo::PraeniteoZeitSenden(const QString &value) {
    write(praeniteo::zeit(cboxTime->currentText(), value));
}

void TfrmTafelPraeniteo::PraeniteoKopfNrSenden(const QString &value) {
    write(praeniteo::kopfNr(cboxNr->currentText(), value));
}

void TfrmTafelPraeniteo::PraeniteoFehlerRangSenden(const QString &first, const QString &second) {
    // The telegram goes on the rank box's line, with first and second in the order the caller
    // gives them.
    write(praeniteo::fehlerRang(cboxRang->currentText(), first, second));
}

void TfrmTafelPraeniteo::PraeniteoKopfNrRangSenden(const QString &kopfNr, const QString &rank) {
    // No line letter is read here, because kopfNrRang always writes line A.
    write(praeniteo::kopfNrRang(kopfNr, rank));
}

bool TfrmTafelPraeniteo::penaltyOn() const {
    return cbFehler->isChecked();
}

bool TfrmTafelPraeniteo::timeOn() const {
    return cbZeit->isChecked();
}

bool TfrmTafelPraeniteo::kopfNrOn() const {
    return cbK_No->isChecked();
}

bool TfrmTafelPraeniteo::rankOn() const {
    return cbRang->isChecked();
}

void TfrmTafelPraeniteo::faultsOut(const QString &faults) {
    PraeniteoFehlerSenden(faults);
}

void TfrmTafelPraeniteo::timeOut(const QString &time) {
    PraeniteoZeitSenden(time);
}

void TfrmTafelPraeniteo::kopfNrOut(const QString &kopfNr) {
    PraeniteoKopfNrSenden(kopfNr);
}

void TfrmTafelPraeniteo::rankOut(const QString &faults, const QString &rank) {
    // The router passes faults then rank, which is the reverse of the order cbRangClick uses.
    PraeniteoFehlerRangSenden(faults, rank);
}

void TfrmTafelPraeniteo::write(const QByteArray &telegram) {
    if (m_line)
        m_line->write(telegram);
}
