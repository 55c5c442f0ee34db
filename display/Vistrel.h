#pragma once

#include "display/core/LiveReceiver.h"
#include "display/lists/ListReader.h"

#include <QObject>
#include <QString>

class TfrmPfad;
class TfrmAnzeige;
class TForm1;
class TfrmMannschaft;

// The speaker's display program: the live values from the broadcast, the reader of the lists,
// and the four windows, created once in their fixed order and kept for the whole run. The
// windows reach each other through this object.
class Vistrel : public QObject {
    Q_OBJECT
public:
    explicit Vistrel(const QString &homeDir, QObject *parent = nullptr);
    ~Vistrel() override;

    // The path dialog (the main window, shown), the speaker's display (hidden, connecting to the
    // database of the settings file), the outside display and the team window (both hidden).
    void createWindows();

    QString homeDir() const { return m_homeDir; }

    LiveReceiver live;
    ListService daten;
    TfrmPfad *frmPfad = nullptr;
    TfrmAnzeige *frmAnzeige = nullptr;
    TForm1 *Form1 = nullptr;
    TfrmMannschaft *frmMannschaft = nullptr;

signals:
    // The path dialog was closed: the program ends.
    void beendet();

private:
    QString m_homeDir;
};
