#pragma once

#include <QDialog>

class QLineEdit;

// "Suche nach ...": asks for the beginning of a head number.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget *parent);
    QLineEdit *edtSuche;
};
