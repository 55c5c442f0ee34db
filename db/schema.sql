-- The competition database shared by the timing console (parcoura) and the speaker's display
-- (Vistrel). Firebird 3, SQL dialect 3, database character set WIN1252.
--
-- This script is the only definition of the schema. It holds no CREATE DATABASE and no
-- CONNECT: "parcoura --create-database" and the tests create the file through the API and then
-- run every statement of this script in order, each committed on its own. isql runs it as well
-- (INPUT 'db/schema.sql' after creating the database by hand).

-- One row per starter (horse and rider) of one competition number and section. Every list,
-- store, import, export and print of both programs works on it; rows are addressed by ID.
CREATE TABLE PRF (
    ID               BIGINT NOT NULL,
    PRNUM            SMALLINT,
    ABTEILUNG        SMALLINT,
    STARTNUM         NUMERIC(9,1),
    STARTNUM2        INTEGER,
    KOPFNR           SMALLINT,
    PFNAM            CHAR(50) CHARACTER SET WIN1252,
    NAME             CHAR(50) CHARACTER SET WIN1252,
    VNAME            CHAR(50) CHARACTER SET WIN1252,
    TEAM             VARCHAR(3) CHARACTER SET WIN1252,
    ZEIT1UMLAUF      NUMERIC(9,2),
    ZEIT2UMLAUF      NUMERIC(9,2),
    ZEIT1STECHEN     NUMERIC(9,2),
    ZEIT2STECHEN     NUMERIC(9,2),
    ZEIT3STECHEN     NUMERIC(9,2),
    ZEIT4STECHEN     NUMERIC(9,2),
    FEHLER1UMLAUF    NUMERIC(9,2),
    FEHLER2UMLAUF    NUMERIC(9,2),
    FEHLER1STECHEN   NUMERIC(9,2),
    FEHLER2STECHEN   NUMERIC(9,2),
    FEHLER3STECHEN   NUMERIC(9,2),
    FEHLER4STECHEN   NUMERIC(9,2),
    AUSGRUND         SMALLINT,
    STECHEN          SMALLINT,
    ERGVISUMME       CHAR(200) CHARACTER SET WIN1252,
    SUMME            CHAR(100) CHARACTER SET WIN1252,
    BOOL_START       SMALLINT,
    MANNSCHAFTNUMMER SMALLINT,
    MANNSCHAFTSPLATZ SMALLINT,
    STEXT            VARCHAR(50) CHARACTER SET WIN1252,
    DRE_E            NUMERIC(9,3),
    DRE_H            NUMERIC(9,3),
    DRE_C            NUMERIC(9,3),
    DRE_M            NUMERIC(9,3),
    DRE_B            NUMERIC(9,3),
    DRE_E_B          NUMERIC(9,3),
    DRE_H_B          NUMERIC(9,3),
    DRE_C_B          NUMERIC(9,3),
    DRE_M_B          NUMERIC(9,3),
    DRE_B_B          NUMERIC(9,3),
    DRE_SUMME        NUMERIC(9,3),
    DRE_SUM_B        NUMERIC(9,3),
    DRE_PROZENT      NUMERIC(9,3),
    -- Taken over as text from the tournament software's STARTDS field by the import; never
    -- computed with, so its form is whatever the tournament software wrote.
    STARTZEIT        VARCHAR(30) CHARACTER SET WIN1252,
    CONSTRAINT PK_PRF PRIMARY KEY (ID)
);

-- The lists sort by the key, the nations cup start list by the position within the team, the
-- printed start lists by start number.
CREATE DESCENDING INDEX PRF_IDX1 ON PRF (ERGVISUMME);
CREATE INDEX PRF_IDX2 ON PRF (MANNSCHAFTSPLATZ);
CREATE INDEX PRF_IDX3 ON PRF (STARTNUM);
-- Every list, RANG and RANG_MANNSCHAFT select one competition and section; a show's database
-- holds all its competitions, and RANG runs once per listed row.
CREATE INDEX PRF_IDX4 ON PRF (PRNUM, ABTEILUNG);
-- The rank of one starter after a finish: the starters of the same competition and section
-- with a smaller key are counted through this index instead of ranking the whole field. The
-- console adds it to a database made before it existed when it connects.
CREATE INDEX PRF_IDX5 ON PRF (PRNUM, ABTEILUNG, ERGVISUMME);

