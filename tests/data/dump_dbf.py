#!/usr/bin/python3
"""Prints a dBASE table as JSON, read by python3-dbf (Debian's package: run it with
/usr/bin/python3), so that the exchange tests check what the console wrote with a reader of
their own:

    {"codepage": "cp1252", "records": [{"deleted": false, "NAME": "Müller", "ZEIT1": 65.12}, ...]}

Character fields lose their trailing blanks; blank numeric fields are null.
"""

import json
import sys

import dbf


def main():
    table = dbf.Table(sys.argv[1])
    table.open(dbf.READ_ONLY)
    records = []
    for record in table:
        values = {"deleted": bool(dbf.is_deleted(record))}
        for name in table.field_names:
            value = record[name]
            values[name.upper()] = value.rstrip() if isinstance(value, str) else value
        records.append(values)
    out = {"codepage": table.codepage.name, "records": records}
    table.close()
    json.dump(out, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
