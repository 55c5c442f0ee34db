/*
 * Builds a points calculator dialog with a panel for the obstacle count, ten fence boxes and
 * alternative and joker boxes, a read-only points field and buttons. Every box toggle rebuilds a
 * points::Input from all boxes and, when a round is set, from its refusals, points per refusal and
 * time faults. It passes that input to points::calculate, shows the points and writes the faults
 * back to the round. Most buttons only emit signals for the timing window, and Speichern also
 * clears the boxes. An event filter on the dialog and on its children hands the keypad 0 key on,
 * while set hides the count panel and closing shows it again.
 */
#include "TfrmPunkterechner.h"

#include "Punkterechnung.h"
#include "common/Dialogs.h"
#include "console/competition/TfrmStart.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/core/ConsoleContext.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPunkterechner::TfrmPunkterechner(ConsoleContext *console)
    : QDialog(console ? console->mainWindow() : nullptr), m_console(console) {
    setObjectName(QStringLiteral("frmPunkterechner"));
    setWindowTitle(QStringLiteral("Punkterechner"));
    // The flag keeps the dialog above other windows while the timekeeper works elsewhere.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(287, 427);

    Panel2 = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("Anzahl Hindernisse"), Panel2);
    Edit1 = new QLineEdit(QStringLiteral("8"), Panel2);
    set = new QPushButton(QStringLiteral("set"), Panel2);
    auto *panel = new QHBoxLayout(Panel2);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(Label1);
    panel->addWidget(Edit1);
    panel->addWidget(set);

    // Ticked in a hurry while the horse is on course: the boxes are large.
    QFont gross = font();
    gross.setPointSize(14);
    auto box = [&](const QString &text) {
        auto *cb = new QCheckBox(text, this);
        cb->setFont(gross);
        // Ticking by hand and unticking by the program both recalculate.
        connect(cb, &QCheckBox::toggled, this, &TfrmPunkterechner::cb1Click);
        return cb;
    };
    // All boxes are made at once and hidden until set shows the ones the obstacle count calls for;
    // m_fences holds ten, so points::fenceBoxes must not exceed ten.
    for (int k = 1; k <= points::fenceBoxes; ++k) {
        m_fences[k - 1] = box(QStringLiteral("%1 überwunden").arg(k));
        m_fences[k - 1]->setObjectName(QStringLiteral("cb%1").arg(k));
        m_fences[k - 1]->hide();
    }
    // The named members point to the same boxes as m_fences, so a change through either affects
    // the same widget.
    cb1 = m_fences[0], cb2 = m_fences[1], cb3 = m_fences[2], cb4 = m_fences[3], cb5 = m_fences[4];
    cb6 = m_fences[5], cb7 = m_fences[6], cb8 = m_fences[7], cb9 = m_fences[8], cb10 = m_fences[9];
    cbAltern = box(QStringLiteral("Alternative überwunden"));
    cbJoker = box(QStringLiteral("Joker überwunden"));
    cbJokerFault = box(QStringLiteral("Joker gerissen"));

    edtPunkte = new QLineEdit(this);
    edtPunkte->setReadOnly(true);
    edtPunkte->setFont(gross);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnVerweigerung = new QPushButton(QStringLiteral("Verweigerung"), this);
    btnStart = new QPushButton(QStringLiteral("Start aktiv"), this);
    btnStop = new QPushButton(QStringLiteral("Stop aktiv"), this);
    btnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    Button1 = new QPushButton(QStringLiteral("Manuell"), this);
    // Return in the obstacle field must not press a button of the dialog by default.
    for (QPushButton *b : {set, btnClear, btnVerweigerung, btnStart, btnStop, btnSpeichern, Button1})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel2);
    for (QCheckBox *cb : m_fences)
        layout->addWidget(cb);
    layout->addWidget(cbAltern);
    layout->addWidget(cbJoker);
    layout->addWidget(cbJokerFault);
    layout->addStretch();
    auto *knoepfe = new QGridLayout;
    knoepfe->addWidget(edtPunkte, 0, 0);
    knoepfe->addWidget(btnClear, 0, 1);
    knoepfe->addWidget(btnStart, 1, 0);
    knoepfe->addWidget(btnStop, 1, 1);
    knoepfe->addWidget(btnVerweigerung, 2, 0);
    knoepfe->addWidget(btnSpeichern, 2, 1);
    knoepfe->addWidget(Button1, 3, 0);
    layout->addLayout(knoepfe);

    connect(set, &QPushButton::clicked, this, &TfrmPunkterechner::setClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmPunkterechner::btnClearClick);
    connect(btnVerweigerung, &QPushButton::clicked, this, &TfrmPunkterechner::btnVerweigerungClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmPunkterechner::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmPunkterechner::btnStopClick);
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmPunkterechner::btnSpeichernClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmPunkterechner::Button1Click);

    // The window sees every key before its controls.
    installEventFilter(this);
    // The filter goes only on widgets that exist at this point; a widget created later gets none.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// The count is parsed from Edit1 on every call. When it is invalid, an error dialog appears and
