#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// Shows one rich-text file of the program's home folder. The file is read each time the window
// opens, so that a file replaced while the program runs shows its new text.
class TfrmRtfAnzeige : public QDialog {
    Q_OBJECT
public:
    TfrmRtfAnzeige(const QString &homeDir, const QString &fileName, const QString &title,
                   QWidget *parent = nullptr);

    QTextBrowser *RichEdit1;
    QPushButton *btnSchliessen;

    // Reads the file into the viewer; a missing or unreadable file shows why instead.
    void FormShow();
    QString path() const { return m_path; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_path;
};

// "Hilfe" › "Hilfe" of the main window: the change history.
class TfrmHistory : public TfrmRtfAnzeige {
    Q_OBJECT
public:
    explicit TfrmHistory(const QString &homeDir, QWidget *parent = nullptr);
};

// "Hilfe" › "Tastaturbelegung" of the timing window: every key of the console.
class TfrmTastaturbelegung : public TfrmRtfAnzeige {
    Q_OBJECT
public:
    explicit TfrmTastaturbelegung(const QString &homeDir, QWidget *parent = nullptr);
};
