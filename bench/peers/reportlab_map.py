"""The map report's body cells as a PDF with reportlab: `canvas` draws each
cell with drawString, page after page (the quickest way reportlab has);
`platypus` builds a LongTable that repeats its column titles on each page
(the way its documentation teaches). A peer for the bench, not the
program's output: no groups, no totals, the standard Helvetica.

    python3 reportlab_map.py canvas|platypus DB DEFINITION OUT.pdf [BRANCH]
"""
import sys

from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas as pdfcanvas
from reportlab.platypus import LongTable, SimpleDocTemplate, TableStyle

import report_rows


def text(value):
    return "" if value is None else str(value)


def draw_canvas(db, report, out, branch):
    width, height = landscape(A4)
    margin = 10 * mm
    cols = report_rows.columns(report)
    scale = (width - 2 * margin) / sum(w for _, _, w in cols)
    xs, x = [], margin
    for _, _, w in cols:
        xs.append(x)
        x += w * scale
    page = pdfcanvas.Canvas(out, pagesize=(width, height))
    line = 9
    y = None

    def start_page():
        page.setFont("Helvetica-Bold", 7)
        top = height - margin
        page.drawString(margin, top, report.get("title", ""))
        for (_, title, _), at in zip(cols, xs):
            page.drawString(at, top - 2 * line, title)
        page.setFont("Helvetica", 7)
        return top - 3 * line

    for row in report_rows.rows(db, report, branch):
        if y is None or y < margin:
            if y is not None:
                page.showPage()
            y = start_page()
        for (field, _, _), at in zip(cols, xs):
            page.drawString(at, y, text(row[field]))
        y -= line
    if y is None:
        start_page()
    page.save()


def build_platypus(db, report, out, branch):
    cols = report_rows.columns(report)
    data = [[title for _, title, _ in cols]]
    data += [[text(row[field]) for field, _, _ in cols] for row in report_rows.rows(db, report, branch)]
    width, _ = landscape(A4)
    scale = (width - 20 * mm) / sum(w for _, _, w in cols)
    table = LongTable(data, colWidths=[w * scale for _, _, w in cols], repeatRows=1)
    table.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), "Helvetica", 7),
                               ("FONT", (0, 0), (-1, 0), "Helvetica-Bold", 7),
                               ("LINEBELOW", (0, 0), (-1, 0), 0.5, (0, 0, 0))]))
    document = SimpleDocTemplate(out, pagesize=landscape(A4), leftMargin=10 * mm, rightMargin=10 * mm,
                                 topMargin=10 * mm, bottomMargin=10 * mm, title=report.get("title", ""))
    document.build([table])


def main():
    mode, db, definition_path, out = sys.argv[1:5]
    branch = sys.argv[5] if len(sys.argv) > 5 else "0001"
    report = report_rows.definition(definition_path)
    {"canvas": draw_canvas, "platypus": build_platypus}[mode](db, report, out, branch)


if __name__ == "__main__":
    main()
