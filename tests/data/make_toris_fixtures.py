#!/usr/bin/python3
"""Writes the TORIS competition files the exchange tests read, with python3-dbf (Debian's
package, so run it with /usr/bin/python3): a writer independent of the console's own.

    /usr/bin/python3 tests/data/make_toris_fixtures.py [folder]

The folder defaults to the one this script lies in. The header date is fixed so that running the
script again gives the same bytes.
"""

import os
import sys

import dbf

FOLDER = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
READY, OUT = "\x11", "\x12"

# The fields of a TORIS competition file. The tournament software decides their types; one
# layout keeps the numbers in numeric fields, the other in character fields.
KEYS = "PRNUM C(2); ABTEILUNG C(1); STARTNUM C(4); KOPFNR C(4)"
PEOPLE = "PFNAM C(30); NAME C(30); VNAME C(30); TEAM C(3); SBEREIT C(1)"
NUMBERS = ["DRE_E", "DRE_H", "DRE_C", "DRE_M", "DRE_B",
           "ZEIT1", "ZEIT2", "ZEIT3", "ZEIT4", "ZEIT5",
           "FEHLER", "FEHLER2", "FEHLER3", "FEHLER4", "FEHLER5"]
TAIL = "ERGVISUMME C(40); MANUM N(3,0); STEXT C(30); MSPLATZ N(2,0); STARTDS C(5); LISTABT C(1)"


def layout(number_type, status_type, leave_out=()):
    specs = [KEYS, PEOPLE, "; ".join(f"{n} {number_type}" for n in NUMBERS),
             f"AUSGRUND {status_type}", TAIL]
    fields = [f.strip() for f in "; ".join(specs).split(";")]
    return "; ".join(f for f in fields if f.split()[0] not in leave_out)


NUMERIC = layout("N(7,2)", "C(2)")
CHARACTER = layout("C(8)", "N(2,0)")


def row(prnum, abt, startnum, kopfnr, sbereit, pfnam="", name="", vname="", team="", **values):
    r = {"PRNUM": prnum, "ABTEILUNG": abt, "STARTNUM": startnum, "KOPFNR": kopfnr,
         "PFNAM": pfnam, "NAME": name, "VNAME": vname, "TEAM": team, "SBEREIT": sbereit}
    r.update(values)
    return r


def write(name, specs, codepage, rows, deleted=(), driver=None):
    path = os.path.join(FOLDER, name)
    if os.path.exists(path):
        os.remove(path)
    table = dbf.Table(path, specs, codepage=codepage, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    names = table.field_names
    for values in rows:
        table.append({k.lower(): v for k, v in values.items() if k.lower() in names})
    for index in deleted:
        dbf.delete(table[index])
    table.close()
    with open(path, "r+b") as f:
        f.seek(1)
        f.write(bytes([124, 5, 18]))  # 2024-05-18
        if driver is not None:
            f.seek(29)
            f.write(bytes([driver]))
    return path


def main():
    # Competition 6, section 0, Windows-1252. Records (1-based): 1 and 2 are starters, 3 to 6
    # are filtered out (no start number, no or another ready code, deleted), 7 belongs to
    # competition 7, 8 has no result in the tests, 9 is section 1 with the head number of 2.
    p06 = write("P06V8.DBF", NUMERIC, "cp1252", [
        row("06", "", "1", "0007", READY, "Wäldchens Glück", "Müller", "RV Gößweinstein", "GER",
            ZEIT1=65.12, FEHLER=4, ZEIT2=0, FEHLER2=0, DRE_E=0, STARTDS="10:30"),
        row("06", "", "2", "0123", OUT, "Cœur d'Or", "Lefèvre", "Écurie €uro", "FRA",
            ZEIT1=70.5, FEHLER=8, DRE_H=7.25, AUSGRUND="2", ERGVISUMME="0000200000070500",
            MANUM=3, MSPLATZ=1, STEXT="Team Nord", STARTDS="10:32"),
        row("06", "", "", "0200", READY, "Ohne Startnummer"),
        row("06", "", "4", "0300", "", "Nicht bereit"),
        row("06", "", "5", "0400", "A", "Anderer Code"),
        row("06", "", "6", "0007", READY, "Gelöscht"),
        row("07", "", "7", "0007", READY, "Andere Prüfung", ZEIT1=55.0),
        row("06", "", "8", "0042", READY, "Ohne Ergebnis", ZEIT1=60.0, FEHLER=0, AUSGRUND="1"),
        row("06", "1", "9", "0123", READY, "Abteilung eins"),
    ], deleted=[5])

    # Competition 6, section 2, DOS code page 850, numbers in character fields, a lower-case
    # extension. Record 2 has the head number of record 1 in section 3.
    write("P062V8.dbf", CHARACTER, "cp850", [
        row("06", "2", "1", "0007", READY, "Hödür", "Jürgen Ærø", "Reitverein Süd", "GER",
            ZEIT1="48.31", FEHLER="0"),
        row("06", "3", "2", "0007", READY, "Nebenan", ZEIT1="50"),
    ])

    # DOS code page 437.
    write("P09V8.DBF", NUMERIC, "cp437", [
        row("09", "", "1", "0001", READY, "Übermut", "Großhäuser", "RFV Öhringen", "GER"),
    ])

    # Windows-1252 bytes under a header that names no code page.
    write("P10V8.DBF", NUMERIC, "cp1252", [
        row("10", "", "1", "0001", READY, "Šarm", "Œhlschläger", "€-Stall", "GER"),
    ], driver=0)

    # Bad inputs: a text file with the name of a table, a table cut off in its second record,
    # and one without SBEREIT and LISTABT.
    with open(os.path.join(FOLDER, "P11V8.DBF"), "wb") as f:
        f.write("Dies ist keine dBASE-Tabelle.\r\n".encode("ascii"))
    with open(p06, "rb") as f:
        whole = f.read()
    header_length = whole[8] | whole[9] << 8
    record_length = whole[10] | whole[11] << 8
    with open(os.path.join(FOLDER, "P12V8.DBF"), "wb") as f:
        f.write(whole[:header_length + record_length + record_length // 2])
    write("P13V8.DBF", layout("N(7,2)", "C(2)", leave_out=("SBEREIT", "LISTABT")), "cp1252", [
        row("13", "", "1", "0001", READY, "Ohne Feld"),
    ])

    # Wide fields, as another version of the tournament software may write them. Record 1 has
    # no head number ("0000"), record 2 a head number beyond PRF's SMALLINT.
    wide = "KOPFNR C(6); " + layout("N(15,2)", "C(2)", leave_out=("KOPFNR",))
    write("P14V8.DBF", wide, "cp1252", [
        row("14", "", "1", "0000", READY, "Ohne Kopfnummer", ZEIT1=61.5),
        row("14", "", "2", "99999", READY, "Zu große Kopfnummer"),
    ])

    # Windows-1252 bytes under a header that names DOS 850: read as 850, the "Ä" (0xC4) of the
    # club is a box-drawing character that the database cannot store.
    write("P15V8.DBF", NUMERIC, "cp1252", [
        row("15", "", "1", "0001", READY, "Fleur", "Maier", "RV Birkenhof", "GER"),
        row("15", "", "2", "0002", READY, "Kalimero", "Huber", "RFV Ährental", "AUT"),
    ], driver=0x02)


if __name__ == "__main__":
    main()
