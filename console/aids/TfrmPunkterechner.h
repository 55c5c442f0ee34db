#pragma once

#include <QDialog>

class Console;
class QLabel;
class QLineEdit;
class QPushButton;

// "Punkterechner": ticks the fences cleared in points jumping.
class TfrmPunkterechner : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPunkterechner(Console *console);

    // The obstacle-count panel: "Anzahl Hindernisse" and "set".
    QWidget *Panel2;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *set;

private:
    Console *m_console;
};
