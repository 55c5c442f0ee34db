#pragma once

#include <QHash>
#include <QPoint>
#include <QWidget>

class AutoLabel;
class LiveReceiver;

// The outside display: a borderless full-screen window in very large yellow type for the
// public, mirroring head number, horse, rider, faults and time from the broadcast. The operator
// arranges its texts by dragging them with the mouse; the arrangement lasts until the program
// ends. Every text stays whole on the screen, whatever its length; Esc takes the window away.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(LiveReceiver *live, QWidget *parent = nullptr);

    // The speaker's display's menu "Aussenanzeige": full screen, and it stays.
    void zeigen();
    // Redraws the texts from the live values.
    void anzeigen();

    QWidget *Panel1;
    AutoLabel *labKopf_nr, *labPfName, *labReiter, *labFehler, *labRang;
    AutoLabel *Zeit; // a static text on the designer's form, a label here

    // ---- dragging ------------------------------------------------------------------------
    void labKopf_nrMouseDown();
    void labPfNameMouseDown();
    void labReiterMouseDown();
    void labRangMouseDown();
    void labFehlerMouseDown();
    void ZeitMouseDown();
    // Remembers the control; the drag begins once the mouse has moved past the drag threshold.
    void MouseDown(QWidget *control);
    // Accepts the dragged control over a free place of the panel (x, y in the panel).
    bool Panel1DragOver(QWidget *source, int x, int y) const;
    // Puts the dragged control's top-left corner at the point.
    void Panel1DragDrop(QWidget *source, int x, int y);
    // The drag ended, dropped or not.
    void labKopf_nrEndDrag();
    QWidget *gezogen() const { return m_gezogen; }

    // Fits every text into the screen and keeps the time as large as the faults.
    void anordnen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LiveReceiver *m_live;
    QWidget *m_gezogen = nullptr;
    QPoint m_druckpunkt;
    bool m_zieht = false;
};
