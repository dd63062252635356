-- Row-level security for a PostgreSQL database the program reads: a login
-- sees the admissions (INTERNACAO) of the branches its operator may use
-- (OPERADOR_FILIAL), and of the patients (PACIENTE), prescriptions
-- (PRESCDIETA) and administration times (PRESCDIETAHOR) only those that
-- belong to such an admission. Whatever SQL a report definition holds, the
-- server gives no other row.
--
-- The operator of a login is its OPERADOR_LOGIN row, else its own name,
-- upper-cased: the same rule the program follows for Operador.
--
-- Run it as the owner of the tables, in the database that holds them:
--   psql -v ON_ERROR_STOP=1 -d DATABASE -f postgresql-row-security.sql
-- The policies hold for the tables' owner too (FORCE), but the owner, and
-- every member of the owning role, may turn them off again; a superuser
-- and a role with BYPASSRLS pass by them. The program's login must be none
-- of those, nor able to become one (SET ROLE, set_config('role', ...)). The tables are looked
-- for in the schema public; change the four names below where they live
-- elsewhere. Running it again replaces what it made.

BEGIN;

-- Resolved each time a policy asks, with a search path no session can put
-- a table of its own in front of.
CREATE OR REPLACE FUNCTION public.vmq_session_operator() RETURNS VARCHAR
  LANGUAGE sql STABLE
  SET search_path = public, pg_temp
AS $$
  SELECT COALESCE((SELECT L.CDOPERADOR FROM public.OPERADOR_LOGIN L WHERE L.DSLOGIN = upper(session_user::text)),
                  upper(session_user::text))::VARCHAR
$$;
-- Every policy below calls it as the login that reads.
GRANT EXECUTE ON FUNCTION public.vmq_session_operator() TO PUBLIC;

ALTER TABLE public.INTERNACAO ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.INTERNACAO FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS vmq_branch_rights ON public.INTERNACAO;
CREATE POLICY vmq_branch_rights ON public.INTERNACAO FOR SELECT
  USING (CDFILIAL IN (SELECT F.CDFILIAL FROM public.OPERADOR_FILIAL F
                      WHERE F.CDOPERADOR = public.vmq_session_operator()));

-- The subqueries below read INTERNACAO under its own policy, so each table
-- shows the rows of the admissions the login sees, and no more.
ALTER TABLE public.PACIENTE ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.PACIENTE FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS vmq_branch_rights ON public.PACIENTE;
CREATE POLICY vmq_branch_rights ON public.PACIENTE FOR SELECT
  USING (EXISTS (SELECT 1 FROM public.INTERNACAO I WHERE I.CDPACIENTE = PACIENTE.CDPACIENTE));

ALTER TABLE public.PRESCDIETA ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.PRESCDIETA FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS vmq_branch_rights ON public.PRESCDIETA;
CREATE POLICY vmq_branch_rights ON public.PRESCDIETA FOR SELECT
  USING (EXISTS (SELECT 1 FROM public.INTERNACAO I WHERE I.CDINTERNACAO = PRESCDIETA.CDINTERNACAO));

ALTER TABLE public.PRESCDIETAHOR ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.PRESCDIETAHOR FORCE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS vmq_branch_rights ON public.PRESCDIETAHOR;
CREATE POLICY vmq_branch_rights ON public.PRESCDIETAHOR FOR SELECT
  USING (EXISTS (SELECT 1 FROM public.PRESCDIETA P WHERE P.CDPRESCDIETA = PRESCDIETAHOR.CDPRESCDIETA));

COMMIT;
