#pragma once

#include "common/Database.h"
#include "tests/support/TestDatabase.h"

#include <QString>

namespace bench {

// `count` starters in competition 1/0; half of them have a result already, so the rank
// procedure ranks a realistic list.
inline void addStarters(TestDatabase &database, int count) {
    db::Transaction tx(database.connection());
    db::Statement st(database.connection());
    st.add(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME) "
                          "values (1, 0, :s, :k, :horse, :rider)"));
    for (int i = 0; i < count; ++i) {
        st.set(QStringLiteral("s"), count - i).set(QStringLiteral("k"), 100 + i);
        st.set(QStringLiteral("horse"), QStringLiteral("Horse %1").arg(i));
        st.set(QStringLiteral("rider"), QStringLiteral("Rider %1").arg(i));
        st.execInTransaction();
    }
    tx.commit();
    database.exec(QStringLiteral("update PRF set ZEIT1UMLAUF = 50 + mod(ID, 30), BOOL_START = 0, "
                                 "ERGVISUMME = lpad(cast(mod(ID, 997) as varchar(10)), 10, '0') "
                                 "where mod(ID, 2) = 0"));
}

} // namespace bench
