#!/usr/bin/env python3
"""Writes the sample data of the bundled database: data/seed_lookup.sql
(branches, services, standard diets, operators' branches) and data/seed.sql
(patients, admissions, prescriptions and their administration times).

Deterministic: the same script always writes the same files. Not part of the
build; run it by hand after changing it and commit both outputs:

    python3 data/tools/make_seed.py data
"""
import datetime
import random
import sys
from pathlib import Path

FIRST_DAY = datetime.date(2026, 11, 1)
LAST_DAY = datetime.date(2027, 1, 31)

# Inserted in this order on purpose: the branch list shows them in the
# database's order, which is not the code order.
FILIAIS = [
    ("0001", "Hospital Central"),
    ("0003", "Unidade Sul - São Cristóvão"),
    ("0002", "Unidade Norte"),
    ("A001", "Anexo Ambulatorial Ipê"),
]

# (code, name, branch, IDTIPOSERV, IDTPSERVHOSP); only 'D'/'1' are offered
# in the service list of their branch.
SERVICOS = [
    ("UTI01", "UTI Adulto", "0001", "D", "1"),
    ("UTI02", "UTI Pediátrica", "0001", "D", "1"),
    ("NEO01", "UTI Neonatal", "0001", "D", "1"),
    ("CLM01", "Clínica Médica", "0001", "D", "1"),
    ("CIR01", "Clínica Cirúrgica", "0001", "D", "1"),
    ("ONC01", "Oncologia", "0001", "D", "1"),
    ("PSA01", "Pronto-Socorro Adulto", "0001", "D", "2"),
    ("HDI01", "Hospital-Dia", "0001", "D", "3"),
    ("AMB01", "Ambulatório de Nutrição", "0001", "A", "1"),
    ("LAB01", "Laboratório de Análises Clínicas", "0001", "S", "1"),
    ("UTIN1", "UTI Adulto Norte", "0002", "D", "1"),
    ("CLMN1", "Clínica Médica Norte", "0002", "D", "1"),
    ("PEDN1", "Pediatria", "0002", "D", "1"),
    ("AMBN1", "Ambulatório Norte", "0002", "A", "1"),
    ("PSN01", "Pronto-Socorro Norte", "0002", "D", "2"),
    ("UTIS1", "UTI Adulto Sul", "0003", "D", "1"),
    ("CLMS1", "Clínica Médica Sul", "0003", "D", "1"),
    ("MATS1", "Maternidade", "0003", "D", "1"),
    ("PSS01", "Pronto-Socorro Sul", "0003", "D", "2"),
    ("CLMA1", "Clínica Médica do Anexo", "A001", "D", "1"),
    ("AMBA1", "Ambulatório de Terapia Nutricional", "A001", "A", "1"),
]

# (code, description, IDFORMDIET, route); only form '2' is offered in the
# diet list. The route is the one prescriptions of that diet use: an oral
# diet or supplement is taken by mouth ('O'), never through a tube.
DIETAS = [
    ("EP01", "Dieta enteral polimérica padrão", "2", "E"),
    ("EP02", "Dieta enteral polimérica hiperproteica", "2", "E"),
    ("EO01", "Dieta enteral oligomérica", "2", "E"),
    ("EF01", "Dieta enteral com fibras", "2", "E"),
    ("ED01", "Dieta enteral para diabéticos", "2", "E"),
    ("ER01", "Dieta enteral para nefropatas", "2", "E"),
    ("EH01", "Dieta enteral hipercalórica", "2", "E"),
    ("NP01", "Nutrição parenteral total - adulto", "2", "P"),
    ("NP02", "Nutrição parenteral total - pediátrica", "2", "P"),
    ("NP03", "Nutrição parenteral periférica", "2", "P"),
    ("OL01", "Dieta oral líquida", "1", "O"),
    ("OB01", "Dieta oral branda", "1", "O"),
    ("OG01", "Dieta oral geral", "1", "O"),
    ("SO01", "Suplemento oral hiperproteico", "3", "O"),
]