-- The competition the speaker's display shows. The console's competition selection keeps it
-- at exactly one row (delete all, insert one); the display's queries and RANG_MANNSCHAFT
-- read it.
CREATE TABLE EINSTELLUNG (
    PRUEFUNG   SMALLINT,
    ABT        SMALLINT,
    MANNSCHAFT SMALLINT
);

-- Row keys of PRF. Nobody but PRF_BI draws from it.
CREATE SEQUENCE GEN_PRF_ID;

SET TERM ^ ;

-- Defaults of a new starter that the start lists need: the import, the starter entry and the
-- demo tool insert without ID, BOOL_START and STARTNUM2.
-- STARTNUM2 is the integer part of STARTNUM (FLOOR, never rounded): a late entry numbered
-- 12.5 then shares the running position of 12 instead of overtaking 13, and reordering the
-- list renumbers both anyway.
CREATE TRIGGER PRF_BI FOR PRF
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.ID IS NULL) THEN
        NEW.ID = NEXT VALUE FOR GEN_PRF_ID;
    IF (NEW.BOOL_START IS NULL) THEN
        NEW.BOOL_START = 1;
    IF (NEW.STARTNUM2 IS NULL AND NEW.STARTNUM IS NOT NULL) THEN
        NEW.STARTNUM2 = FLOOR(NEW.STARTNUM);
END^

-- SUMME, the printable result that the lists, the prints, the team window and the display
-- show; no program writes it. It is rebuilt from the result columns on every insert and
-- update, so it can never disagree with them.
--
-- Form: the parts below that apply, in this order, joined by " | ":
--   round 1, round 2            faults/time, e.g. "4/65.12" (faults without trailing zeros,
--                               time with two decimals)
--   AUSGRUND                    "ele." (1), "ret." (2), "n.angetr." (10)
--   jump-offs 1 to 4            "St " + faults/time, e.g. "St 0/38.44"
--   STECHEN                     "St ele.", "St ret.", "St n.angetr."
--   style mark (DRE_H without a dressage percentage)   "WN 7.5"
--   dressage (DRE_PROZENT)      the percentage with three decimals and " %", e.g. "70.056 %"
-- A round counts as ridden when its faults or its time is other than 0: the store writes a
-- ride of 0 faults in 0 seconds as NULL, and the import writes 0 for rounds not ridden.
-- Examples: "0/61.20 | 4/40.50", "ele.", "4/65.12 | St 0/38.44", "4/65.12 | St ele.".
-- A row without any of these gets NULL. The text is cut at 100 characters rather than
-- failing the store with a truncation error.
CREATE TRIGGER PRF_SUMME FOR PRF
ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
    DECLARE FUNCTION PLAIN_NUMBER(V NUMERIC(18,3)) RETURNS VARCHAR(24)
    AS
        DECLARE S VARCHAR(24);
    BEGIN
        S = CAST(V AS VARCHAR(24));
        IF (POSITION('.' IN S) > 0) THEN
            S = TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM S));
        RETURN S;
    END

    -- Sub-functions cannot call one another in Firebird 3, hence the repeated trimming.
    DECLARE FUNCTION RIDE(F NUMERIC(9,2), Z NUMERIC(9,2)) RETURNS VARCHAR(60)
    AS
        DECLARE S VARCHAR(24);
    BEGIN
        IF (COALESCE(F, 0) = 0 AND COALESCE(Z, 0) = 0) THEN
            RETURN NULL;
        S = TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(COALESCE(F, 0) AS VARCHAR(24))));
        RETURN S || '/' || CAST(COALESCE(Z, 0) AS VARCHAR(24));
    END

    DECLARE FUNCTION STATUS_WORD(S SMALLINT) RETURNS VARCHAR(12)
    AS
    BEGIN
        RETURN DECODE(S, 1, 'ele.', 2, 'ret.', 10, 'n.angetr.');
    END

    DECLARE FUNCTION JOINED(SOFAR VARCHAR(500), PART VARCHAR(60)) RETURNS VARCHAR(500)
    AS
    BEGIN
        IF (PART IS NULL OR PART = '') THEN
            RETURN SOFAR;
        IF (SOFAR = '') THEN
            RETURN PART;
        RETURN SOFAR || ' | ' || PART;
    END

    DECLARE T VARCHAR(500) = '';
