#include "Console.h"

#include "common/IniFile.h"
#include "console/competition/TfrmStart.h"
#include "console/exchange/TfrmUebernahme.h"

#include <QDir>

Console::Console(const QString &homeDir, Clock &clock)
    : m_home(QDir(homeDir).absolutePath()), m_clock(clock),
      m_ini(new IniFile(QDir(m_home).filePath(QStringLiteral("parcoura.ini")))) {}

Console::~Console() {
    // Windows go in the reverse order of their creation; the main window last.
    delete frmUebernahme;
    delete frmStart;
    delete m_ini;
}

QString Console::homeFile(const QString &relative) const {
    return QDir(m_home).filePath(relative);
}

void Console::createWindows() {
    frmStart = new TfrmStart(this);
    // Creating the competition selection loads the configuration into it and copies the
    // database name into the main window, which therefore has to exist first.
    frmUebernahme = new TfrmUebernahme(this);
}