# What a label of each diet says beyond its name: the hours it may hang
# (the label's expiry counts from the planned preparation), how
# it is kept until then, and its energy density in kcal/ml (none for a solid
# diet). Closed-system enteral feeds hang 24 h, powders reconstituted in the
# kitchen far less; parenteral bags 24 h.
DIET_FACTS = {
    "EP01": (24, "Temperatura ambiente, ao abrigo da luz", 1.0),
    "EP02": (24, "Temperatura ambiente, ao abrigo da luz", 1.2),
    "EO01": (4, "Refrigerar de 2 °C a 8 °C até o uso", 1.0),
    "EF01": (24, "Temperatura ambiente, ao abrigo da luz", 1.2),
    "ED01": (12, "Refrigerar de 2 °C a 8 °C até o uso", 1.0),
    "ER01": (8, "Refrigerar de 2 °C a 8 °C até o uso", 2.0),
    "EH01": (6, "Refrigerar de 2 °C a 8 °C até o uso", 1.5),
    "NP01": (24, "Refrigerar de 2 °C a 8 °C, protegida da luz", 1.1),
    "NP02": (24, "Refrigerar de 2 °C a 8 °C, protegida da luz", 0.8),
    "NP03": (24, "Refrigerar de 2 °C a 8 °C, protegida da luz", 0.7),
    "OL01": (2, "Servir em até 2 h", 0.8),
    "OB01": (2, "Servir em até 2 h", None),
    "OG01": (2, "Servir em até 2 h", None),
    "SO01": (4, "Refrigerar de 2 °C a 8 °C até o uso", 1.5),
}

# Osmolarity (mOsm/L) of the parenteral formulas, which their labels print:
# a peripheral vein takes up to about 900, the central ones more.
OSMOLARITY = {
    "NP01": 1450,
    "NP02": 1100,
    "NP03": 850,
}
# The venous access a parenteral formula is prescribed through.
PERIPHERAL = {"NP03"}

OPERADORES = [
    ("ADMIN", ["0001", "0002", "0003", "A001"]),
    ("NUTRI", ["0001", "0002"]),
    ("RESTRITO", ["0003"]),
]

# The sample file has no logins: whoever opens it works as ADMIN.
LOGINS = [
    ("*", "ADMIN"),
]

PRIMEIROS = [
    "Maria", "José", "Ana", "João", "Antônio", "Francisca", "Luís", "Márcia",
    "Sebastião", "Conceição", "Raimundo", "Lúcia", "Inês", "Vitória",
    "Cecília", "Gonçalo", "Benedito", "Aparecida", "Joaquim", "Helena",
    "Tomás", "Débora", "Otávio", "Lívia", "Caetano", "Irene", "Célia",
    "Mônica", "Rogério", "Simone",
]
SOBRENOMES = [
    "da Silva", "dos Santos", "Conceição", "Araújo", "Gonçalves", "Magalhães",
    "Assunção", "Ribeiro", "Patrício", "Brandão", "Lemos", "Pereira",
    "Fagundes", "Simões", "Nóbrega", "Guimarães", "Falcão", "Antunes",
    "Peixoto", "Damião",
]

# Administration schedules (hour, minute). Several cross midnight, so a
# 22:00-06:00 window has rows on both sides.
ENTERAL_SCHEDULES = [
    [(6, 0), (10, 0), (14, 0), (18, 0), (22, 0), (2, 0)],
    [(8, 30), (14, 0), (20, 30), (2, 30)],
    [(0, 0), (6, 0), (12, 0), (18, 0)],
    [(23, 30), (7, 45), (15, 20)],
    [(13, 20), (21, 10), (0, 15), (5, 40)],
    [(23, 59), (6, 0), (12, 0), (18, 0)],
    [(9, 0), (15, 0), (21, 0)],
]
PARENTERAL_SCHEDULES = [
    [(18, 0)],
    [(22, 0)],
    [(20, 0), (8, 0)],
    [(23, 59)],
]


def quote(text):
    return "'" + text.replace("'", "''") + "'"


def decimal_hours(hour, minute):
    # Same digits as ROUND(h + m/60.0, 8); no value of m/60 is a tie at the
    # ninth decimal, so the rounding direction never matters.
    return "%.8f" % round(hour + minute / 60.0, 8)


