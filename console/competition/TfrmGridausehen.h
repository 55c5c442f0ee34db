#pragma once

#include <QDialog>

class Console;
class QComboBox;
class QPushButton;

// Saves the competition grid's current column arrangement under a layout name.
class TfrmGridausehen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGridausehen(Console *console);

    QComboBox *cbName;
    QPushButton *btnSpeichern;
    QPushButton *btnAbbrechen;

    void btnSpeichernClick();

private:
    Console *m_console;
};
