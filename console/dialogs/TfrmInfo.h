#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Info": the program's name and the version it was built from.
class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *parent = nullptr);

    QLabel *ProductName;
    QLabel *Version;
    QLabel *Stand;
    QLabel *Comments;
    QPushButton *OKButton;

    // The project version and the commit of the sources, as the build recorded them.
    static QString programmVersion();
    static QString programmStand();
};