BEGIN
    T = JOINED(T, RIDE(NEW.FEHLER1UMLAUF, NEW.ZEIT1UMLAUF));
    T = JOINED(T, RIDE(NEW.FEHLER2UMLAUF, NEW.ZEIT2UMLAUF));
    T = JOINED(T, STATUS_WORD(NEW.AUSGRUND));
    T = JOINED(T, 'St ' || RIDE(NEW.FEHLER1STECHEN, NEW.ZEIT1STECHEN));
    T = JOINED(T, 'St ' || RIDE(NEW.FEHLER2STECHEN, NEW.ZEIT2STECHEN));
    T = JOINED(T, 'St ' || RIDE(NEW.FEHLER3STECHEN, NEW.ZEIT3STECHEN));
    T = JOINED(T, 'St ' || RIDE(NEW.FEHLER4STECHEN, NEW.ZEIT4STECHEN));
    T = JOINED(T, 'St ' || STATUS_WORD(NEW.STECHEN));
    IF (NEW.DRE_PROZENT IS NOT NULL) THEN
        T = JOINED(T, CAST(NEW.DRE_PROZENT AS VARCHAR(24)) || ' %');
    ELSE IF (NEW.DRE_H IS NOT NULL) THEN
        T = JOINED(T, 'WN ' || PLAIN_NUMBER(NEW.DRE_H));
    NEW.SUMME = NULLIF(SUBSTRING(T FROM 1 FOR 100), '');
END^

-- The event "update": the speaker's display re-reads its lists and its team ranking when it
-- arrives. The engine delivers it at commit, so a rolled-back change announces nothing.
CREATE TRIGGER PRF_UPDATE_EVENT FOR PRF
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    POST_EVENT 'update';
END^

-- Ranks of one competition and section. The console's list, the timing window's rank look-up,
-- the jump-off setup, the dressage window, the prints and the display's ranking left-join PRF
-- with it on ID, so every starter stays listed and only ranked ones get a RANG. The lists of
-- the console and the display work out the same columns from the keys they read instead of
-- running it (a test holds both equal).
--
-- Ranked are the rows with a sort key: ERGVISUMME neither NULL nor blank. The dressage status
-- buttons store an empty key; a blank key would otherwise sort before every real result and
-- put an eliminated starter on rank 1.
-- RANG: 1 for the smallest key; equal keys share a rank and the next rank skips (1, 2, 2, 4),
--   so the jump-off setup "up to place 3" takes every starter tied on 3. CHAR comparison
--   ignores trailing blanks, so a key is equal to itself however it was padded.
-- ID: the PRF row. PRUEF, ABT: its competition number and section.
-- PRF, AB: the competition number and section asked for.
-- "MIN": the time in seconds of the latest round the starter rode (jump-off 4 back to round 1;
--   a time of 0 is a round not ridden; NULL when no round has a time).
-- ERGEBNIS: the sort key without its trailing blanks.
--
-- The callers' left join runs the procedure once for every row of the list, so it is kept to
-- one indexed pass and one sort: a plain loop, no window functions (those made a list of 100
-- starters several times slower).
CREATE PROCEDURE RANG (PRUEFUNG INTEGER, ABTEILUNG INTEGER)
RETURNS (
    RANG     INTEGER,
    ID       BIGINT,
    PRUEF    SMALLINT,
    ABT      SMALLINT,
    PRF      SMALLINT,
    AB       SMALLINT,
    "MIN"    DOUBLE PRECISION,
    ERGEBNIS VARCHAR(200) CHARACTER SET WIN1252
)
AS
    DECLARE KEY_ CHAR(200) CHARACTER SET WIN1252;
    DECLARE PREVIOUS CHAR(200) CHARACTER SET WIN1252;
    DECLARE N INTEGER = 0;
