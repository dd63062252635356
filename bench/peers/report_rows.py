"""The rows of the map report, read as a developer's own script would read
them: the main statement from the report's definition, the widest
selection bound to its parameters, every row of one branch."""
import json
import sqlite3

BINDINGS = {
    "P_DTINI": "1900-01-01", "P_DTFIN": "2999-12-31", "P_CDSERVFILI": "", "P_TCDSERVFILI": "T",
    "P_CDDIETPAD": "", "P_TCDDIETPAD": "T", "P_HRCONSCONFINI": 0.0, "P_HRCONSCONFFIM": 23.98333333,
    "P_DTINIMAIOR": "N",
}


def definition(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def columns(report):
    """(field, title, width) of the report's body columns."""
    return [(c["field"], c.get("title", c["field"]), float(c.get("width", 20))) for c in report["columns"]]


def rows(db, report, branch):
    """The rows, each a dict by column name, as the statement returns them."""
    sql = next(q for q in report["queries"] if q.get("main"))["sql"]
    connection = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    connection.row_factory = sqlite3.Row
    params = dict(BINDINGS, P_CDFILIAL=branch)
    for row in connection.execute(sql, params):
        yield row