def shuffled(rows, rng):
    rows = list(rows)
    rng.shuffle(rows)
    return rows


def write_lookup(path, rng):
    out = ["-- Lookup rows of the sample database (written by tools/make_seed.py).",
           "-- Services and diets are inserted out of code order so that every",
           "-- list that must be sorted is sorted by its query, not by chance.", ""]
    for code, name in FILIAIS:
        out.append("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (%s, %s);" % (quote(code), quote(name)))
    out.append("")
    for code, name, branch, kind, hosp in shuffled(SERVICOS, rng):
        out.append("INSERT INTO SERVICO (CDSERVFILI, NMSERVICO, CDFILIAL, IDTIPOSERV, IDTPSERVHOSP) "
                   "VALUES (%s, %s, %s, %s, %s);" % tuple(map(quote, (code, name, branch, kind, hosp))))
    out.append("")
    for code, name, form, _ in shuffled(DIETAS, rng):
        hours, storage, density = DIET_FACTS[code]
        osmolarity = OSMOLARITY.get(code)
        out.append("INSERT INTO DIETPADR (CDDIETPAD, DSDIETPAD, IDFORMDIET, QTHRVALIDADE, DSCONSERVACAO, QTKCALML, "
                   "QTOSMOLARIDADE) VALUES (%s, %s, %s, %s, %s, %s, %s);"
                   % (quote(code), quote(name), quote(form), hours, quote(storage),
                      "NULL" if density is None else density, "NULL" if osmolarity is None else osmolarity))
    out.append("")
    for operator, branches in OPERADORES:
        for branch in branches:
            out.append("INSERT INTO OPERADOR_FILIAL (CDOPERADOR, CDFILIAL) VALUES (%s, %s);"
                       % (quote(operator), quote(branch)))
    out.append("")
    for login, operator in LOGINS:
        out.append("INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES (%s, %s);"
                   % (quote(login), quote(operator)))
    path.write_text("\n".join(out) + "\n", encoding="utf-8")


def make_patients(rng, count):
    names = set()
    patients = []
    while len(patients) < count:
        name = "%s %s %s" % (rng.choice(PRIMEIROS), rng.choice(SOBRENOMES), rng.choice(SOBRENOMES))
        if name in names:
            continue
        names.add(name)
        patients.append(name)
    # Two different people with one name: the map tells them apart by
    # admission, which is the next sort key after the name.
    patients.append(patients[0])
    return [("%06d" % (100001 + i), name) for i, name in enumerate(patients)]


def plan_admissions(rng, patients):
    """(branch, service, days of stay) per admission. Branch 0001 gets most
    of December, the month the demo opens on."""
    by_branch = {}
    for code, _, branch, _, _ in SERVICOS:
        by_branch.setdefault(branch, []).append(code)
    plan = []
    # Fixed part: branch 0001 in December 2026, in listed services and in
    # services the list does not offer (they still appear under "Todos").
    december = [
        ("UTI01", 1, 12), ("UTI01", 3, 9), ("UTI02", 5, 7), ("NEO01", 1, 6),
        ("CLM01", 8, 10), ("CLM01", 15, 17), ("CIR01", 10, 5), ("ONC01", 20, 12),
        ("PSA01", 18, 2), ("AMB01", 22, 3), ("HDI01", 29, 3),
    ]
    for service, day, length in december:
        plan.append(("0001", service, datetime.date(2026, 12, day), length))
    # Stays across the month ends, and on the first and last day of the range.
    plan.append(("0001", "UTI01", datetime.date(2026, 11, 27), 8))
    plan.append(("0001", "CLM01", datetime.date(2026, 12, 28), 6))
    plan.append(("0001", "CIR01", FIRST_DAY, 3))
    plan.append(("0001", "ONC01", datetime.date(2027, 1, 29), 3))
    # The rest spread over every branch and the whole range.
    span = (LAST_DAY - FIRST_DAY).days + 1
    for branch in ["0001", "0001", "0002", "0002", "0002", "0003", "0003", "A001"] * 3:
        start = FIRST_DAY + datetime.timedelta(days=rng.randrange(span))
        plan.append((branch, rng.choice(by_branch[branch]), start, rng.randint(2, 6)))
    return plan