// the result is empty, so each toggle with bad text shows the error again and calculates nothing.
std::optional<int> TfrmPunkterechner::anzahlHindernisse() {
    const std::optional<int> n = points::obstacles(Edit1->text());
    if (!n)
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist keine gültige Anzahl Hindernisse (ganze Zahl von 1 bis 999).")
                           .arg(Edit1->text()));
    return n;
}

void TfrmPunkterechner::setClick() {
    const std::optional<int> n = anzahlHindernisse();
    if (!n)
        return;
    // cb1Click reads every box, hidden or not, so boxes are cleared before some are hidden; a
    // ticked box that becomes hidden would otherwise still count.
    allesAbwaehlen();
    // The first sichtbar boxes are shown: if it yields 8, boxes 1 to 8 show and 9 and 10 hide.
    const int sichtbar = points::visibleFences(*n);
    for (int k = 1; k <= points::fenceBoxes; ++k)
        fenceBox(k)->setVisible(k <= sichtbar);
    // The count stays fixed until FormClose shows the panel again.
    Panel2->hide();
}

// Without a round, refusals, points per refusal and time faults keep the defaults of
// points::Input, and only the points field changes.
void TfrmPunkterechner::cb1Click() {
    const std::optional<int> n = anzahlHindernisse();
    if (!n)
        return;
    points::Input in;
    in.obstacles = *n;
    for (int k = 1; k <= points::fenceBoxes; ++k)
        in.fences[k - 1] = fenceBox(k)->isChecked();
    in.alternative = cbAltern->isChecked();
    in.joker = cbJoker->isChecked();
    in.jokerDown = cbJokerFault->isChecked();
    if (m_round) {
        in.refusals = m_round->refusals();
        in.perRefusal = m_round->pointsPerRefusal();
        in.timeFaults = m_round->timeFaults();
    }
    const points::Result r = points::calculate(in);
    edtPunkte->setText(QString::number(r.points));
    if (m_round)
        m_round->setFaults(r.faults, r.faultsText);
}

void TfrmPunkterechner::allesAbwaehlen() {
    // Unticking box by box would write the faults up to thirteen times in a row, each write a
    // telegram to the boards; the boxes are cleared quietly and the result is written once.
    bool warAngekreuzt = false;
    // The blocker stops toggled from reaching cb1Click for each box, so no recalculation runs per
    // box.
    for (QCheckBox *cb : m_fences) {
        warAngekreuzt |= cb->isChecked();
        const QSignalBlocker still(cb);
        cb->setChecked(false);
    }
    for (QCheckBox *cb : {cbAltern, cbJoker, cbJokerFault}) {
        warAngekreuzt |= cb->isChecked();
        const QSignalBlocker still(cb);
        cb->setChecked(false);
    }
    // The calculation runs only when a box was ticked; a second Clear on an empty sheet writes
    // nothing.
    if (warAngekreuzt)
        cb1Click();
}

void TfrmPunkterechner::btnClearClick() {
    allesAbwaehlen();
}

void TfrmPunkterechner::btnVerweigerungClick() {
    // The refusal button acts as if F3 had been typed, so the timing window's own key handling
    // counts the refusal.
    emit tasteWeitergeben(Qt::Key_F3, Qt::NoModifier);
}

void TfrmPunkterechner::btnStartClick() {
    emit startAktivieren();
}

void TfrmPunkterechner::btnStopClick() {
    emit stopAktivieren();
}

void TfrmPunkterechner::btnSpeichernClick() {
    emit speichern();
    // The signal goes out before the boxes are cleared; clearing then recalculates once for the
    // empty sheet.
    allesAbwaehlen();
}

void TfrmPunkterechner::Button1Click() {
    if (m_console)
        m_console->requests().wertnoteEingeben(nullptr);
}

bool TfrmPunkterechner::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only the impulse key goes on to the timing window; everything else stays here.
    if (key == Qt::Key_0 && (modifiers & Qt::KeypadModifier)) {
        emit tasteWeitergeben(key, modifiers);
        return true;
    }
    return false;
}

void TfrmPunkterechner::FormClose() {
    Panel2->show();
}

void TfrmPunkterechner::reject() {
    // FormClose runs first, so both Escape and the close box leave the count panel visible for the
    // next opening.
    FormClose();
    QDialog::reject();
}

bool TfrmPunkterechner::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys aimed at this dialog's window are looked at, whether they reach the dialog
        // itself or one of its controls.
        if (widget && widget->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A consumed key goes no further; any other key reaches the control as usual.
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
