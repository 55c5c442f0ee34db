#pragma once

#include <QDialog>

class ConsoleContext;
class QComboBox;
class QPushButton;

// Saves the competition grid's current column arrangement under a layout name.
class TfrmGridausehen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGridausehen(ConsoleContext *console, class TfrmStart *start);

    QComboBox *cbName;
    QPushButton *btnSpeichern;
    QPushButton *btnAbbrechen;

    void btnSpeichernClick();

private:
    ConsoleContext *m_console;
    TfrmStart *m_start;
};
