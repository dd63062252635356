// What the paged outputs keep of each page while they run: the object
// offsets of a PDF, the page starts of a document, and a PDF whose page
// tree and cross-reference table are long enough to be written in pieces.
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/report_error.h"
#include "host/report/pages/object_offsets.h"
#include "host/report/pages/page_starts.h"
#include "host/report/pages/pdf_writer.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::detail::ObjectOffsets;
using host::report::detail::PagePosition;
using host::report::detail::PageStarts;

TEST(ObjectOffsets, KeepsEveryOffsetUpToItsLimitInAnyOrder) {
  const std::vector<std::uint64_t> offsets{
      0, 1, 255, 256, 0xffffffffull, 0x100000000ull, 0x123456789aull, ObjectOffsets::kLimit - 1};
  ObjectOffsets table;
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(table.add(), static_cast<int>(i) + 1);
  // Set from the last to the first, as a PDF sets its fixed objects last.
  for (std::size_t i = offsets.size(); i-- > 0;) table.set(static_cast<int>(i) + 1, offsets[i]);
  ASSERT_EQ(table.size(), offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(table.at(static_cast<int>(i) + 1), offsets[i]) << i;
  EXPECT_EQ(ObjectOffsets().add(), 1);
}

TEST(ObjectOffsets, RefusesAnOffsetPastItsLimitAndKeepsTheOldOne) {
  ObjectOffsets table;
  table.add();
  table.set(1, 42);
  EXPECT_THROW(table.set(1, ObjectOffsets::kLimit), host::report::ReportError);
  EXPECT_EQ(table.at(1), 42u);
}

TEST(PageStarts, GivesBackEveryPositionWithItsOwnGroups) {
  const std::vector<PagePosition> positions{
      {0, 0, {}},
      {10, 2, {0}},
      {20, 0, {0}},
      {30, 1, {0, 25}},
      {40, 0, {0, 25}},
      {50, 0, {0, 26}},
      {60, 3, {}},
      {70, 0, {55}},
      {80, 0, {0, 25}},
      {1ll << 40, 7, {1ll << 39, 1}},
      // Past the last row (the report's footer), and groups named by rows
      // past the page's own: the distances wrap, the rows come back.
      {90, 0, {95, -1}},
      {INT64_MAX, 1, {0, INT64_MAX}},
  };
  // Past one mark of sixteen pages and into the next, so pages are found
  // from a mark as well as at one.
  PageStarts starts;
  auto all = positions;
  for (std::int64_t page = 0; page < 40; ++page)
    all.push_back({100 + 3 * page, static_cast<std::uint32_t>(page % 3), {90, 100 + page}});
  for (const auto& position : all) starts.push_back(position);
  ASSERT_EQ(starts.size(), all.size());
  for (std::size_t i = all.size(); i-- > 0;) {
    const auto back = starts.at(i);
    EXPECT_EQ(back.row, all[i].row) << i;
    EXPECT_EQ(back.event, all[i].event) << i;
    EXPECT_EQ(back.groups, all[i].groups) << i;
  }
}

// Enough pages for the page tree and the cross-reference table to pass
// the size they are written in pieces of, several times over.
TEST(PdfBookkeeping, AFileOfThousandsOfPagesReadsWhole) {
  TempDir dir;
  const auto file = dir / "paginas.pdf";
  constexpr int kPages = 9000;
  {
    host::report::AtomicFile out(file);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    host::report::detail::PdfWriter pdf(out, layout, 600, {"Páginas", "teste", 0});
    pdf.expect_pages(kPages / 2);  // a hint that falls short must not matter
    for (int page = 0; page < kPages; ++page) {
      pdf.begin_page().draw_line(QPointF(0, page % 100), QPointF(100, page % 100), 1);
      pdf.end_page();
    }
    pdf.finish();
    out.commit();
  }
  // qpdf says 3 where it had to rebuild a table that points wrong.
  EXPECT_EQ(run_command("qpdf --check '" + file.string() + "' > /dev/null 2>&1; echo $?"), "0\n");
  EXPECT_EQ(run_command("pdfinfo '" + file.string() + "' | grep '^Pages:' | tr -s ' ' | cut -d' ' -f2"),
            std::to_string(kPages) + "\n");
}

// An outline of a few entries and one of thousands (one a patient, past
// what the writer keeps in memory: they wait in a file of a private folder
// of the scratch folder, unlinked, and the folder goes with the writer):
// every entry comes out under its parent, pointing at its page.
TEST(PdfBookkeeping, AnOutlineOfAnyLengthListsEveryEntryAtItsPage) {
  for (const int pages : {12, 4000}) {
    SCOPED_TRACE(testing::Message() << pages << " pages");
    TempDir dir;
    const auto scratch = dir / "scratch";
    std::filesystem::create_directories(scratch);
    const auto file = dir / "marcadores.pdf";
    {
      host::report::AtomicFile out(file);
      const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                               QPageLayout::Millimeter);
      host::report::detail::PdfWriter pdf(out, layout, 600, {"Marcadores", "teste", 0}, scratch);
      for (int page = 0; page < pages; ++page) {
        auto& canvas = pdf.begin_page();
        if (page % 5 == 0) canvas.outline(0, "Serviço " + std::to_string(page / 5));
        canvas.outline(1, "Paciente " + std::to_string(page) + " — Maria da Conceição Albuquerque");
        pdf.end_page();
      }
      for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch)) {
        EXPECT_TRUE(entry.is_directory()) << entry.path() << ": the entries' file is unlinked";
        EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
      }
      pdf.finish();
      out.commit();
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    const auto outline = run_command("mutool show '" + file.string() + "' outline");
    std::istringstream lines(outline);
    std::vector<std::string> entries;
    // Without the view mutool adds to a page ("&zoom=…").
    for (std::string line; std::getline(lines, line);) entries.push_back(line.substr(0, line.find('&')));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(pages + (pages + 4) / 5));
    EXPECT_EQ(entries.front(), "+\t\"Serviço 0\"\t#page=1");
    EXPECT_EQ(entries[1], "|\t\t\"Paciente 0 — Maria da Conceição Albuquerque\"\t#page=1");
    const int last = pages - 1;
    EXPECT_EQ(entries.back(), "|\t\t\"Paciente " + std::to_string(last) +
                                  " — Maria da Conceição Albuquerque\"\t#page=" + std::to_string(pages));
    EXPECT_EQ(entries[entries.size() - 1 - static_cast<std::size_t>(last % 5) - 1],
              "+\t\"Serviço " + std::to_string(last / 5) + "\"\t#page=" + std::to_string(last - last % 5 + 1));
  }
}

}  // namespace
}  // namespace report_test
