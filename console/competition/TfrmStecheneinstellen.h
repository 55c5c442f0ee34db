#pragma once

#include <QDialog>

class ConsoleContext;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "bis... Platz angeben": who rides the second round or jump-off, and in which order.
class TfrmStecheneinstellen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStecheneinstellen(ConsoleContext *console);

    QLineEdit *edtPlatz; // last qualifying rank, "0" for an open number
    QButtonGroup *RadioGroup1;
    QList<QRadioButton *> rbFolge;
    QPushButton *btnAusfuehren, *btnAbbrechen;

    // "Ausführen": riders ranked up to the given place start in the chosen order before all others.
    void btnAusfuehrenClick();
    void btnAbbrechenClick();

    // The order line of each choice, in the order of the radio buttons.
    static QString orderLine(int choice);

private:
    ConsoleContext *m_console;
};
