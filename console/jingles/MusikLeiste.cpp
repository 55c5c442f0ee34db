/*
 * Builds the jingle panel: one grid row per slot with a play button, a file-choice button, a
 * read-only name field and a stop button. A last row holds the clear-round checkbox and the fade
 * label. Each button forwards to Musik: play calls abspielen for its slot, choice opens a file
 * dialog and calls setDatei, and stop calls stoppen. The checkbox and Musik's nullRundePlay flag
 * stay in step in both directions. A name field is refreshed whenever Musik reports a changed
 * file.
 */
#include "MusikLeiste.h"

#include "Musik.h"
#include "common/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

MusikLeiste::MusikLeiste(Musik &musik, QWidget *parent) : QWidget(parent), m_musik(musik) {
    setObjectName(QStringLiteral("MusikLeiste"));
    auto *raster = new QGridLayout(this);
    raster->setContentsMargins(0, 0, 0, 0);

    // Arrays of pointers to the member pointers let one loop fill the named widgets; the index is
    // the slot, so each array must keep the order Y, X, C, V.
    QPushButton **play[] = {&btnMP3Play, &btnMP3Play_2, &btnMP3Play_3, &btnMP3Play_4};
    QToolButton **wahl[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3, &SpeedButton4};
    QLineEdit **name[] = {&edtMP3, &edtMP3_2, &edtMP3_3, &edtMP3_4};
    QPushButton **stop[] = {&btnMP3Stop, &btnMP3Stop_2, &btnMP3Stop_3, &btnMP3Stop_4};
    const char *playNamen[] = {"btnMP3Play", "btnMP3Play_2", "btnMP3Play_3", "btnMP3Play_4"};
    const char *nameNamen[] = {"edtMP3", "edtMP3_2", "edtMP3_3", "edtMP3_4"};
    const char *stopNamen[] = {"btnMP3Stop", "btnMP3Stop_2", "btnMP3Stop_3", "btnMP3Stop_4"};
    void (MusikLeiste::*playClick[])() = {&MusikLeiste::btnMP3PlayClick, &MusikLeiste::btnMP3Play_2Click,
                                          &MusikLeiste::btnMP3Play_3Click, &MusikLeiste::btnMP3Play_4Click};
    void (MusikLeiste::*wahlClick[])() = {&MusikLeiste::SpeedButton1Click, &MusikLeiste::SpeedButton2Click,
                                          &MusikLeiste::SpeedButton3Click, &MusikLeiste::SpeedButton4Click};

    // The grid row equals the slot; columns 0 to 3 hold play, choice, name and stop.
    for (int slot = 0; slot < Musik::anzahlSlots; ++slot) {
        // The buttons take no focus: the timing window's keys go to its own controls.
        auto *p = new QPushButton(QStringLiteral("Play(%1)").arg(Musik::slotTaste(slot)), this);
        p->setObjectName(QLatin1String(playNamen[slot]));
        p->setFocusPolicy(Qt::NoFocus);
        *play[slot] = p;
        auto *w = new QToolButton(this);
        w->setText(QStringLiteral("..."));
        w->setObjectName(QStringLiteral("SpeedButton%1").arg(slot + 1));
        w->setFocusPolicy(Qt::NoFocus);
        *wahl[slot] = w;
        auto *n = new QLineEdit(this);
        n->setObjectName(QLatin1String(nameNamen[slot]));
        n->setReadOnly(true);
        n->setFocusPolicy(Qt::NoFocus);
        *name[slot] = n;
        // m_namen keeps the name fields by slot, so nameZeigen can reach them by index.
        m_namen[slot] = n;
        auto *s = new QPushButton(QStringLiteral("Stop"), this);
        s->setObjectName(QLatin1String(stopNamen[slot]));
        s->setFocusPolicy(Qt::NoFocus);
        *stop[slot] = s;

        raster->addWidget(p, slot, 0);
        raster->addWidget(w, slot, 1);
        raster->addWidget(n, slot, 2);
        raster->addWidget(s, slot, 3);
        connect(p, &QPushButton::clicked, this, playClick[slot]);
        connect(w, &QToolButton::clicked, this, wahlClick[slot]);
        // All four stop buttons call the same stoppen, because one player plays every slot.
        connect(s, &QPushButton::clicked, this, &MusikLeiste::btnMP3StopClick);
        // From the start the field shows the file name, or "mp3 wählen" while none is chosen.
        nameZeigen(slot);
    }

    chkMusik = new QCheckBox(QStringLiteral("0 Runde play"), this);
    chkMusik->setObjectName(QStringLiteral("chkMusik"));
    chkMusik->setFocusPolicy(Qt::NoFocus);
    // The state is set before the connections below, so building the panel makes no
    // setNullRundePlay call.
    chkMusik->setChecked(m_musik.nullRundePlay());
    labFadeOut = new QLabel(QStringLiteral("Fade Out (b)"), this);
    labFadeOut->setObjectName(QStringLiteral("labFadeOut"));
    // Row Musik::anzahlSlots (4) lies below the slot rows; the checkbox and the label each span
    // two columns.
    raster->addWidget(chkMusik, Musik::anzahlSlots, 0, 1, 2);
    raster->addWidget(labFadeOut, Musik::anzahlSlots, 2, 1, 2);

    connect(chkMusik, &QCheckBox::toggled, &m_musik, &Musik::setNullRundePlay);
    // This link back does not loop: setNullRundePlay returns when the value is unchanged, and
    // setChecked with the current state emits no toggled.
    connect(&m_musik, &Musik::nullRundePlayGeaendert, chkMusik, &QCheckBox::setChecked);
    connect(&m_musik, &Musik::dateiGeaendert, this, &MusikLeiste::nameZeigen);
}

void MusikLeiste::btnMP3PlayClick() {
    // While any clip plays, abspielen stops it instead of starting this slot.
    m_musik.abspielen(Musik::Y);
}

void MusikLeiste::btnMP3Play_2Click() {
    m_musik.abspielen(Musik::X);
}

void MusikLeiste::btnMP3Play_3Click() {
    m_musik.abspielen(Musik::C);
}

void MusikLeiste::btnMP3Play_4Click() {
    m_musik.abspielen(Musik::V);
}

void MusikLeiste::SpeedButton1Click() {
    dateiWaehlen(Musik::Y);
}

void MusikLeiste::SpeedButton2Click() {
    dateiWaehlen(Musik::X);
}

void MusikLeiste::SpeedButton3Click() {
    dateiWaehlen(Musik::C);
}

void MusikLeiste::SpeedButton4Click() {
    dateiWaehlen(Musik::V);
}

void MusikLeiste::btnMP3StopClick() {
    m_musik.stoppen();
}

void MusikLeiste::dateiWaehlen(int slot) {
    const QString gewaehlt =
        dialogs::getOpenFileName(this, QStringLiteral("MP3 für Taste %1 wählen").arg(Musik::slotTaste(slot)),
                                 m_musik.datei(slot), Musik::dateiFilter());
    // A cancelled choice keeps the slot's file.
    if (!gewaehlt.isEmpty())
        m_musik.setDatei(slot, gewaehlt);
    // Refreshes the field also after a cancelled choice.
    nameZeigen(slot);
}

void MusikLeiste::nameZeigen(int slot) {
    // A slot outside 0 to 3 is ignored.
    if (slot >= 0 && slot < Musik::anzahlSlots)
        m_namen[slot]->setText(m_musik.dateiName(slot));
}