BEGIN
    PRF = PRUEFUNG;
    AB = ABTEILUNG;
    FOR SELECT P.ID,
               P.PRNUM,
               P.ABTEILUNG,
               COALESCE(NULLIF(P.ZEIT4STECHEN, 0), NULLIF(P.ZEIT3STECHEN, 0),
                        NULLIF(P.ZEIT2STECHEN, 0), NULLIF(P.ZEIT1STECHEN, 0),
                        NULLIF(P.ZEIT2UMLAUF, 0), NULLIF(P.ZEIT1UMLAUF, 0)),
               P.ERGVISUMME
          FROM PRF P
         WHERE P.PRNUM = :PRUEFUNG
           AND P.ABTEILUNG = :ABTEILUNG
           AND P.ERGVISUMME <> ''
         ORDER BY P.ERGVISUMME
          INTO :ID, :PRUEF, :ABT, :"MIN", :KEY_
    DO
    BEGIN
        N = N + 1;
        IF (N = 1 OR KEY_ <> PREVIOUS) THEN
            RANG = N;
        PREVIOUS = KEY_;
        ERGEBNIS = TRIM(TRAILING FROM KEY_);
        SUSPEND;
    END
END^

-- Team ranking of the competition and section named in EINSTELLUNG, read by both team
-- ranking windows (console and display) with "select * from rang_mannschaft order by
-- 5 desc,3,4". No row in EINSTELLUNG, or no team in that competition: no rows.
--
-- A team is a MANNSCHAFTNUMMER above 0 among the competition's rows (the import writes 0 for
-- riders without a team); its name is the STEXT of its riders.
-- Nations cup rule, for round 1 (FEHLER1UMLAUF/ZEIT1UMLAUF) and round 2
-- (FEHLER2UMLAUF/ZEIT2UMLAUF) each:
--   - a ride counts for a round when its faults or time is other than 0;
--   - a rider eliminated or retired in the round (AUSGRUND 1 or 2: in round 1 when round 1
--     holds no ride, in round 2 when round 1 does and round 2 does not) is scored with 20
--     faults more than the worst ride of that round in the whole competition, and the time of
--     its slowest ride (20 faults and 0 seconds while nobody has finished the round), so such
--     a ride comes behind every real ride but still fills a team's place;
--   - did not start (AUSGRUND 10) and not yet ridden are no ride;
--   - of each team the best three rides of the round count, best by faults, then by time.
-- FEHLER1, ZEIT1: faults and time summed over the counted rides of both rounds.
-- ANZAHL_RITTE: the number of counted rides (at most 3 per round), so "order by 5 desc" puts
--   teams further on in the competition first.
-- RANG: by ANZAHL_RITTE descending, then FEHLER1, then ZEIT1; equal teams share a rank; NULL
--   for a team with no counted ride yet.
-- BOOL_STECHEN: 'St' for the teams that share the best result on counted rides and faults
--   (at least two of them): under the nations cup rule a tie for first place goes to a
--   jump-off, time does not decide it. NULL otherwise.
-- R2_FEHLER, R2_ZEIT: faults and time of the counted rides of round 2 alone (NULL before the
--   team's first round-2 ride): the standing of the second round, shown beside the totals.
-- R2_MANNSCHAFT_NR: the team's number, the team those round-2 figures belong to.
CREATE PROCEDURE RANG_MANNSCHAFT
RETURNS (
    MANNSCHAFTSNAME   VARCHAR(50) CHARACTER SET WIN1252,
    RANG              INTEGER,
    FEHLER1           NUMERIC(18,2),
    ZEIT1             NUMERIC(18,2),
    ANZAHL_RITTE      INTEGER,
    BOOL_STECHEN      VARCHAR(10) CHARACTER SET WIN1252,
    MANNSCHAFTSNUMMER INTEGER,
    R2_FEHLER         NUMERIC(18,2),
    R2_ZEIT           NUMERIC(18,2),
    R2_MANNSCHAFT_NR  INTEGER
)
AS
    DECLARE PR SMALLINT;
    DECLARE AB SMALLINT;
BEGIN
    SELECT FIRST 1 PRUEFUNG, ABT FROM EINSTELLUNG INTO :PR, :AB;
    IF (ROW_COUNT = 0) THEN
        EXIT;

    FOR WITH
        STARTERS AS (
            SELECT P.MANNSCHAFTNUMMER AS NR, P.STEXT, P.AUSGRUND,
                   P.FEHLER1UMLAUF AS F1, P.ZEIT1UMLAUF AS Z1,
                   P.FEHLER2UMLAUF AS F2, P.ZEIT2UMLAUF AS Z2,
                   IIF(COALESCE(P.FEHLER1UMLAUF, 0) <> 0 OR COALESCE(P.ZEIT1UMLAUF, 0) <> 0, 1, 0)
                       AS RODE1,
                   IIF(COALESCE(P.FEHLER2UMLAUF, 0) <> 0 OR COALESCE(P.ZEIT2UMLAUF, 0) <> 0, 1, 0)
                       AS RODE2
              FROM PRF P
             WHERE P.PRNUM = :PR AND P.ABTEILUNG = :AB),
        -- Every ride of the competition, team or not; OUT_ marks an eliminated or retired one.
        RIDES AS (
            SELECT NR, 1 AS R, COALESCE(F1, 0) AS F, COALESCE(Z1, 0) AS Z, 0 AS OUT_
              FROM STARTERS WHERE RODE1 = 1
            UNION ALL
            SELECT NR, 1, NULL, NULL, 1
              FROM STARTERS WHERE RODE1 = 0 AND AUSGRUND IN (1, 2)
            UNION ALL
            SELECT NR, 2, COALESCE(F2, 0), COALESCE(Z2, 0), 0
              FROM STARTERS WHERE RODE2 = 1
            UNION ALL
            SELECT NR, 2, NULL, NULL, 1
              FROM STARTERS WHERE RODE1 = 1 AND RODE2 = 0 AND AUSGRUND IN (1, 2)),
        WORST AS (
            SELECT R, MAX(F) AS WF, MAX(Z) AS WZ FROM RIDES WHERE OUT_ = 0 GROUP BY R),
        SCORED AS (
            SELECT RIDES.NR, RIDES.R,
                   IIF(RIDES.OUT_ = 1, COALESCE(W.WF, 0) + 20, RIDES.F) AS F,
                   IIF(RIDES.OUT_ = 1, COALESCE(W.WZ, 0), RIDES.Z) AS Z
              FROM RIDES LEFT JOIN WORST W ON W.R = RIDES.R
             WHERE RIDES.NR > 0),
        PLACED AS (
            SELECT NR, R, F, Z, ROW_NUMBER() OVER (PARTITION BY NR, R ORDER BY F, Z) AS POS
              FROM SCORED),
        TEAMS AS (
            SELECT NR, MAX(STEXT) AS NAME FROM STARTERS WHERE NR > 0 GROUP BY NR),
        TOTALS AS (
            SELECT T.NR, T.NAME,
                   COUNT(C.NR) AS RIDES,
                   SUM(C.F) AS F,
                   SUM(C.Z) AS Z,
                   SUM(IIF(C.R = 2, C.F, NULL)) AS F2,
                   SUM(IIF(C.R = 2, C.Z, NULL)) AS Z2
              FROM TEAMS T LEFT JOIN PLACED C ON C.NR = T.NR AND C.POS <= 3
             GROUP BY T.NR, T.NAME),
        RANKED AS (
            SELECT TOTALS.*,
                   RANK() OVER (ORDER BY RIDES DESC, F, Z) AS PLACE,
                   DENSE_RANK() OVER (ORDER BY RIDES DESC, F) AS FAULT_PLACE,
                   COUNT(*) OVER (PARTITION BY RIDES, F) AS SAME_FAULTS
              FROM TOTALS)
    SELECT NAME,
           IIF(RIDES = 0, NULL, PLACE),
           F,
           Z,
           RIDES,
           IIF(RIDES > 0 AND FAULT_PLACE = 1 AND SAME_FAULTS > 1, 'St', NULL),
           NR,
           F2,
           Z2,
           NR
      FROM RANKED
      INTO :MANNSCHAFTSNAME, :RANG, :FEHLER1, :ZEIT1, :ANZAHL_RITTE, :BOOL_STECHEN,
           :MANNSCHAFTSNUMMER, :R2_FEHLER, :R2_ZEIT, :R2_MANNSCHAFT_NR
    DO
        SUSPEND;
END^

SET TERM ; ^

-- The history of the result rows: one row for every change of a PRF row's result columns
-- (the columns of SUMME's sources, BOOL_START and ERGVISUMME), written by the console in the
-- same transaction as the change. The console creates the table, its sequence and its indexes
-- at connect on a database made before them; the display never reads it.
-- PRF_ID, PRNUM, ABTEILUNG, KOPFNR: the row changed, as it was identified at the change.
-- ZEIT_UTC, ZEIT_LOKAL: when, as UTC and as the console's local time.
-- WER: the timekeeper's name from the console's settings, else the account.
-- QUELLE: Zeitmessung, Manuell, Import, Dressur, Rücknahme, Wiederherstellung, Startliste.
-- VORHER, NACHHER: the result columns as a JSON object of the columns that are not NULL
--   (SUMME included for reading); NULL for a row that did not exist before or after.
-- GRUND: an optional reason.
-- SCHRITT: the change's own mark; every row of one change carries it, so that a change whose
--   commit the console did not hear of is not written a second time.
CREATE TABLE PRF_VERLAUF (
    ID         BIGINT NOT NULL,
    PRF_ID     BIGINT NOT NULL,
    PRNUM      SMALLINT,
    ABTEILUNG  SMALLINT,
    KOPFNR     SMALLINT,
    ZEIT_UTC   TIMESTAMP NOT NULL,
    ZEIT_LOKAL TIMESTAMP NOT NULL,
    WER        VARCHAR(60) CHARACTER SET WIN1252,
    QUELLE     VARCHAR(20) CHARACTER SET WIN1252 NOT NULL,
    VORHER     VARCHAR(2000) CHARACTER SET WIN1252,
    NACHHER    VARCHAR(2000) CHARACTER SET WIN1252,
    GRUND      VARCHAR(200) CHARACTER SET WIN1252,
    SCHRITT    VARCHAR(60) CHARACTER SET ASCII NOT NULL,
    CONSTRAINT PK_PRF_VERLAUF PRIMARY KEY (ID)
);
CREATE SEQUENCE GEN_PRF_VERLAUF_ID;
CREATE INDEX PRF_VERLAUF_IDX1 ON PRF_VERLAUF (PRF_ID);
CREATE INDEX PRF_VERLAUF_IDX2 ON PRF_VERLAUF (SCHRITT);
CREATE INDEX PRF_VERLAUF_IDX3 ON PRF_VERLAUF (PRNUM, ABTEILUNG);