def write_prescriptions(path, rng):
    patients = make_patients(rng, 34)
    plan = plan_admissions(rng, patients)
    enteral = [d for d in DIETAS if d[3] == "E" and d[2] == "2"]
    parenteral = [d for d in DIETAS if d[3] == "P"]
    other_forms = [d for d in DIETAS if d[2] != "2"]

    out = ["-- Patients, admissions and prescriptions of the sample database",
           "-- (written by tools/make_seed.py), 2026-11-01 to 2027-01-31.", ""]
    for code, name in patients:
        out.append("INSERT INTO PACIENTE (CDPACIENTE, NMPACIENTE) VALUES (%s, %s);" % (quote(code), quote(name)))
    out.append("")

    prescription = 0
    administrations = 0
    body = []
    for number, (branch, service, start, length) in enumerate(plan):
        admission = "%04d%06d" % (start.year, number + 1)
        # The first and the last patient share a name; both get an admission.
        patient = patients[-1][0] if number == 2 else patients[number % (len(patients) - 1)][0]
        bed = "%s-%02d" % (service[:3], rng.randint(1, 20))
        out.append("INSERT INTO INTERNACAO (CDINTERNACAO, CDPACIENTE, CDFILIAL, CDSERVFILI, CDLEITO, DTINTERNACAO) "
                   "VALUES (%s, %s, %s, %s, %s, %s);" % tuple(map(quote, (
                       admission, patient, branch, service, bed, start.isoformat()))))
        parenteral_stay = number % 4 == 3
        diet = rng.choice(parenteral if parenteral_stay else enteral)
        schedule = rng.choice(PARENTERAL_SCHEDULES if parenteral_stay else ENTERAL_SCHEDULES)
        for offset in range(length):
            day = start + datetime.timedelta(days=offset)
            if day > LAST_DAY:
                break
            orders = [diet]
            if number % 5 == 1 and offset % 2 == 0:
                # A second diet the same day: the map sorts it after the first.
                orders.append(rng.choice(enteral))
            if number % 7 == 2 and offset == 0:
                # A diet the diet list does not offer, taken by mouth.
                orders.append(rng.choice(other_forms))
            for order in orders:
                code, _, _, route = order
                prescription += 1
                if route == "P":
                    volume = rng.choice([1000.0, 1500.0, 2000.0, 1250.5])
                    rate = round(volume / 24.0, 1)
                else:
                    volume = rng.choice([150.0, 200.0, 250.0, 300.0, 62.5])
                    rate = rng.choice([None, 50.0, 62.5, 83.3, 100.0])
                access = None if route != "P" else "P" if code in PERIPHERAL else "C"
                body.append("INSERT INTO PRESCDIETA (CDPRESCDIETA, CDINTERNACAO, DTPRESC, CDDIETPAD, IDVIA, QTVOLUME, "
                            "QTVAZAO, IDVIAINFUSAO) VALUES (%d, %s, %s, %s, %s, %.1f, %s, %s);" % (
                                prescription, quote(admission), quote(day.isoformat()), quote(code), quote(route),
                                volume, "NULL" if rate is None else "%.1f" % rate,
                                "NULL" if access is None else quote(access)))
                times = schedule if order is diet else rng.choice(ENTERAL_SCHEDULES)[:2]
                for hour, minute in times:
                    administrations += 1
                    body.append("INSERT INTO PRESCDIETAHOR (CDPRESCDIETA, HRCONSCONF) VALUES (%d, %s);"
                                % (prescription, decimal_hours(hour, minute)))
    out.append("")
    out.extend(body)
    path.write_text("\n".join(out) + "\n", encoding="utf-8")
    return len(plan), prescription, administrations


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    rng = random.Random(35000)
    write_lookup(folder / "seed_lookup.sql", rng)
    admissions, prescriptions, administrations = write_prescriptions(folder / "seed.sql", rng)
    print("%d admissions, %d prescriptions, %d administrations" % (admissions, prescriptions, administrations))


if __name__ == "__main__":
    main()
