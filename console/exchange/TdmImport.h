#pragma once

#include <QObject>
#include <QString>

class ConsoleContext;
class PrfRepository;
class QStandardItemModel;

// The competition selection's data: the competitions of PRF for its grid, read like the import,
// the export and the deletions through the console's one connection to the competition
// database. The engine's connection character set is UTF8 (the only one Qt's driver uses), so
// texts arrive whole whatever the column's character set.
class TdmImport : public QObject {
    Q_OBJECT
public:
    explicit TdmImport(ConsoleContext *console);
    ~TdmImport() override;

    // The competitions (PRNUM, ABTEILUNG) the selection grid shows.
    QStandardItemModel *IBQuery1;

    // The console's connection on a database path ("file" or "host:file"); a connection to
    // another path is closed first. False with the engine's text.
    bool connectTo(const QString &databaseName, QString *error);
    bool connected() const;
    // The console's repository on that connection.
    PrfRepository &repository();
    // Closes the competition list; the connection stays the console's.
    void disconnectAll();

    // Fills the competition list ("select DISTINCT PRNUM, ABTEILUNG from PRF"); on failure the
    // list is empty.
    bool openList(QString *error = nullptr);
    void closeList();
    // The competition in a row of the list; false outside the list.
    bool competitionAt(int row, int *prnum, int *abteilung) const;

private:
    ConsoleContext *m_console;
};
