-- Bundled sample database of the enteral/parenteral map.
-- Types are kept to what SQLite, PostgreSQL and Firebird all accept, so the
-- same file creates the tables on any of them; dates are ISO 'YYYY-MM-DD'.
-- Note for SQLite: NUMERIC columns hold whole values as integers (8.0 is
-- stored as 8); read them as numbers, never by their storage class.

CREATE TABLE FILIAL (
  CDFILIAL        VARCHAR(4)    NOT NULL PRIMARY KEY,
  NMFILIAL        VARCHAR(30)   NOT NULL
);

CREATE TABLE SERVICO (
  CDSERVFILI      VARCHAR(5)    NOT NULL PRIMARY KEY,
  NMSERVICO       VARCHAR(40)   NOT NULL,
  CDFILIAL        VARCHAR(4)    NOT NULL REFERENCES FILIAL (CDFILIAL),
  IDTIPOSERV      CHAR(1)       NOT NULL,
  IDTPSERVHOSP    CHAR(1)       NOT NULL
);

-- A diet's label facts: the hours it may hang (its label's expiry counts
-- from the planned preparation), how it is kept until then, and its energy
-- density in kcal/ml (null for a solid diet). A site that has not filled
-- them in gets labels that say so. QTOSMOLARIDADE, the osmolarity of a
-- parenteral formula in mOsm/L, came later: a database without the column
-- still runs every report, and its parenteral labels leave the line out.
CREATE TABLE DIETPADR (
  CDDIETPAD       VARCHAR(4)    NOT NULL PRIMARY KEY,
  DSDIETPAD       VARCHAR(50)   NOT NULL,
  IDFORMDIET      CHAR(1)       NOT NULL,
  QTHRVALIDADE    NUMERIC(5,1),
  DSCONSERVACAO   VARCHAR(60),
  QTKCALML        NUMERIC(4,2),
  QTOSMOLARIDADE  NUMERIC(6,1)
);

-- Which branches an operator may work on.
CREATE TABLE OPERADOR_FILIAL (
  CDOPERADOR      VARCHAR(10)   NOT NULL,
  CDFILIAL        VARCHAR(4)    NOT NULL REFERENCES FILIAL (CDFILIAL),
  PRIMARY KEY (CDOPERADOR, CDFILIAL)
);

-- The operator code a database login works as, where a site's codes are
-- not its logins (upper case, as the program compares them). Optional: a
-- login with no row works as the operator of its own name. On a database
-- with no logins (the embedded file), a row for login '*' stands for every
-- account without a row of its own; a server's logins never match it.
CREATE TABLE OPERADOR_LOGIN (
  DSLOGIN         VARCHAR(63)   NOT NULL PRIMARY KEY,
  CDOPERADOR      VARCHAR(10)   NOT NULL
);

CREATE TABLE PACIENTE (
  CDPACIENTE      VARCHAR(10)   NOT NULL PRIMARY KEY,
  NMPACIENTE      VARCHAR(60)   NOT NULL
);

CREATE TABLE INTERNACAO (
  CDINTERNACAO    VARCHAR(10)   NOT NULL PRIMARY KEY,
  CDPACIENTE      VARCHAR(10)   NOT NULL REFERENCES PACIENTE (CDPACIENTE),
  CDFILIAL        VARCHAR(4)    NOT NULL REFERENCES FILIAL (CDFILIAL),
  CDSERVFILI      VARCHAR(5)    NOT NULL REFERENCES SERVICO (CDSERVFILI),
  CDLEITO         VARCHAR(6)    NOT NULL,
  DTINTERNACAO    DATE          NOT NULL
);

-- IDVIAINFUSAO, the venous access a parenteral feed runs through, came
-- later, as QTOSMOLARIDADE did: optional in the same way.
CREATE TABLE PRESCDIETA (
  CDPRESCDIETA    INTEGER       NOT NULL PRIMARY KEY,
  CDINTERNACAO    VARCHAR(10)   NOT NULL REFERENCES INTERNACAO (CDINTERNACAO),
  DTPRESC         DATE          NOT NULL,
  CDDIETPAD       VARCHAR(4)    NOT NULL REFERENCES DIETPADR (CDDIETPAD),
  IDVIA           CHAR(1)       NOT NULL,  -- 'E' enteral, 'P' parenteral, 'O' oral
  QTVOLUME        NUMERIC(8,1)  NOT NULL,  -- ml per administration
  QTVAZAO         NUMERIC(8,1),            -- ml/h; null when given by gravity or bolus
  IDVIAINFUSAO    CHAR(1)                  -- parenteral: 'C' central, 'P' peripheral; else null
);

-- One row per administration time of a prescription, in decimal hours
-- rounded to 8 decimals (08:30 is 8.5, 23:59 is 23.98333333), so a time
-- window compares equal values on every engine.
CREATE TABLE PRESCDIETAHOR (
  CDPRESCDIETA    INTEGER       NOT NULL REFERENCES PRESCDIETA (CDPRESCDIETA),
  HRCONSCONF      NUMERIC(12,8) NOT NULL,
  PRIMARY KEY (CDPRESCDIETA, HRCONSCONF)
);

-- The map reads one period of one branch: the period picks the
-- prescriptions, the branch their admissions. On a month of a million
-- administrations of one branch the map's plan drives from
-- IX_INTERNACAO_FILIAL, reaches prescriptions through
-- IX_PRESCDIETA_INTERNACAO (admission and date range) and every other table
-- by its key, the times through their covering key; what remains is the sort
-- of its ORDER BY, which runs across tables (service, then patient name).
-- The map orders by the admission's service (I.CDSERVFILI, equal to the
-- service's own code by the join), which IX_INTERNACAO_FILIAL gives: SQLite
-- then sorts one service at a time ("TEMP B-TREE FOR RIGHT PART OF ORDER
-- BY"), so the sort's memory follows the largest service, not the month
-- (measured at 1M rows: 53 MiB peak for the CSV run, 212 MiB ordering by
-- S.CDSERVFILI). Covering variants of the two indexes were measured and
-- bought nothing; IX_PRESCDIETA_DTPRESC serves short periods of databases
-- with many branches.
CREATE INDEX IX_PRESCDIETA_DTPRESC ON PRESCDIETA (DTPRESC, CDINTERNACAO);
CREATE INDEX IX_PRESCDIETA_INTERNACAO ON PRESCDIETA (CDINTERNACAO, DTPRESC);
CREATE INDEX IX_INTERNACAO_FILIAL ON INTERNACAO (CDFILIAL, CDSERVFILI);
CREATE INDEX IX_INTERNACAO_PACIENTE ON INTERNACAO (CDPACIENTE);
CREATE INDEX IX_SERVICO_FILIAL ON SERVICO (CDFILIAL, IDTIPOSERV, IDTPSERVHOSP, CDSERVFILI);
CREATE INDEX IX_PRESCDIETA_DIETPADR ON PRESCDIETA (CDDIETPAD);
