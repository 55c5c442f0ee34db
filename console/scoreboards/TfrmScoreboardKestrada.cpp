#include "TfrmScoreboardKestrada.h"

#include "common/NumberText.h"
#include "console/line/Line.h"
#include "console/scoreboards/KestradaFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// The box is editable, so its text can be anything. KestradaTextSenden checks it before each send.
QComboBox *boardLine(QWidget *parent, const char *name, const QString &preset) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    for (int i = 0; i <= 9; ++i)
        box->addItem(QString::number(i));
    box->setCurrentText(preset);
    return box;
}

} // namespace

TfrmScoreboardKestrada::TfrmScoreboardKestrada(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmScoreboardKestrada"));
    setWindowTitle(QStringLiteral("ScoreboardKestrada"));
    resize(377, 139);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0)); // sky blue
    setPalette(palette);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto box = [this](const char *name, const QString &text, bool checked) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(QLatin1String(name));
        b->setChecked(checked);
        return b;
    };
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    btnTafelOn = button("btnTafelOn", QStringLiteral("Tafel on"));
    btnTafelOff = button("btnTafelOff", QStringLiteral("Tafel off"));
    btnBrightness = button("btnBrightness", QStringLiteral("Set"));
    tbBrightness = new QSlider(Qt::Horizontal, this);
    tbBrightness->setObjectName(QStringLiteral("tbBrightness"));
    // Matches the 0 to 31 range of kestrada::brightness, and starts at the top level.
    tbBrightness->setRange(0, 31);
    tbBrightness->setValue(31);

    cbFehler = box("cbFehler", QStringLiteral("Penalty"), false);
    cbZeit = box("cbZeit", QStringLiteral("Time"), false);
    // Unlike Penalty and Time, H_No and Rank are connected to no slot. Ticking them sends nothing
    // at once; they only answer kopfNrOn and rankOn.
    cbK_No = box("cbK_No", QStringLiteral("H_No"), false);
    cbRang = box("cbRang", QStringLiteral("Rank"), false);
    cboxPenalty = boardLine(this, "cboxPenalty", QStringLiteral("2"));
    cboxTime = boardLine(this, "cboxTime", QStringLiteral("3"));
    cboxNr = boardLine(this, "cboxNr", QStringLiteral("1"));
    cboxRang = boardLine(this, "cboxRang", QStringLiteral("1"));
    edtFehler = edit("edtFehler", QStringLiteral(" pkt"));
    edtTime = edit("edtTime", QStringLiteral(" sec"));
    edtKopfNr = edit("edtKopfNr", QStringLiteral("K-Nr: "));
    edtRang = edit("edtRang", QStringLiteral("R. "));
    // The attach boxes start ticked, so each value goes out with its suffix text until the user
    // unticks the box.
    cbFehlerAnhang = box("cbFehlerAnhang", QString(), true);
    cbZeitAnhang = box("cbZeitAnhang", QString(), true);
    cbK_NrAnhang = box("cbK_NrAnhang", QString(), true);
    cbRangAnhang = box("cbRangAnhang", QString(), true);

    // The scroll-text row is laid out for a sponsor text; the board's scroll command is not
    // known, so it sends nothing.
    Edit5 = edit("Edit5", QStringLiteral("Sponsorentext"));
    ComboBox1 = boardLine(this, "ComboBox1", QStringLiteral("4"));
    btnsendScrollText = button("btnsendScrollText", QStringLiteral("Send"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(btnTafelOn, 0, 0);
    grid->addWidget(btnTafelOff, 0, 1);
    grid->addWidget(tbBrightness, 0, 2, 1, 2);
    grid->addWidget(btnBrightness, 0, 4);
    int row = 1;
    // Each row holds the enable box, the board line, the suffix text and the attach box, in the
    // same columns as the row above.
    for (auto [value, line, suffix, attach] : {std::tuple{cbFehler, cboxPenalty, edtFehler, cbFehlerAnhang},
                                               std::tuple{cbZeit, cboxTime, edtTime, cbZeitAnhang},
                                               std::tuple{cbK_No, cboxNr, edtKopfNr, cbK_NrAnhang},
                                               std::tuple{cbRang, cboxRang, edtRang, cbRangAnhang}}) {
        grid->addWidget(value, row, 0);
        grid->addWidget(line, row, 1);
        grid->addWidget(suffix, row, 2, 1, 2);
        grid->addWidget(attach, row, 4);
        ++row;
    }
    grid->addWidget(Edit5, row, 0, 1, 2);
    grid->addWidget(ComboBox1, row, 2);
    grid->addWidget(btnsendScrollText, row, 3, 1, 2);

    connect(btnTafelOn, &QPushButton::clicked, this, &TfrmScoreboardKestrada::btnTafelOnClick);
    connect(btnTafelOff, &QPushButton::clicked, this, &TfrmScoreboardKestrada::btnTafelOffClick);
    connect(btnBrightness, &QPushButton::clicked, this, &TfrmScoreboardKestrada::btnBrightnessClick);
    // toggled also fires when code calls setChecked, not only on a click.
    connect(cbFehler, &QCheckBox::toggled, this, &TfrmScoreboardKestrada::cbFehlerClick);
    connect(cbZeit, &QCheckBox::toggled, this, &TfrmScoreboardKestrada::cbZeitClick);
}

// Only the caption changes; the line itself is set through setLine.
void TfrmScoreboardKestrada::setSchnittstelle(int com) {
    setWindowTitle(QStringLiteral("    Scoreboard an Com ") + QString::number(com));
}

void TfrmScoreboardKestrada::btnTafelOnClick() {
    write(kestrada::boardOn());
}

void TfrmScoreboardKestrada::btnTafelOffClick() {
    write(kestrada::boardOff());
}

void TfrmScoreboardKestrada::btnBrightnessClick() {
    write(kestrada::brightness(tbBrightness->value()));
}

void TfrmScoreboardKestrada::cbFehlerClick() {
    // When ticked, attachBoards connects this signal to the router's repeatFaults. When unticked,
    // a single blank overwrites the penalty line.
    if (cbFehler->isChecked())
        emit penaltyTicked();
    else
        KestradaTextSenden(cboxPenalty, QStringLiteral(" "));
}

void TfrmScoreboardKestrada::cbZeitClick() {
    if (cbZeit->isChecked())
        emit timeTicked();
    else
        KestradaTextSenden(cboxTime, QStringLiteral(" "));
}

void TfrmScoreboardKestrada::KestradaTextSenden(const QComboBox *zeile, const QString &text) {
    const std::optional<int> line = numtext::toInt(zeile->currentText());
    if (!line || *line < 0 || *line > 9) {
        emit statusText(
            QStringLiteral("Kestrada-Tafel: „%1“ ist keine Zeile der Tafel (0 bis 9), nichts gesendet")
                .arg(zeile->currentText()));
        return;
    }
    // textFrame cuts the text at maxTextBytes.
    write(kestrada::textFrame(*line, text));
}

bool TfrmScoreboardKestrada::penaltyOn() const {
    return cbFehler->isChecked();
}

bool TfrmScoreboardKestrada::timeOn() const {
    return cbZeit->isChecked();
}

bool TfrmScoreboardKestrada::kopfNrOn() const {
    return cbK_No->isChecked();
}

bool TfrmScoreboardKestrada::rankOn() const {
    return cbRang->isChecked();
}

void TfrmScoreboardKestrada::faultsOut(const QString &faults) {
    KestradaTextSenden(cboxPenalty, withSuffix(faults, cbFehlerAnhang, edtFehler));
}

void TfrmScoreboardKestrada::timeOut(const QString &time) {
    KestradaTextSenden(cboxTime, withSuffix(time, cbZeitAnhang, edtTime));
}

void TfrmScoreboardKestrada::kopfNrOut(const QString &kopfNr) {
    KestradaTextSenden(cboxNr, withSuffix(kopfNr, cbK_NrAnhang, edtKopfNr));
}

// Only the rank is shown on the rank line; the faults argument plays no part here.
void TfrmScoreboardKestrada::rankOut(const QString &, const QString &rank) {
    KestradaTextSenden(cboxRang, withSuffix(rank, cbRangAnhang, edtRang));
}

QString TfrmScoreboardKestrada::withSuffix(const QString &value, const QCheckBox *attach,
                                           const QLineEdit *suffix) {
    // Example: "12" with " pkt" attached gives "12 pkt".
    return attach->isChecked() ? value + suffix->text() : value;
}

void TfrmScoreboardKestrada::write(const QByteArray &frame) {
    // With no line set, the frame is dropped without notice.
    if (m_line)
        m_line->write(frame);
}
