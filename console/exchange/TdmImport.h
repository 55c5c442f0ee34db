#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class ConsoleBase;
class QStandardItemModel;

// The competition selection's own connection to the competition database, apart from the main
// window's: it lists the competitions of PRF for the selection grid and carries the import,
// the export and the deletions. It connects without a role; the engine's connection character
// set is UTF8 (the only one Qt's driver uses), so texts arrive whole whatever the column's
// character set.
class TdmImport : public QObject {
    Q_OBJECT
public:
    explicit TdmImport(ConsoleBase *console);
    ~TdmImport() override;

    QSqlDatabase IBDatabase1;
    // The competitions (PRNUM, ABTEILUNG) the selection grid shows.
    QStandardItemModel *IBQuery1;

    // Connects to a database path ("file" or "host:file"); an open connection to another path
    // is closed first. False with the engine's text.
    bool connectTo(const QString &databaseName, QString *error);
    bool connected() const { return IBDatabase1.isOpen(); }
    // Closes the competition list and the connection.
    void disconnectAll();

    // Fills the competition list ("select DISTINCT PRNUM, ABTEILUNG from PRF"); on failure the
    // list is empty.
    bool openList(QString *error = nullptr);
    void closeList();
    // The competition in a row of the list; false outside the list.
    bool competitionAt(int row, int *prnum, int *abteilung) const;

private:
    ConsoleBase *m_console;
};
